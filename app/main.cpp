// Visa Orlisk: finds the VISA instruments in reach and talks to the one the
// user selects.
#include "app/MainWindow.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QtGlobal>

#include <exception>
#include <memory>

namespace {

// Without a window there is nothing to run an event loop for: the user gets
// the reason and the program ends with a failure code.
int ReportStartFailure(const QString& reason)
{
    QMessageBox::information(nullptr, QStringLiteral("Error"), reason, QMessageBox::Ok);
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    // The program draws nothing with OpenGL, yet on X Qt loads its GLX
    // integration, and through it the system's OpenGL driver, before the
    // first window can show: the largest part of the wait for the window.
    // A choice the user made in the environment stands.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication application(argc, argv);
    // Destroyed before the application object: its destructor ends the
    // instrument session and writes "Settings.ini".
    std::unique_ptr<MainWindow> window;
    try {
        window = std::make_unique<MainWindow>();
        window->show();
    } catch (const std::exception& error) {
        window.reset();
        return ReportStartFailure(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        window.reset();
        return ReportStartFailure(QStringLiteral("Unknown exception"));
    }
    return application.exec();
}
