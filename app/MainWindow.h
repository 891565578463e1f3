// The application's main window: starts every discovery, lists the found
// instruments in a tree, opens the selected one and runs the command panel,
// and reports everything in the activity log and the status label.
//
// Runs on the GUI thread only; the instrument layer reaches it through events
// delivered there. While a read is pending the session lets the GUI process
// its events, so slots may run nested inside a command; every control that
// could delete, close or reopen the session under that read is disabled for
// the length of a command.
#pragma once

#include "app/ApplicationSettings.h"
#include "foundation/events/Event.h"
#include "instrument/discovery/BusMaskChangeEvent.h"
#include "instrument/discovery/InstrumentDiscoveryEvent.h"
#include "instrument/discovery/ResourceRecord.h"

#include <QColor>
#include <QMainWindow>
#include <QModelIndex>
#include <QString>

#include <memory>
#include <string>

class QStandardItem;
class QStandardItemModel;
class Ui_MainWindow;
class VisaDiscoveryDialog;

namespace Tolvex {
class VisaInstrument;
class VisaScpi;
} // namespace Tolvex

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

protected:
    // Ends a read in progress: closing never waits for an answer.
    void closeEvent(QCloseEvent* event) override;

private slots:
    void on_DiscoverButton_clicked();
    void on_CommandButton_clicked();
    void on_QueryButton_clicked();
    void on_IdButton_clicked();
    void on_ResetButton_clicked();
    void on_StatusButton_clicked();
    void on_InstrumentTree_clicked(const QModelIndex& index);
    void on_SelfTestButton_clicked();
    void on_RenderButton_clicked();
    void on_ClearButton_clicked();
    void on_tabWidget_currentChanged(int index);
    void on_actionAbout_triggered();
    void on_actionExit_triggered();

private:
    friend class CommandGuard;

    void startDiscovery(Tolvex::BusMaskChangeEvent& request);
    void onInstrumentDiscovered(Tolvex::InstrumentDiscoveryEvent& event);
    void onDiscoveryCompleted(Tolvex::ProcessCompletionEvent& event);
    void onCommandText(Tolvex::ProcessStatusEvent& event);
    void onResponseText(Tolvex::ProcessStatusEvent& event);
    void onTimeout(Sylvarn::NotifyEvent& event);
    void processPendingEvents(Sylvarn::NotifyEvent& event);

    void selectDevice(int index);
    void refreshDeviceTree();
    QStandardItem* createDeviceItem(const ResourceRecord& record);
    void setStatus(const std::string& text);
    void appendLog(const std::string& text);

    // The session of the current instrument object; null before the first
    // instrument object exists.
    Tolvex::VisaScpi* session();
    // The shared frame of the command actions: status and panel around the
    // operation, the closing status, and no exception past the slot.
    template <class Operation>
    void runCommand(Operation operation);
    // One line of plain text in the log's current colour (or the given one);
    // instrument texts may look like markup and must show as they came.
    void writeLogLine(const QString& text);
    void writeLogLine(const QString& text, const QColor& colour);
    void writeColouredLine(const std::string& text, const QColor& colour);
    // Runs the body of a slot or an event callback; an exception it throws
    // is written to the log and goes no further. recover runs after the
    // report, with the exception's text (null: no std::exception).
    template <class Body>
    void guarded(Body body);
    template <class Body, class Recover>
    void guarded(Body body, Recover recover);
    // For an exception caught at the edge of a slot or an event callback.
    void reportError(const char* what);
    // "ok" when the session is open, otherwise the text that says it is not.
    std::string closingStatus();

    ApplicationSettings settings;
    // Destroyed in the reverse order: the instrument (its scan thread is
    // joined) before the model and the form its events reach.
    std::unique_ptr<Ui_MainWindow> ui;
    std::unique_ptr<QStandardItemModel> deviceModel;
    std::unique_ptr<Tolvex::VisaInstrument> instrument;
    // Owned by the window, its parent.
    VisaDiscoveryDialog* discoveryDialog = nullptr;
    // The log's current colour: none (the view's style-sheet gray) until the
    // first command or answer line, black after it.
    QColor logColour;
};
