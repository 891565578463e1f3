// The window that shows a picture of the selected instrument's screen and
// copies it to the clipboard or saves it as an image file.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

#include <memory>
#include <string>

class Ui_ScreenCaptureDialog;

namespace Tolvex {
class VisaScpi;
}

class ScreenCaptureDialog : public QDialog {
    Q_OBJECT

public:
    // Captures the screen of the session's selected instrument once, here.
    // A null session (no discovery has run) or one without a selected
    // instrument shows the "not supported" text. Exceptions of the session
    // pass through to the caller.
    ScreenCaptureDialog(QWidget* parent, Tolvex::VisaScpi* session);
    ~ScreenCaptureDialog() override;

    ScreenCaptureDialog(const ScreenCaptureDialog&) = delete;
    ScreenCaptureDialog& operator=(const ScreenCaptureDialog&) = delete;

protected:
    // The form alone, showing "No screenshot available"; no capture.
    explicit ScreenCaptureDialog(QWidget* parent);

    // Shows the bytes of a capture: empty means the device has no capture;
    // bytes that don't decode as an image, or hold an image file cut short,
    // leave the dialog as it is.
    void ShowCapture(const std::string& bytes);

    // Asks for the file to save to; empty when the user cancels.
    virtual QString AskSaveFileName();

private slots:
    void on_ClipButton_clicked();
    void on_SaveAsButton_clicked();

private:
    void Capture(Tolvex::VisaScpi* session);
    bool SaveImage(const QString& fileName) const;

    QImage image;
    std::unique_ptr<Ui_ScreenCaptureDialog> ui;
};
