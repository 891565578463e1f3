// The screen-capture window from the bytes of a capture on: decoding,
// cropping to the screen, clipboard and image files.
#include "app/ScreenCaptureDialog.h"
#include "tests/app_gui/modal_support.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Opens up the bytes-to-picture part and answers the file dialog itself.
class CaptureWindow : public ScreenCaptureDialog {
public:
    // The one-argument base constructor leaves the label at "No screenshot available", so a test
    // decides itself which bytes reach the window through ShowCapture.
    CaptureWindow() : ScreenCaptureDialog(nullptr) {}

    using ScreenCaptureDialog::ShowCapture;

    // Widgets are found by object name. The names must match those of the form, because the
    // callers use the result without a null test.
    QLabel* Screen() const { return findChild<QLabel*>("ScreenLabel"); }
    void Click(const char* button) const { findChild<QToolButton*>(button)->click(); }

    QString saveName; // empty: the user cancels
    // Counts the questions for a file name, so a test can tell a cancelled save from a click that
    // never got as far as asking.
    int asked = 0;

protected:
    // Answers at once instead of running a file dialog, so a click on Save goes through to the end
    // without a second event loop unless a warning is raised.
    QString AskSaveFileName() override
    {
        ++asked;
        return saveName;
    }
};

// Upper part red, the rest blue, so a crop shows which part was kept.
QImage TwoBandImage(int width, int height, int redRows)
{
    // Tests that compare whole pictures convert theirs to this same format first, because QImage
    // equality also takes the format into account.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The bound on height lets redRows be as large as the image or larger: TwoBandImage(480, 480,
    // 480) is red all over.
    for (int y = 0; y < redRows && y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

// 'r' or 'b' for a pixel of either band; lossy formats blur the values a little.
char Band(QRgb pixel)
{
    // Pure bands are (255, 0, 0) and (0, 0, 255), so lossy coding may move a channel by about 55
    // before the band is lost. An even mix such as (128, 0, 128) is neither and gives '?'.
    if (qRed(pixel) > 200 && qBlue(pixel) < 60)
        return 'r';
    if (qBlue(pixel) > 200 && qRed(pixel) < 60)
        return 'b';
    return '?';
}

// The result is a std::string because that is what ShowCapture takes; it carries its length, so
// zero bytes within an image file are kept.
std::string Encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // EXPECT and not ASSERT: a fatal assertion returns without a value and does not compile in a
    // function that returns one.
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes.toStdString();
}

// Runs a Save click that must end in a warning; returns the warning's text.
QString SaveExpectingWarning(CaptureWindow& window)
{
    QString warning;
    // Must be armed before the click. The warning runs its own event loop inside Click, and only a
    // timer started earlier can fire there.
    gui_test::WhenModalShows([&warning](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            warning = box->text();
        // Closes whatever modal widget came up, even one that is no message box, since Click does
        // not return before it is gone. The text then stays empty and the caller's check on it
        // fails.
        modal->close();
    });
    window.Click("SaveAsButton");
    return warning;
}

// GoogleTest builds a new fixture for each test, so the folder and the window start fresh. The
// clipboard belongs to the whole application and has to be reset by hand.
class ScreenCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // A known text to start from: tests that expect nothing to be copied check that it is
        // still there.
        QGuiApplication::clipboard()->setText("left by the user");
    }

    QString PathOf(const QString& name) const { return folder.filePath(name); }

    QTemporaryDir folder;
    CaptureWindow window;
};

TEST_F(ScreenCapture, FormStartsWithoutAPicture)
{
    EXPECT_EQ(window.Screen()->text(), "No screenshot available");
    EXPECT_EQ(window.Screen()->toolTip(), "Instrument screen image");
    EXPECT_TRUE(window.Screen()->hasScaledContents());
    EXPECT_EQ(window.size(), QSize(297, 236));
    EXPECT_TRUE(window.isSizeGripEnabled());
    EXPECT_EQ(window.toolTip(), "Screen capture dialog");
    EXPECT_EQ(window.findChild<QToolButton*>("ClipButton")->toolTip(), "Copy screen image to clipboard");
    EXPECT_EQ(window.findChild<QToolButton*>("SaveAsButton")->text(), "Save");
}

// The constructor with two arguments, both null here, goes for a capture at once. It ends with the
// message for an unsupported device, not with the form's initial text.
TEST_F(ScreenCapture, WithoutASessionTheDeviceHasNoCapture)
{
    ScreenCaptureDialog dialog(nullptr, nullptr);
    auto* screen = dialog.findChild<QLabel*>("ScreenLabel");
    EXPECT_EQ(screen->text(), "Current device doesn't support screen capture");
    EXPECT_TRUE(screen->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_FALSE(dialog.windowTitle().isEmpty());
    // "Dialog" is the title Qt Designer gives a new form, so this shows that a real one was set.
    EXPECT_NE(dialog.windowTitle(), "Dialog");
}

// No bytes at all and bytes that are no image are told apart: the first gives this message, the
// second "No screenshot available".
TEST_F(ScreenCapture, EmptyCaptureSaysTheDeviceHasNone)
{
    window.ShowCapture(std::string());
    EXPECT_EQ(window.Screen()->text(), "Current device doesn't support screen capture");
}

TEST_F(ScreenCapture, ShowsLandscapeWholeAndPortraitCutToItsTopSquare)
{
    struct Case {
        const char* format;
        QSize captured;
        QSize shown;
    };
    // The height shown is the smaller of height and width: 800x480 stays whole, 480x800 loses its
    // lower 320 rows, and a square is left as it is.
    const std::vector<Case> cases = {
        {"png", {800, 480}, {800, 480}},
        {"bmp", {480, 800}, {480, 480}},
        {"jpg", {480, 800}, {480, 480}},
        {"png", {300, 300}, {300, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.captured.width()) + "x" +
                     std::to_string(c.captured.height()));
        // A new window for each case, so a picture left from the case before cannot pass for this
        // one.
        CaptureWindow fresh;
        // Three quarters red puts the colour change on different sides of the cut: row 600 of 800
        // lies below the cut at 480, row 360 of 480 stays visible.
        const int redRows = c.captured.height() * 3 / 4;
        fresh.ShowCapture(Encode(TwoBandImage(c.captured.width(), c.captured.height(), redRows), c.format));
        const QPixmap shown = fresh.Screen()->pixmap(Qt::ReturnByValue);
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown.size(), c.shown);
        const QImage picture = shown.toImage();
        // The top rows are kept: red at the top, blue below only if it survived the cut.
        EXPECT_EQ(Band(picture.pixel(0, 0)), 'r');
        // For the portrait cases 480 is not above 600, so the last row shown is still red. For
        // 800x480 it is blue, as 480 is above 360.
        EXPECT_EQ(Band(picture.pixel(0, c.shown.height() - 1)), c.shown.height() > redRows ? 'b' : 'r');
    }
}

TEST_F(ScreenCapture, BytesThatAreNoImageLeaveNothingToClipOrSave)
{
    window.ShowCapture("not an image at all");
    EXPECT_EQ(window.Screen()->text(), "No screenshot available");

    window.Click("ClipButton");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "left by the user");

    // The name is one that could be written, so the warning can only come from the missing
    // picture.
    window.saveName = PathOf("screen.png");
    const QString warning = SaveExpectingWarning(window);
    EXPECT_TRUE(warning.contains("screen.png")) << warning.toStdString();
    EXPECT_FALSE(QFile::exists(window.saveName));
}

// A serial-port capture that the time-out ended can be the first part of a
// file; image readers take a cut BMP or JPEG for a whole picture.
TEST_F(ScreenCapture, ACaptureCutShortIsNoPicture)
{
    for (const char* format : {"bmp", "jpg"}) {
        SCOPED_TRACE(format);
        const std::string whole = Encode(TwoBandImage(64, 64, 32), format);
        // Integer arithmetic: a file of 1000 bytes is cut to its first 900, which leaves the
        // header whole and takes the loss from the end.
        const std::string cut = whole.substr(0, whole.size() * 9 / 10);
        // What makes the case: the reader alone would show the cut file.
        QImage decoded;
        ASSERT_TRUE(decoded.loadFromData(reinterpret_cast<const uchar*>(cut.data()), static_cast<int>(cut.size())));

        CaptureWindow fresh;
        fresh.ShowCapture(cut);
        EXPECT_EQ(fresh.Screen()->text(), "No screenshot available");
        EXPECT_TRUE(fresh.Screen()->pixmap(Qt::ReturnByValue).isNull());
        fresh.Click("ClipButton");
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "left by the user");
    }
}

TEST_F(ScreenCapture, ClipPutsTheCutPictureOnTheClipboard)
{
    // The change to blue at row 600 lies below the cut at 480, so the clipped picture must be red
    // throughout. Keeping the bottom or the middle of the capture would bring blue into it.
    window.ShowCapture(Encode(TwoBandImage(480, 800, 600), "png"));
    window.Click("ClipButton");
    const QImage clipped = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(clipped.isNull());
    EXPECT_EQ(clipped.size(), QSize(480, 480));
    EXPECT_EQ(clipped.convertToFormat(QImage::Format_RGB32), TwoBandImage(480, 480, 480));
}

TEST_F(ScreenCapture, SaveWritesTheFormatTheNameAsksFor)
{
    struct Case {
        const char* name;
        const char* format; // as the file's reader recognises it
        bool lossless;
    };
    const std::vector<Case> cases = {
        {"screen.png", "png", true},
        {"screen.bmp", "bmp", true},
        {"screen.jpg", "jpeg", false},
        {"SCREEN.BMP", "bmp", true},
    };
    // The colour change at row 300 lies above the cut, so both bands are in the saved file: 300
    // red rows and 180 blue ones.
    const QImage expected = TwoBandImage(480, 480, 300);
    // Shown once and saved four times, so the test also covers that a save leaves the picture in
    // place for the next one.
    window.ShowCapture(Encode(TwoBandImage(480, 800, 300), "png"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.saveName = PathOf(c.name);
        window.Click("SaveAsButton");
        QImageReader reader(window.saveName);
        EXPECT_EQ(reader.format(), QByteArray(c.format));
        const QImage saved = reader.read();
        ASSERT_FALSE(saved.isNull());
        EXPECT_EQ(saved.size(), expected.size());
        // JPEG changes pixel values, so only two pixels are sampled, at rows 10 and 470, far from
        // the colour change at row 300.
        if (c.lossless) {
            EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), expected);
        } else {
            EXPECT_EQ(Band(saved.pixel(240, 10)), 'r');
            EXPECT_EQ(Band(saved.pixel(240, 470)), 'b');
        }
    }
    EXPECT_EQ(window.asked, static_cast<int>(cases.size()));
}

TEST_F(ScreenCapture, CancelledSaveWritesNothing)
{
    window.ShowCapture(Encode(TwoBandImage(64, 64, 32), "png"));
    window.saveName.clear();
    window.Click("SaveAsButton");
    // Shows that the click reached the question and that the empty answer stopped it, not a
    // missing picture.
    EXPECT_EQ(window.asked, 1);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(ScreenCapture, FailedSaveWarnsWithTheNameAndKeepsAnOldFile)
{
    window.ShowCapture(Encode(TwoBandImage(64, 64, 32), "png"));

    // An existing file under a suffix that names no image format: the failed save must not empty
    // it on the way.
    QFile old(PathOf("notes.xyz"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("kept");
    old.close();

    // Three ways to fail: an unknown suffix, no suffix at all, and a good suffix in a folder that
    // does not exist.
    const std::vector<QString> names = {PathOf("notes.xyz"), PathOf("no suffix"),
                                        PathOf("missing folder/screen.png")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        window.saveName = name;
        const QString warning = SaveExpectingWarning(window);
        EXPECT_TRUE(warning.contains(name)) << warning.toStdString();
    }
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("kept"));
    EXPECT_FALSE(QFile::exists(PathOf("no suffix")));
    // The save must not create the missing folder either.
    EXPECT_FALSE(QFile::exists(PathOf("missing folder")));
}

} // namespace
