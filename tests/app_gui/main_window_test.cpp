// The main window against a simulated bench: discovery, the tree, the
// command panel and its log, screen capture, the discovery dialog, the about
// box and the settings the window leaves behind.
#include "tests/support/TestFiles.h"
#include "app/MainWindow.h"
#include "app/ScreenCaptureDialog.h"
#include "app/VisaDiscoveryDialog.h"
#include "app/AboutDialog.h"
#include "tests/app_gui/layout_support.h"
#include "tests/app_gui/modal_support.h"

#include "foundation/files/CommandLineArguments.h"
#include "instrument/discovery/ResourceCache.h"
#include "platform/visa/sim/SimSync.h"
#include "tests/support/JoinGuard.h"
#include "tests/support/ObservedSession.h"
#include "tests/support/SimBenchFixture.h"
#include "tests/support/Wait.h"
#include "tests/support/Watchdog.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Visa::Answer;
using Visa::SimBench;

const std::string kMeter = "USB0::0x0957::0x1A07::MY53001234::INSTR";
const std::string kSource = "GPIB0::7::INSTR";

// Two instruments that answer, one address where nothing answers (its
// identity query times out during the scan), and a host with a scope.
const char* const kBench = R"({
  "resources": [
    { "descriptor": "USB0::0x0957::0x1A07::MY53001234::INSTR",
      "attributes": { "VI_ATTR_MANF_NAME": "Agilent Technologies", "VI_ATTR_MODEL_NAME": "34461A",
                      "VI_ATTR_MANF_ID": "0x0957", "VI_ATTR_MODEL_CODE": "0x1A07",
                      "VI_ATTR_INTF_INST_NAME": "USB0" },
      "instrument": { "identity": "Agilent Technologies,34461A,MY53001234,A.02.14",
                      "commands": { "READ?": "+1.23456700E+00",
                                    "MARK?": "<b>bold</b> &amp; <i>more",
                                    ":HCOP:SDUM:DATA:FORM BMP": null } } },
    { "descriptor": "GPIB0::7::INSTR",
      "instrument": { "identity": "ACME,X1,SN7,1.0" } },
    { "descriptor": "GPIB0::9::INSTR" }
  ],
  "hosts": [
    { "host": "labpc",
      "resources": [
        { "descriptor": "TCPIP0::scope-lab1::inst0::INSTR",
          "instrument": { "identity": "AGILENT TECHNOLOGIES,DSO-X 2002A,MY51251234,02.41" } } ] }
  ]
})";

const char* const kEmptyBench = R"({ "resources": [] })";

struct LogLine {
    QString text;
    QString colour; // "none" while the line has no colour of its own (the view's gray)

    bool operator==(const LogLine& other) const { return text == other.text && colour == other.colour; }
};

void PrintTo(const LogLine& line, std::ostream* out)
{
    *out << "{\"" << line.text.toStdString() << "\", " << line.colour.toStdString() << "}";
}

const QString kNone = QStringLiteral("none");
const QString kBlack = QColor(Qt::black).name();
const QString kDarkCyan = QColor(Qt::darkCyan).name();
const QString kBlue = QColor(Qt::blue).name();

// A portrait picture: red on top, blue below, so a crop shows what was kept.
QImage PortraitImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < width && y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

std::string Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return bytes.toStdString();
}

bool AllRed(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qRed(pixel) < 200 || qBlue(pixel) > 60)
                return false;
        }
    return !image.isNull();
}

class MainWindowTest : public TestSupport::SimBenchFixture {
public:
    void SetUp() override
    {
        SimBenchFixture::SetUp();
        if (HasFatalFailure())
            return;
        Tolvex::ResourceCache::Clear();
        Tolvex::FilePath executable = Tolvex::GetExecutablePath();
        settingsPath_ = Tolvex::GetParentDirectory(executable) + "Settings.ini";
        std::remove(settingsPath_.c_str());
    }

    void TearDown() override
    {
        window_.reset();
        Tolvex::ResourceCache::Clear();
        std::remove(settingsPath_.c_str());
        SimBenchFixture::TearDown();
    }

    void StoreSettings(const std::string& text) { std::ofstream(settingsPath_, std::ios::binary) << text; }
    std::string WrittenSettings() const { return TestSupport::ReadFile(settingsPath_); }

    // Constructs the window on the bench; the first scan starts inside.
    void Start(const char* bench = kBench)
    {
        Bench(bench);
        window_ = std::make_unique<MainWindow>();
        window_->show();
    }

    // The scan has ended and the window is idle with the given tree.
    bool WaitIdle(int rows)
    {
        return TestSupport::PumpUntil([&] {
            return Status() == "Status: ok" && Frame("InstrumentsFrame")->isEnabled() &&
                   Frame("ControlFrame")->isEnabled() && Tree()->model() != nullptr &&
                   Tree()->model()->rowCount() == rows;
        });
    }

    template <class T>
    T* Child(const char* name) const
    {
        T* child = window_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QFrame* Frame(const char* name) const { return Child<QFrame>(name); }
    QTreeView* Tree() const { return Child<QTreeView>("InstrumentTree"); }
    QGroupBox* Group() const { return Child<QGroupBox>("CommandsGroupBox"); }
    void Press(const char* button) const { Child<QAbstractButton>(button)->click(); }
    void Type(const QString& text) const { Child<QLineEdit>("QueryEdit")->setText(text); }

    // Queries the text and closes the window from inside the click, once the
    // condition holds: only a wait of the query (for its answer, for the
    // instrument) lets the zero timer run there. Whether it closed.
    bool QueryClosingTheWindow(const QString& text, const std::function<bool()>& when)
    {
        bool pressing = false;
        bool closed = false;
        QTimer closer;
        closer.setInterval(0);
        QObject::connect(&closer, &QTimer::timeout, &closer, [&] {
            if (!pressing || closed || !when())
                return;
            closed = true;
            window_->close();
        });
        closer.start();
        Type(text);
        pressing = true;
        Press("QueryButton");
        pressing = false;
        return closed;
    }

    QString Status() const
    {
        auto* bar = window_->findChild<QStatusBar*>(QStringLiteral("MainStatusBar"));
        auto* label = bar ? bar->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        return label ? label->text() : QStringLiteral("<no status label>");
    }

    std::vector<LogLine> Log() const
    {
        std::vector<LogLine> lines;
        const QTextDocument* document = Child<QTextEdit>("EventLog")->document();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            QString colour = kNone;
            if (block.begin() != block.end()) {
                const QTextCharFormat format = block.begin().fragment().charFormat();
                if (format.hasProperty(QTextFormat::ForegroundBrush))
                    colour = format.foreground().color().name();
            }
            lines.push_back({block.text(), colour});
        }
        return lines;
    }

    // The log lines written since the log held count lines.
    std::vector<LogLine> LogSince(std::size_t count) const
    {
        std::vector<LogLine> lines = Log();
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(count, lines.size())));
        return lines;
    }

    QStringList RowTexts() const
    {
        QStringList texts;
        const QAbstractItemModel* model = Tree()->model();
        for (int row = 0; model != nullptr && row < model->rowCount(); ++row)
            texts << model->index(row, 0).data().toString();
        return texts;
    }

    QStringList PropertyLines(int row) const
    {
        QStringList lines;
        const QAbstractItemModel* model = Tree()->model();
        const QModelIndex device = model->index(row, 0);
        for (int line = 0; line < model->rowCount(device); ++line)
            lines << model->index(line, 0, device).data().toString();
        return lines;
    }

    void ClickTree(const QModelIndex& index) const
    {
        QTreeView* tree = Tree();
        if (index.parent().isValid())
            tree->expand(index.parent());
        tree->scrollTo(index);
        const QRect place = tree->visualRect(index);
        ASSERT_TRUE(place.isValid());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
    }

    std::vector<std::string> MeterLines() const { return SimBench::ReceivedLines(kMeter); }

    // Runs the Discover button with the dialog answered by act.
    void Discover(std::function<void(VisaDiscoveryDialog*)> act)
    {
        bool shown = false;
        gui_test::WhenModalShows([&](QWidget* modal) {
            auto* dialog = qobject_cast<VisaDiscoveryDialog*>(modal);
            shown = dialog != nullptr;
            if (dialog == nullptr) {
                modal->close();
                return;
            }
            act(dialog);
        });
        Press("DiscoverButton");
        EXPECT_TRUE(shown) << "the discovery dialog did not show";
    }

    static void ChooseInterfaces(VisaDiscoveryDialog* dialog, const QString& host, std::uint32_t mask)
    {
        dialog->findChild<QLineEdit*>(QStringLiteral("HostEdit"))->setText(host);
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("BusList"));
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState((mask & (1u << i)) != 0 ? Qt::Checked : Qt::Unchecked);
    }

    std::unique_ptr<MainWindow> window_;
    std::string settingsPath_;
};

TEST_F(MainWindowTest, FirstScanListsTheInstrumentsAndSelectsTheFirst)
{
    Start();
    // The scan runs on the scan thread: right after construction the window
    // shows the scan line and keeps the instrument and command frames off.
    const QString scanLine = QStringLiteral("Scanning local PC on (USB|GPIB)?*INSTR");
    EXPECT_EQ(Status(), "Status: " + scanLine);
    EXPECT_EQ(window_->windowTitle(), "Visa Orlisk");

    ASSERT_TRUE(WaitIdle(2)) << Status().toStdString();
    EXPECT_EQ(RowTexts(), (QStringList{"34461A", "X1"}));
    EXPECT_EQ(PropertyLines(0), (QStringList{
                                    "Manufacturer: Agilent Technologies",
                                    "SerialNumber: MY53001234",
                                    "Revision: A.02.14",
                                    "Vendor ID: 0x957",
                                    "Device ID: 0x1a07",
                                    "Interface Number: 0",
                                    "Interface Type: USB",
                                    "Interface Description: USB0",
                                    "Slot: 0",
                                    "Name: ",
                                    "Id: ",
                                }));
    EXPECT_EQ(PropertyLines(1).value(5), "Interface Number: 7");
    EXPECT_EQ(PropertyLines(1).value(6), "Interface Type: GPIB");

    // The silent address times out during the scan; the scan's own commands
    // and answers stay out of the log. Until the first coloured line every
    // line has the view's own colour.
    const std::vector<LogLine> log = Log();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), (LogLine{scanLine, kNone}));
    EXPECT_EQ(log.back(), (LogLine{"------ Device 0: (34461A) ------", kNone}));
    for (std::size_t i = 1; i + 1 < log.size(); ++i)
        EXPECT_EQ(log[i], (LogLine{"Timeout error", kNone}));
    EXPECT_EQ(Group()->title(), "34461A #MY53001234 USB");
    EXPECT_TRUE(Group()->isEnabled());
}

TEST_F(MainWindowTest, CommandActionsWriteAndLogInTheirColours)
{
    Start();
    ASSERT_TRUE(WaitIdle(2));
    SimBench::SetNoAnswer(kMeter, "MEAS?");

    struct Row {
        const char* what;
        const char* button;
        const char* typed; // nullptr: the field is left as it is
        std::vector<std::string> received;
        std::vector<LogLine> logged;
    };
    const std::vector<Row> rows = {
        {"a fresh status byte", "StatusButton", nullptr, {}, {{"Status: 0x0", kNone}}},
        {"the form's own text", "QueryButton", nullptr, {"READ?"},
         {{"READ?", kDarkCyan}, {"+1.23456700E+00", kBlue}}},
        {"a command is upper-cased, quotes included", "CommandButton", "syst:beep \"low\"", {"SYST:BEEP \"LOW\""},
         {{"SYST:BEEP \"LOW\"", kDarkCyan}}},
        {"an answer that looks like markup shows as it came", "QueryButton", "mark?", {"MARK?"},
         {{"MARK?", kDarkCyan}, {"<b>bold</b> &amp; <i>more", kBlue}}},
        {"identity", "IdButton", nullptr, {"*IDN?"},
         {{"*IDN?", kDarkCyan}, {"Agilent Technologies,34461A,MY53001234,A.02.14", kBlue}}},
        {"reset", "ResetButton", nullptr, {"*RST"}, {{"*RST", kDarkCyan}}},
        {"self test", "SelfTestButton", nullptr, {"*TST?"}, {{"*TST?", kDarkCyan}, {"0", kBlue}}},
        {"no answer", "QueryButton", "meas?", {"MEAS?"}, {{"MEAS?", kDarkCyan}, {"Timeout error", kBlack}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.typed != nullptr)
            Type(QString::fromUtf8(row.typed));
        const std::size_t before = Log().size();
        const std::size_t receivedBefore = MeterLines().size();
        Press(row.button);
        std::vector<std::string> received = MeterLines();
        received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(receivedBefore));
        EXPECT_EQ(received, row.received);
        EXPECT_EQ(LogSince(before), row.logged);
        EXPECT_EQ(Status(), "Status: ok");
        EXPECT_TRUE(Group()->isEnabled());
        EXPECT_TRUE(Frame("InstrumentsFrame")->isEnabled());
    }

}

TEST_F(MainWindowTest, ClearClearsTheDeviceAndNothingElse)
{
    Start();
    ASSERT_TRUE(WaitIdle(2));
    // A command the meter does not know (an error queued), an answer left
    // unread and a completed operation whose event is enabled: three bits
    // of the status byte.
    for (const char* command : {"bogus:command", "*ese 1", "*opc", "*idn?"}) {
        Type(command);
        Press("CommandButton");
    }
    Press("StatusButton");
    ASSERT_EQ(Log().back(), (LogLine{"Status: 0x34", kBlack}));

    // Clear shows no status of its own: whatever the label said stays.
    auto* bar = Child<QStatusBar>("MainStatusBar");
    auto* label = bar->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(label, nullptr);
    label->setText(QStringLiteral("Status: left as it was"));
    const std::vector<LogLine> logBefore = Log();
    const std::size_t receivedBefore = MeterLines().size();
    SimBench::ClearJournal();

    Press("ClearButton");
    std::vector<std::string> received = MeterLines();
    received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(receivedBefore));
    EXPECT_EQ(received, (std::vector<std::string>{"*CLS"}));
    EXPECT_EQ(SimBench::Journal("viClear").size(), 1u);
    std::vector<LogLine> expected = logBefore;
    expected.push_back({"*CLS", kDarkCyan});
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(Status(), "Status: left as it was");
    EXPECT_TRUE(Group()->isEnabled());

    // The device clear emptied the unread answer, "*CLS" the error queue and
    // the event register.
    const std::size_t before = Log().size();
    Press("StatusButton");
    EXPECT_EQ(LogSince(before), (std::vector<LogLine>{{"Status: 0x0", kBlack}}));
}

TEST_F(MainWindowTest, TheUsersCursorInTheLogNeitherColoursNewLinesNorIsRecoloured)
{
    Start();
    ASSERT_TRUE(WaitIdle(2));
    auto* view = Child<QTextEdit>("EventLog");
    Press("QueryButton");
    ASSERT_EQ(Log().back(), (LogLine{"+1.23456700E+00", kBlue}));

    struct Row {
        const char* what;
        bool answerLine; // where the user puts the cursor: the last answer, or the first (gray) line
        bool select;     // the whole line selected, or only the cursor put there
        const char* button;
        std::vector<LogLine> logged;
    };
    const std::vector<Row> rows = {
        {"an answer line selected, then a query", true, true, "QueryButton",
         {{"READ?", kDarkCyan}, {"+1.23456700E+00", kBlue}}},
        {"an answer line selected, then the status byte", true, true, "StatusButton", {{"Status: 0x0", kBlack}}},
        {"the cursor in a gray line, then the status byte", false, false, "StatusButton",
         {{"Status: 0x0", kBlack}}},
        {"a gray line selected, then a command", false, true, "CommandButton", {{"READ?", kDarkCyan}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<LogLine> before = Log();
        int line = 0;
        for (int i = 0; i < static_cast<int>(before.size()); ++i)
            if (row.answerLine && before[static_cast<std::size_t>(i)].colour == kBlue)
                line = i;
        // As a click (and a drag over the line) leaves the view's own cursor.
        QTextCursor cursor(view->document()->findBlockByNumber(line));
        if (row.select)
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        else
            cursor.movePosition(QTextCursor::NextCharacter);
        view->setTextCursor(cursor);

        Press(row.button);
        const std::vector<LogLine> after = Log();
        ASSERT_GE(after.size(), before.size());
        EXPECT_EQ(std::vector<LogLine>(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(before.size())),
                  before);
        EXPECT_EQ(LogSince(before.size()), row.logged);
    }
}

// Lines logged after the user chose some text join neither the selection nor
// the cursor, wherever it ends: a copy takes what was chosen.
TEST_F(MainWindowTest, NewLogLinesLeaveTheUsersSelectionAsItWas)
{
    Start();
    ASSERT_TRUE(WaitIdle(2));
    auto* view = Child<QTextEdit>("EventLog");
    Press("QueryButton");
    ASSERT_EQ(Log().back(), (LogLine{"+1.23456700E+00", kBlue}));

    struct Row {
        const char* what;
        bool fromEnd; // dragged from the end of the log back to the line's start
        bool select;  // the line selected, or only the cursor put at the end
    };
    const std::vector<Row> rows = {
        {"the last line selected", false, true},
        {"the last line selected from the end", true, true},
        {"the cursor at the end of the log", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QTextBlock last = view->document()->lastBlock();
        QTextCursor cursor(last);
        if (row.fromEnd) {
            cursor.movePosition(QTextCursor::EndOfBlock);
            cursor.setPosition(last.position(), QTextCursor::KeepAnchor);
        } else {
            cursor.movePosition(QTextCursor::EndOfBlock,
                                row.select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        }
        view->setTextCursor(cursor);
        // The cursor above moves with the document: what the user chose is kept as numbers.
        const int anchor = cursor.anchor();
        const int position = cursor.position();
        const std::string chosen = view->textCursor().selectedText().toStdString();
        ASSERT_EQ(chosen, row.select ? Log().back().text.toStdString() : std::string());

        const std::size_t before = Log().size();
        Press("QueryButton");
        Press("StatusButton");
        ASSERT_EQ(LogSince(before).size(), 3u);

        const QTextCursor after = view->textCursor();
        EXPECT_EQ(after.anchor(), anchor);
        EXPECT_EQ(after.position(), position);
        EXPECT_EQ(after.selectedText().toStdString(), chosen);
        if (row.select) {
            QGuiApplication::clipboard()->clear();
            view->copy();
            EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), chosen);
        }
    }
}

// The log is not wrapped: a line wider than the view must not leave it
// scrolled sideways, at its first showing or when later lines come.
TEST_F(MainWindowTest, TheLogShowsTheStartOfEachNewLine)
{
    StoreSettings("Host=labpc/?*++++++++++++++++\nMask=2\n");
    Bench(kBench);
    window_ = std::make_unique<MainWindow>();
    window_->show();
    QCoreApplication::processEvents();
    auto* view = Child<QTextEdit>("EventLog");
    QScrollBar* sideways = view->horizontalScrollBar();
    ASSERT_TRUE(Log().front().text.startsWith("Error: Host"));
    ASSERT_GT(sideways->maximum(), sideways->minimum()) << "the refusal fits the view: nothing to scroll";
    EXPECT_EQ(sideways->value(), sideways->minimum());

    // Read sideways by the user, then lines come in.
    Discover([&](VisaDiscoveryDialog* dialog) {
        ChooseInterfaces(dialog, "labpc", FindQuery::TcpipBit);
        dialog->accept();
    });
    ASSERT_TRUE(WaitIdle(1));
    sideways->setValue(sideways->maximum());
    Press("IdButton");
    EXPECT_EQ(Log().back().text, "AGILENT TECHNOLOGIES,DSO-X 2002A,MY51251234,02.41");
    EXPECT_EQ(sideways->value(), sideways->minimum());
}

TEST_F(MainWindowTest, QueryKeepsThePanelBusyUntilTheAnswerIsRead)
{
    Start();
    ASSERT_TRUE(WaitIdle(2));
    // Real time here: the answer comes half a second after the command, far
    // inside the 20 s time-out, so the read is pending for a long while.
    SimBench::SetTimeScale(1.0);
    SimBench::SetAnswer(kMeter, "SLOW?", Answer::Text("42").Delayed(500));

    struct Seen {
        bool during = false;
        QString status;
        bool group = true;
        bool instruments = true;
    } seen;
    // A zero timer runs only when someone processes events; inside the click
    // only the window does, while its read is pending.
    bool pressing = false;
    auto* probe = new QTimer;
    probe->setInterval(0);
    QObject::connect(probe, &QTimer::timeout, probe, [&] {
        if (!pressing || seen.during)
            return;
        seen.during = true;
        seen.status = Status();
        seen.group = Group()->isEnabled();
        seen.instruments = Frame("InstrumentsFrame")->isEnabled();
    });
    probe->start();
    Type("slow?");
    pressing = true;
    Press("QueryButton");
    pressing = false;
    delete probe;

    ASSERT_TRUE(seen.during);
    EXPECT_EQ(seen.status, "Status: Processing command...");
    EXPECT_FALSE(seen.group);
    EXPECT_FALSE(seen.instruments);
    EXPECT_EQ(Log().back(), (LogLine{"42", kBlue}));
    EXPECT_EQ(Status(), "Status: ok");
    EXPECT_TRUE(Group()->isEnabled());
    EXPECT_TRUE(Frame("InstrumentsFrame")->isEnabled());
}

TEST_F(MainWindowTest, ClosingTheWindowDuringAQueryEndsTheReadAndTheSettingsAreWritten)
{
    Start();
    ASSERT_TRUE(WaitIdle(2));
    // The meter does not answer "MEAS?": stretched, its 20 s time-out would
    // last 20000 s. Should the close not end the read, the watchdog does,
    // by closing every VISA object, and the test fails.
    SimBench::SetTimeScale(1000.0);
    TestSupport::Watchdog watchdog([] { SimBench::Reset(); });

    const std::size_t logged = Log().size();
    EXPECT_TRUE(QueryClosingTheWindow("meas?", [] { return SimBench::PendingReadCount() == 1; }))
        << "the window was not closed during the read";
    EXPECT_FALSE(window_->isVisible());
    // Neither an answer nor a time-out: the read was ended, not answered.
    EXPECT_EQ(LogSince(logged), (std::vector<LogLine>{{"MEAS?", kDarkCyan}}));
    window_.reset();
    EXPECT_EQ(0u, SimBench::PendingReadCount());
    watchdog.Done();
    EXPECT_FALSE(watchdog.Fired()) << "the read ran on after the close";
    EXPECT_EQ(WrittenSettings(), "Host\nMask=5\n");
}

TEST_F(MainWindowTest, ClosingTheWindowWhileTheQueryWaitsForTheInstrumentEndsTheQuery)
{
    Start();
    ASSERT_TRUE(WaitIdle(2));
    // Another session of the program holds the meter: its question stays in
    // flight until the test lets it go.
    Tolvex::VisaScpi other;
    TestSupport::OpenOn(other, kMeter, VI_INTF_USB);
    ASSERT_TRUE(other.IsOpen());
    Visa::HeldLine held(kMeter, "READ?", Answer::Text("+1"));
    ASSERT_TRUE(held.Installed());
    std::thread asking([&] { other.Query("READ?"); });
    TestSupport::JoinGuard joinAsking(asking, [&] { held.Release(); });
    ASSERT_TRUE(held.WaitUntilHeld(1, TestSupport::kWaitBound));
    // Stretched, the query's 20 s time-out would last 20000 s: should the
    // close not end the query, the watchdog lets the question go and closes
    // every VISA object, and the test fails.
    SimBench::SetTimeScale(1000.0);
    TestSupport::Watchdog watchdog([&] {
        held.Release();
        SimBench::Reset();
    });

    const std::size_t logged = Log().size();
    const bool closed = QueryClosingTheWindow("meas?", [&] { return held.Holding() == 1; });
    watchdog.Done();

    EXPECT_TRUE(closed) << "the window was not closed while the query waited for the meter";
    EXPECT_FALSE(watchdog.Fired()) << "the query waited on after the close";
    EXPECT_EQ(1u, held.Holding()) << "the query waited for the other session's question";
    // Nothing was written, nothing read.
    EXPECT_EQ(LogSince(logged), std::vector<LogLine>{});
    EXPECT_EQ(0u, Visa::ReceivedCount(kMeter, "MEAS?"));
    held.Release();
    asking.join();
    window_.reset();
    EXPECT_EQ(WrittenSettings(), "Host\nMask=5\n");
}

TEST_F(MainWindowTest, ClickingARowOrOneOfItsLinesSelectsThatDevice)
{
    Start();
    ASSERT_TRUE(WaitIdle(2));
    const QAbstractItemModel* model = Tree()->model();

    struct Row {
        const char* what;
        int device;
        int line; // -1: the row itself
    };
    const Row rows[] = {
        {"a property line of the second device", 1, 2},
        {"the first device's row", 0, -1},
        {"the already selected device again", 0, -1},
        {"the last property line", 1, 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QModelIndex device = model->index(row.device, 0);
        const std::size_t before = Log().size();
        ClickTree(row.line < 0 ? device : model->index(row.line, 0, device));
        const QString model = row.device == 0 ? "34461A" : "X1";
        EXPECT_EQ(LogSince(before),
                  (std::vector<LogLine>{{QStringLiteral("------ Device %1: (%2) ------").arg(row.device).arg(model),
                                         kNone}}));
        EXPECT_EQ(Group()->title(), row.device == 0 ? "34461A #MY53001234 USB" : "X1 #SN7 GPIB");
        EXPECT_EQ(Status(), "Status: ok");
    }

    // Commands now go to the device clicked last.
    Press("IdButton");
    EXPECT_EQ(SimBench::ReceivedLines(kSource).back(), "*IDN?");
    EXPECT_EQ(Log().back(), (LogLine{"ACME,X1,SN7,1.0", kBlue}));
}

TEST_F(MainWindowTest, ADeviceThatDoesNotOpenIsReportedAndItsCommandsDoNotEndOk)
{
    Start();
    ASSERT_TRUE(WaitIdle(2));
    ASSERT_TRUE(SimBench::SetOpenBehaviour(kMeter, VI_ERROR_RSRC_BUSY));

    const std::size_t before = Log().size();
    ClickTree(Tree()->model()->index(0, 0));
    EXPECT_EQ(LogSince(before), (std::vector<LogLine>{{"------ Device 0: (34461A) ------", kNone},
                                                      {QString::fromStdString("Cannot open " + kMeter), kNone}}));
    EXPECT_EQ(Status(), "Status: Device not open");

    const std::size_t received = MeterLines().size();
    Press("QueryButton");
    EXPECT_EQ(MeterLines().size(), received);
    EXPECT_EQ(Status(), "Status: Device not open");
    EXPECT_TRUE(Group()->isEnabled());
    EXPECT_TRUE(Frame("InstrumentsFrame")->isEnabled());
}

TEST_F(MainWindowTest, RenderShowsTheTopSquareAndKeepsImageDataOutOfTheLog)
{
    Start();
    ASSERT_TRUE(WaitIdle(2));
    ASSERT_TRUE(SimBench::SetAnswer(kMeter, ":HCOPy:SDUMp:DATA?", Answer::DefiniteBlock(Png(PortraitImage(30, 50)))));

    const std::size_t before = Log().size();
    Press("RenderButton");
    const auto captures = window_->findChildren<ScreenCaptureDialog*>();
    ASSERT_EQ(captures.size(), 1);
    ScreenCaptureDialog* capture = captures.front();
    EXPECT_EQ(capture->windowTitle(), "34461A #MY53001234 USB");
    EXPECT_EQ(capture->windowType(), Qt::Tool);
    EXPECT_TRUE(capture->isVisible());
    EXPECT_FALSE(capture->isModal());
    const QPixmap shown = capture->findChild<QLabel*>(QStringLiteral("ScreenLabel"))->pixmap(Qt::ReturnByValue);
    EXPECT_EQ(shown.size(), QSize(30, 30));
    EXPECT_TRUE(AllRed(shown.toImage()));
    EXPECT_EQ(LogSince(before), (std::vector<LogLine>{{":HCOP:SDUM:DATA:FORM BMP", kDarkCyan},
                                                      {":HCOPy:SDUMp:DATA?", kDarkCyan}}));
    EXPECT_EQ(Status(), "Status: ok");
    EXPECT_TRUE(Frame("InstrumentsFrame")->isEnabled());

    // Answers reach the log again after a capture.
    Press("QueryButton");
    EXPECT_EQ(Log().back(), (LogLine{"+1.23456700E+00", kBlue}));

    // Clip puts the shown picture on the clipboard.
    QGuiApplication::clipboard()->clear();
    capture->findChild<QToolButton*>(QStringLiteral("ClipButton"))->click();
    const QImage clipped = QGuiApplication::clipboard()->image();
    EXPECT_EQ(clipped.size(), QSize(30, 30));
    EXPECT_TRUE(AllRed(clipped));

    // Save writes the format the suffix names; cancelling writes nothing.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct SaveRow {
        const char* file; // nullptr: the user cancels
        const char* format;
    };
    const SaveRow saves[] = {{"screen.png", "png"}, {"screen.bmp", "bmp"}, {"screen.jpg", "jpeg"}, {nullptr, ""}};
    for (const SaveRow& save : saves) {
        SCOPED_TRACE(save.file ? save.file : "cancel");
        const QString path = save.file ? folder.filePath(QString::fromLatin1(save.file)) : QString();
        bool asked = false;
        gui_test::WhenModalShows([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            asked = dialog != nullptr;
            if (dialog != nullptr && !path.isEmpty()) {
                // Typed as a user would: the name field has the focus, which
                // makes selectFile leave it alone.
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
                static_cast<QDialog*>(dialog)->accept();
            } else {
                modal->close();
            }
        });
        const QStringList filesBefore = QDir(folder.path()).entryList(QDir::Files);
        capture->findChild<QToolButton*>(QStringLiteral("SaveAsButton"))->click();
        EXPECT_TRUE(asked);
        if (path.isEmpty()) {
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), filesBefore);
            continue;
        }
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), QByteArray(save.format));
        const QImage saved = reader.read();
        EXPECT_EQ(saved.size(), QSize(30, 30));
        EXPECT_TRUE(AllRed(saved));
    }
}

TEST_F(MainWindowTest, WithNoInstrumentListedTheWindowSaysSoAndRenderHasNothingToShow)
{
    Start(kEmptyBench);
    ASSERT_TRUE(WaitIdle(0));
    EXPECT_EQ(Log().back(), (LogLine{"No instruments detected!", kNone}));
    EXPECT_EQ(Tree()->model()->rowCount(), 0);

    Press("RenderButton");
    const auto captures = window_->findChildren<ScreenCaptureDialog*>();
    ASSERT_EQ(captures.size(), 1);
    EXPECT_EQ(captures.front()->findChild<QLabel*>(QStringLiteral("ScreenLabel"))->text(),
              "Current device doesn't support screen capture");
    // Nothing is open, so the command did not end well.
    EXPECT_EQ(Status(), "Status: Device not open");
    EXPECT_TRUE(Frame("InstrumentsFrame")->isEnabled());
}

TEST_F(MainWindowTest, DiscoverEmptiesTheCacheAndAnAcceptedDialogScansAgainOnTheScanThread)
{
    Start();
    ASSERT_TRUE(WaitIdle(2));
    ASSERT_FALSE(Tolvex::ResourceCache::IsEmpty());

    // Cancelled: the cache is empty, nothing else changes.
    SimBench::ClearJournal();
    std::size_t before = Log().size();
    bool emptiedBeforeDialog = false;
    Discover([&](VisaDiscoveryDialog* dialog) {
        emptiedBeforeDialog = Tolvex::ResourceCache::IsEmpty();
        dialog->reject();
    });
    EXPECT_TRUE(emptiedBeforeDialog);
    EXPECT_TRUE(Tolvex::ResourceCache::IsEmpty());
    EXPECT_TRUE(LogSince(before).empty());
    EXPECT_TRUE(SimBench::Journal("viFindRsrc").empty());
    EXPECT_EQ(RowTexts(), (QStringList{"34461A", "X1"}));
    EXPECT_EQ(Status(), "Status: ok");

    // Accepted with a host: the scan runs there, off the GUI thread.
    SimBench::ClearJournal();
    before = Log().size();
    Discover([&](VisaDiscoveryDialog* dialog) {
        ChooseInterfaces(dialog, "labpc", FindQuery::TcpipBit);
        dialog->accept();
    });
    ASSERT_TRUE(WaitIdle(1));
    EXPECT_EQ(RowTexts(), (QStringList{"DSO-X 2002A"}));
    const std::vector<LogLine> scan = LogSince(before);
    ASSERT_EQ(scan.size(), 2u);
    EXPECT_EQ(scan[0].text, "Scanning labpc on visa://labpc/(TCPIP)?*INSTR");
    EXPECT_EQ(scan[1].text, "------ Device 0: (DSO-X 2002A) ------");
    const auto finds = SimBench::Journal("viFindRsrc");
    ASSERT_FALSE(finds.empty());
    for (const auto& find : finds)
        EXPECT_NE(find.thread, static_cast<std::uint32_t>(::gettid()));

    // A scan that finds nothing after one that did: an empty tree.
    before = Log().size();
    Discover([&](VisaDiscoveryDialog* dialog) {
        ChooseInterfaces(dialog, "", FindQuery::AsrlBit);
        dialog->accept();
    });
    ASSERT_TRUE(WaitIdle(0));
    const std::vector<LogLine> empty = LogSince(before);
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty[0].text, "Scanning local PC on (ASRL)?*INSTR");
    EXPECT_EQ(empty[1].text, "No instruments detected!");

    // The window keeps the options of the last request.
    window_.reset();
    EXPECT_EQ(WrittenSettings(), "Host\nMask=8\n");
}

TEST_F(MainWindowTest, SettingsSeedTheFirstScanAndTheLastRequestIsWrittenBack)
{
    struct Row {
        const char* what;
        const char* stored; // nullptr: no file
        const char* scanLine;
        std::function<void(MainWindowTest&)> then;
        const char* written;
    };
    const std::vector<Row> rows = {
        {"no file", nullptr, "Scanning local PC on (USB|GPIB)?*INSTR", nullptr, "Host\nMask=5\n"},
        {"bits above the six interfaces are dropped", "Mask=255\n",
         "Scanning local PC on (USB|TCPIP|GPIB|ASRL|PXI|VXI)?*INSTR", nullptr, "Host\nMask=63\n"},
        {"a host and no interface", "Host=labpc\nMask=0\n", "Scanning labpc on visa://labpc/()?*INSTR", nullptr,
         "Host=labpc\nMask=0\n"},
        {"an accepted dialog replaces both", "Host=labpc\nMask=2\n", "Scanning labpc on visa://labpc/(TCPIP)?*INSTR",
         [](MainWindowTest& test) {
             test.Discover([](VisaDiscoveryDialog* dialog) {
                 ChooseInterfaces(dialog, "", FindQuery::UsbBit | FindQuery::AsrlBit);
                 dialog->accept();
             });
         },
         "Host\nMask=9\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::remove(settingsPath_.c_str());
        if (row.stored != nullptr)
            StoreSettings(row.stored);
        Tolvex::ResourceCache::Clear();
        SimBench::Reset();
        SimBench::SetTimeScale(0.001);
        Start();
        EXPECT_EQ(Log().front().text, QString::fromLatin1(row.scanLine));
        EXPECT_TRUE(TestSupport::PumpUntil([&] { return Status() == "Status: ok"; }));
        if (row.then)
            row.then(*this);
        EXPECT_TRUE(TestSupport::PumpUntil([&] { return Status() == "Status: ok"; }));
        window_.reset();
        EXPECT_EQ(WrittenSettings(), row.written);
    }
}

// A stored host that is no host name or address never reaches VISA: the
// window says why, keeps the stored settings and lets the user mend the host.
TEST_F(MainWindowTest, AStoredHostThatIsNoHostNameIsRefusedAndKept)
{
    const std::string stored = "Host=labpc/?*++++++++++++++++\nMask=2\n";
    StoreSettings(stored);
    Bench(kBench);
    SimBench::ClearJournal();
    window_ = std::make_unique<MainWindow>();
    window_->show();

    const QString refusal =
        QStringLiteral("Error: Host \"labpc/?*++++++++++++++++\" is not a host name or address: use only letters, "
                       "digits, \".\", \"-\", \":\" and \"[]\"");
    EXPECT_EQ(Log(), (std::vector<LogLine>{{refusal, kNone}}));
    EXPECT_EQ(Status(), "Status: " + refusal);
    EXPECT_TRUE(SimBench::Journal("viFindRsrc").empty());
    EXPECT_TRUE(Frame("InstrumentsFrame")->isEnabled());
    window_.reset();
    EXPECT_EQ(WrittenSettings(), stored);

    // The dialog shows the stored host for the user to mend.
    window_ = std::make_unique<MainWindow>();
    window_->show();
    QString shownHost;
    Discover([&](VisaDiscoveryDialog* dialog) {
        shownHost = dialog->findChild<QLineEdit*>(QStringLiteral("HostEdit"))->text();
        ChooseInterfaces(dialog, "labpc", FindQuery::TcpipBit);
        dialog->accept();
    });
    EXPECT_EQ(shownHost, "labpc/?*++++++++++++++++");
    ASSERT_TRUE(WaitIdle(1));
    EXPECT_EQ(RowTexts(), (QStringList{"DSO-X 2002A"}));
    window_.reset();
    EXPECT_EQ(WrittenSettings(), "Host=labpc\nMask=2\n");
}

// With the look of a Linux desktop: Fusion clips a group's title to the ink
// of its glyphs, which hinted fonts make narrower than the text.
TEST_F(MainWindowTest, AtItsDefaultSizeTheWindowAndTheCaptureShowEveryTitleAndLabelWhole)
{
    const gui_test::DesktopLook desktop;
    Start();
    ASSERT_TRUE(WaitIdle(2));
    ASSERT_EQ(Group()->title(), "34461A #MY53001234 USB");
    QCoreApplication::processEvents();
    EXPECT_EQ(gui_test::CutTexts(window_.get()), "");

    // Another device, and the first again: the room follows the title.
    ClickTree(Tree()->model()->index(1, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(gui_test::CutTexts(window_.get()), "");
    ClickTree(Tree()->model()->index(0, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(gui_test::CutTexts(window_.get()), "");

    Press("RenderButton");
    const auto captures = window_->findChildren<ScreenCaptureDialog*>();
    ASSERT_EQ(captures.size(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(captures.front()->findChild<QLabel*>(QStringLiteral("ScreenLabel"))->text(),
              "Current device doesn't support screen capture");
    EXPECT_EQ(gui_test::CutTexts(captures.front()), "");
}

TEST_F(MainWindowTest, AboutOpensAToolWindowAndExitClosesTheWindow)
{
    Start();
    ASSERT_TRUE(WaitIdle(2));
    Child<QAction>("actionAbout")->trigger();
    const auto abouts = window_->findChildren<AboutDialog*>();
    ASSERT_EQ(abouts.size(), 1);
    EXPECT_TRUE(abouts.front()->isVisible());
    EXPECT_EQ(abouts.front()->windowType(), Qt::Tool);
    abouts.front()->close();

    Child<QAction>("actionExit")->trigger();
    EXPECT_FALSE(window_->isVisible());
}

} // namespace
