#include "app/ScreenCaptureDialog.h"

#include "instrument/capture/VisaRender.h"
#include "instrument/discovery/ResourceRecord.h"
#include "instrument/session/VisaScpi.h"

#include "ui_screencapturedialog.h"

#include <QByteArray>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMessageBox>
#include <QPixmap>
#include <QSaveFile>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <limits>

ScreenCaptureDialog::ScreenCaptureDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui_ScreenCaptureDialog>())
{
    ui->setupUi(this);
}

ScreenCaptureDialog::ScreenCaptureDialog(QWidget* parent, Tolvex::VisaScpi* session)
    : ScreenCaptureDialog(parent)
{
    setWindowTitle(tr("Screen capture"));
    Capture(session);
}

ScreenCaptureDialog::~ScreenCaptureDialog() = default;

void ScreenCaptureDialog::Capture(Tolvex::VisaScpi* session)
{
    std::string bytes;
    // The selected index is only checked against the list here: with no
    // instrument listed there is no record to read, and nothing to capture.
    if (session != nullptr) {
        const auto resources = session->Resources();
        const auto index = session->SelectedIndex();
        if (index >= 0 && static_cast<std::size_t>(index) < resources.size()) {
            setWindowTitle(QString::fromStdString(resources[static_cast<std::size_t>(index)].ToString()));
            Tolvex::VisaRender render;
            bytes = render.Render(session);
        }
    }
    ShowCapture(bytes);
}

void ScreenCaptureDialog::ShowCapture(const std::string& bytes)
{
    if (bytes.empty()) {
        ui->ScreenLabel->clear();
        ui->ScreenLabel->setText(tr("Current device doesn't support screen capture"));
        return;
    }
    QImage decoded;
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return; // more than any image reader takes
    // A reader would show the first part of a cut-off file as the picture.
    if (!Tolvex::VisaRender::IsWholeImage(bytes))
        return;
    if (!decoded.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())))
        return;
    // Instruments with tall captures put the screen at the top and a key
    // pad or margin below it; only the top square is the screen.
    image = decoded.copy(0, 0, decoded.width(), std::min(decoded.height(), decoded.width()));
    ui->ScreenLabel->setPixmap(QPixmap::fromImage(image));
    ui->ScreenLabel->show();
}

QString ScreenCaptureDialog::AskSaveFileName()
{
    return QFileDialog::getSaveFileName(nullptr, tr("Store File"), QString(),
                                        tr("Images (*.jpg *.bmp);;All files (*)"));
}

void ScreenCaptureDialog::on_ClipButton_clicked()
{
    if (image.isNull())
        return; // keep whatever the user has on the clipboard
    try {
        QGuiApplication::clipboard()->setImage(image, QClipboard::Clipboard);
    } catch (const std::exception& error) {
        QMessageBox::warning(this, windowTitle(), QString::fromLocal8Bit(error.what()));
    }
}

void ScreenCaptureDialog::on_SaveAsButton_clicked()
{
    try {
        const QString fileName = AskSaveFileName();
        if (fileName.isEmpty())
            return;
        if (!SaveImage(fileName))
            QMessageBox::warning(this, tr("Store File"),
                                 tr("The screen image could not be saved to %1.")
                                     .arg(QDir::toNativeSeparators(fileName)));
    } catch (const std::exception& error) {
        QMessageBox::warning(this, tr("Store File"), QString::fromLocal8Bit(error.what()));
    }
}

// The suffix picks the format. The image goes to a temporary file that
// replaces the target only when complete, so a failed save never damages a
// file that was already there.
bool ScreenCaptureDialog::SaveImage(const QString& fileName) const
{
    if (image.isNull())
        return false;
    const QByteArray format = QFileInfo(fileName).suffix().toLower().toLatin1();
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!image.save(&file, format.constData())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
