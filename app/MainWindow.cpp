#include "app/MainWindow.h"

#include "app/AboutDialog.h"
#include "app/GuardedCall.h"
#include "app/ScreenCaptureDialog.h"
#include "app/VisaDiscoveryDialog.h"
#include "app/WholeTitleStyle.h"
#include "foundation/text/StringUtils.h"
#include "instrument/discovery/FindQuery.h"
#include "instrument/discovery/VisaInstrument.h"
#include "instrument/session/VisaScpi.h"

#include "ui_mainwindow.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QScrollBar>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdint>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace {

constexpr std::int32_t selectedTimeoutMs = 20000;
constexpr int firstStatusWidth = 25;
const char* const statusOk = "ok";
const char* const statusNotOpen = "Device not open";

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

QString Hex(std::uint32_t value)
{
    return QString::number(value, 16);
}

// Runs a clean-up when its scope is left, also by an exception.
class ScopeExit {
public:
    explicit ScopeExit(std::function<void()> action) : action_(std::move(action)) {}
    ~ScopeExit()
    {
        try {
            action_();
        } catch (...) {
            // a clean-up that fails leaves the state as it was; the caller's
            // own handler reports what failed first
        }
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    std::function<void()> action_;
};

} // namespace

// Leaves the panel usable whatever happens inside a command: when the command
// is left by an exception, the command group and the instrument frame come
// back and the status says "ok".
class CommandGuard {
public:
    explicit CommandGuard(MainWindow& owner) : window(owner) {}
    ~CommandGuard()
    {
        if (dismissed)
            return;
        try {
            window.ui->InstrumentsFrame->setEnabled(true);
            window.ui->CommandsGroupBox->setEnabled(true);
            window.setStatus(statusOk);
        } catch (...) {
            // nothing more can be done for the panel from a destructor
        }
    }
    CommandGuard(const CommandGuard&) = delete;
    CommandGuard& operator=(const CommandGuard&) = delete;

    void Dismiss() { dismissed = true; }

private:
    MainWindow& window;
    bool dismissed = false;
};

template <class Body>
void MainWindow::guarded(Body body)
{
    RunGuarded(body, [this](const char* what) { reportError(what); });
}

template <class Body, class Recover>
void MainWindow::guarded(Body body, Recover recover)
{
    RunGuarded(body, [this](const char* what) { reportError(what); }, recover);
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui_MainWindow>())
{
    ui->setupUi(this);
    // Owned by the window; the group boxes are its children.
    auto* titleStyle = new WholeTitleStyle;
    titleStyle->setParent(this);
    for (QGroupBox* group : findChildren<QGroupBox*>())
        group->setStyle(titleStyle);
    deviceModel = std::make_unique<QStandardItemModel>();

    FindQuery query(settings.mask & FindQuery::AllInterfaces, settings.host);
    // Owned by the window.
    discoveryDialog = new VisaDiscoveryDialog(this, query);
    discoveryDialog->DiscoveryRequestEvent.Connect(this, &MainWindow::startDiscovery);

    setWindowTitle(QStringLiteral("Visa Orlisk"));

    Tolvex::BusMaskChangeEvent first(query);
    startDiscovery(first);
}

MainWindow::~MainWindow()
{
    discoveryDialog->DiscoveryRequestEvent.Disconnect();
}

Tolvex::VisaScpi* MainWindow::session()
{
    return instrument ? &instrument->Scanner() : nullptr;
}

// --- discovery

void MainWindow::startDiscovery(Tolvex::BusMaskChangeEvent& request)
{
    guarded([&] {
        // The expression first: a request it refuses changes nothing.
        const std::string expression = request.query.Expression();
        settings.mask = request.query.mask;
        settings.host = request.query.host;

        // The old session goes before the new one scans.
        instrument.reset();
        instrument = std::make_unique<Tolvex::VisaInstrument>();
        instrument->ResourceFoundEvent.Connect(this, &MainWindow::onInstrumentDiscovered);
        instrument->ScanCompletionEvent.Connect(this, &MainWindow::onDiscoveryCompleted);
        instrument->Scanner().ReadTimeoutEvent.Connect(this, &MainWindow::onTimeout);

        const std::string line =
            "Scanning " + (settings.host.empty() ? std::string("local PC") : settings.host) + " on " + expression;
        writeLogLine(Text(line));
        setStatus(line);

        ui->InstrumentsFrame->setEnabled(false);
        ui->ControlFrame->setEnabled(false);
        instrument->Rescan(expression);
    }, [this](const char* what) {
        ui->InstrumentsFrame->setEnabled(true);
        ui->ControlFrame->setEnabled(true);
        setStatus(what != nullptr ? std::string("Error: ") + what : std::string("Error: unknown exception"));
    });
}

void MainWindow::onInstrumentDiscovered(Tolvex::InstrumentDiscoveryEvent& event)
{
    guarded([&] {
        setStatus("Device " + event.record.ToString() + " discovered");
        refreshDeviceTree();
    });
}

void MainWindow::onDiscoveryCompleted(Tolvex::ProcessCompletionEvent&)
{
    guarded([&] {
        ui->InstrumentsFrame->setEnabled(true);
        ui->ControlFrame->setEnabled(true);
        Tolvex::VisaScpi* scpi = session();
        if (scpi == nullptr || scpi->Resources().empty()) {
            writeLogLine(QStringLiteral("No instruments detected!"));
            setStatus(statusOk);
        } else {
            selectDevice(0);
        }
        refreshDeviceTree();
    });
}

void MainWindow::selectDevice(int index)
{
    Tolvex::VisaScpi* scpi = session();
    if (scpi == nullptr)
        return;
    scpi->SetOpen(false);
    scpi->SetSelectedIndex(index);
    scpi->SetOpen(true);
    scpi->SetTimeout(selectedTimeoutMs);

    scpi->CommandTextEvent.Connect(this, &MainWindow::onCommandText);
    scpi->ResponseTextEvent.Connect(this, &MainWindow::onResponseText);
    scpi->ReadTimeoutEvent.Connect(this, &MainWindow::onTimeout);
    scpi->IoWaitEvent.Connect(this, &MainWindow::processPendingEvents);

    const ResourceRecord record = scpi->SelectedResource();
    writeLogLine(QStringLiteral("------ Device %1: (%2) ------").arg(index).arg(Text(record.model)));
    ui->CommandsGroupBox->setTitle(Text(record.ToString()));
    if (scpi->IsOpen()) {
        setStatus(statusOk);
    } else {
        writeLogLine(QStringLiteral("Cannot open %1").arg(Text(record.resourceName)));
        setStatus(statusNotOpen);
    }
}

void MainWindow::refreshDeviceTree()
{
    deviceModel->clear();
    Tolvex::VisaScpi* scpi = session();
    if (scpi != nullptr) {
        QList<QStandardItem*> rows;
        for (const ResourceRecord& record : scpi->Resources())
            rows.append(createDeviceItem(record));
        for (QStandardItem* row : rows)
            deviceModel->appendRow(row);
    }
    ui->InstrumentTree->setModel(deviceModel.get());
    ui->InstrumentTree->show();
}

QStandardItem* MainWindow::createDeviceItem(const ResourceRecord& record)
{
    auto* item = new QStandardItem(record.model.empty() ? QStringLiteral("Disconnected") : Text(record.model));
    const QStringList lines = {
        QStringLiteral("Manufacturer: ") + Text(record.manufacturer),
        QStringLiteral("SerialNumber: ") + Text(record.serialNumber),
        QStringLiteral("Revision: ") + Text(record.firmware),
        QStringLiteral("Vendor ID: 0x") + Hex(record.manufacturerId),
        QStringLiteral("Device ID: 0x") + Hex(record.modelCode),
        QStringLiteral("Interface Number: ") + QString::number(record.interfaceNumber),
        QStringLiteral("Interface Type: ") + Text(record.interfaceName),
        QStringLiteral("Interface Description: ") + Text(record.interfaceDescription),
        QStringLiteral("Slot: ") + QString::number(record.slot),
        QStringLiteral("Name: ") + Text(record.name),
        QStringLiteral("Id: ") + Text(record.id),
    };
    QList<QStandardItem*> children;
    for (const QString& line : lines)
        children.append(new QStandardItem(line));
    item->appendRows(children);
    return item;
}

// --- status and log

void MainWindow::setStatus(const std::string& text)
{
    QString shown = QStringLiteral("Status: ") + Text(text);
    auto* label = ui->MainStatusBar->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    if (label == nullptr) {
        if (shown.size() < firstStatusWidth)
            shown = shown.leftJustified(firstStatusWidth, QLatin1Char(' '));
        label = new QLabel;
        label->setTextFormat(Qt::PlainText);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setText(shown);
        ui->MainStatusBar->insertPermanentWidget(0, label, 1);
    } else {
        label->setText(shown);
    }
    ui->CommandsGroupBox->setEnabled(true);
}

void MainWindow::appendLog(const std::string& text)
{
    writeLogLine(Text(text));
}

void MainWindow::writeLogLine(const QString& text)
{
    writeLogLine(text, logColour);
}

// Each line gets its colour from its own cursor at the end of the document:
// the view's current format follows the user's cursor and selection, and
// would carry their colour into the next line (or recolour the selection).
// Text inserted where a cursor stands pushes that cursor along, so the view's
// own cursor (the user's selection) would grow with every line written after
// a selection that reaches the end: it is put back where the user left it.
// The log does not wrap; while it follows its end it shows where the new line
// starts, not the far end of a long one.
void MainWindow::writeLogLine(const QString& text, const QColor& colour)
{
    QTextEdit* log = ui->EventLog;
    QScrollBar* down = log->verticalScrollBar();
    QScrollBar* across = log->horizontalScrollBar();
    const bool atEnd = down->value() == down->maximum();
    // Numbers, not a copy of the cursor: a copy moves with the text as well.
    const int userAnchor = log->textCursor().anchor();
    const int userPosition = log->textCursor().position();

    // No colour of its own leaves the line in the view's style-sheet gray.
    QTextCharFormat format;
    if (colour.isValid())
        format.setForeground(colour);
    QTextDocument* document = log->document();
    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    end.beginEditBlock();
    if (document->isEmpty() && document->blockCount() == 1)
        end.setBlockCharFormat(format);
    else
        end.insertBlock(QTextBlockFormat(), format);
    end.insertText(text, format);
    end.endEditBlock();

    QTextCursor user = log->textCursor();
    if (user.anchor() != userAnchor || user.position() != userPosition) {
        // Setting the cursor scrolls to it; the view stays where it was.
        const int downShown = down->value();
        const int acrossShown = across->value();
        user.setPosition(userAnchor);
        user.setPosition(userPosition, QTextCursor::KeepAnchor);
        log->setTextCursor(user);
        down->setValue(downShown);
        across->setValue(acrossShown);
    }
    if (atEnd) {
        down->setValue(down->maximum());
        across->setValue(across->minimum());
    }
}

void MainWindow::writeColouredLine(const std::string& text, const QColor& colour)
{
    writeLogLine(Text(Tolvex::Trim(text)), colour);
    logColour = QColor(Qt::black);
}

void MainWindow::reportError(const char* what)
{
    try {
        writeLogLine(QStringLiteral("Error: ") +
                     (what != nullptr ? QString::fromLocal8Bit(what) : QStringLiteral("unknown exception")));
    } catch (...) {
        // the log itself failed; there is nowhere left to report to
    }
}

std::string MainWindow::closingStatus()
{
    Tolvex::VisaScpi* scpi = session();
    return scpi != nullptr && scpi->IsOpen() ? statusOk : statusNotOpen;
}

// --- the session's events

void MainWindow::onCommandText(Tolvex::ProcessStatusEvent& event)
{
    guarded([&] {
        writeColouredLine(event.text, Qt::darkCyan);
    });
}

void MainWindow::onResponseText(Tolvex::ProcessStatusEvent& event)
{
    guarded([&] {
        writeColouredLine(event.text, Qt::blue);
    });
}

void MainWindow::onTimeout(Sylvarn::NotifyEvent&)
{
    guarded([&] {
        writeLogLine(QStringLiteral("Timeout error"));
    });
}

void MainWindow::processPendingEvents(Sylvarn::NotifyEvent&)
{
    guarded([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    });
}

// --- command actions

template <class Operation>
void MainWindow::runCommand(Operation operation)
{
    guarded([&] {
        setStatus("Processing command...");
        ui->CommandsGroupBox->setEnabled(false);
        // A click in the tree, Discover or Render during a pending read would
        // close or delete the session the read still runs on.
        ui->InstrumentsFrame->setEnabled(false);
        CommandGuard guard(*this);
        operation(session());
        ui->InstrumentsFrame->setEnabled(true);
        ui->CommandsGroupBox->setEnabled(true);
        setStatus(closingStatus());
        guard.Dismiss();
    });
}

void MainWindow::on_CommandButton_clicked()
{
    runCommand([this](Tolvex::VisaScpi* scpi) {
        const std::string command = Tolvex::ToUpper(ui->QueryEdit->text().toUtf8().toStdString());
        if (scpi != nullptr)
            scpi->Write(command);
    });
}

void MainWindow::on_QueryButton_clicked()
{
    runCommand([this](Tolvex::VisaScpi* scpi) {
        const std::string command = Tolvex::ToUpper(ui->QueryEdit->text().toUtf8().toStdString());
        if (scpi == nullptr)
            return;
        scpi->Write(command);
        scpi->Read();
    });
}

void MainWindow::on_IdButton_clicked()
{
    runCommand([](Tolvex::VisaScpi* scpi) {
        if (scpi != nullptr)
            scpi->Identify();
    });
}

void MainWindow::on_ResetButton_clicked()
{
    runCommand([](Tolvex::VisaScpi* scpi) {
        if (scpi != nullptr)
            scpi->Reset();
    });
}

void MainWindow::on_StatusButton_clicked()
{
    runCommand([this](Tolvex::VisaScpi* scpi) {
        const int status = scpi != nullptr ? scpi->ReadStatusByte() : 0;
        writeLogLine(QStringLiteral("Status: 0x") + Hex(static_cast<std::uint32_t>(status)));
    });
}

void MainWindow::on_SelfTestButton_clicked()
{
    runCommand([](Tolvex::VisaScpi* scpi) {
        if (scpi != nullptr)
            scpi->SelfTest();
    });
}

void MainWindow::on_RenderButton_clicked()
{
    runCommand([this](Tolvex::VisaScpi* scpi) {
        if (scpi == nullptr) {
            auto* capture = new ScreenCaptureDialog(this, nullptr);
            capture->setWindowFlags(Qt::Tool);
            capture->show();
            return;
        }
        // Image data must never reach the log; the answers come back to it
        // however the capture ends.
        scpi->ResponseTextEvent.Disconnect();
        ScopeExit rebind([this, scpi] { scpi->ResponseTextEvent.Connect(this, &MainWindow::onResponseText); });
        auto* capture = new ScreenCaptureDialog(this, scpi);
        capture->setWindowFlags(Qt::Tool);
        capture->show();
    });
}

void MainWindow::on_ClearButton_clicked()
{
    guarded([&] {
        if (Tolvex::VisaScpi* scpi = session())
            scpi->Clear();
    });
}

// --- the rest of the panel

void MainWindow::on_DiscoverButton_clicked()
{
    guarded([&] {
        // The dialog's rescan must probe the instruments again, not copy
        // the last list.
        if (instrument)
            instrument->ClearCache();
        else
            Tolvex::VisaScpi::ClearCache();
        discoveryDialog->execute();
    });
}

void MainWindow::on_InstrumentTree_clicked(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    guarded([&] {
        const QModelIndex parent = index.parent();
        selectDevice(parent.isValid() ? parent.row() : index.row());
    });
}

void MainWindow::on_tabWidget_currentChanged(int index)
{
    if (index == 1)
        on_RenderButton_clicked();
}

void MainWindow::on_actionAbout_triggered()
{
    guarded([&] {
        auto* about = new AboutDialog(this);
        about->setWindowFlags(Qt::Tool);
        about->show();
    });
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A close comes in while a command waits for its answer (the read lets
    // the window process its events). The read ends now rather than at its
    // time-out, with nothing logged as an answer, so that the program can
    // end; the session closes with the window.
    if (Tolvex::VisaScpi* scpi = session())
        scpi->AbandonRead();
    QMainWindow::closeEvent(event);
}

void MainWindow::on_actionExit_triggered()
{
    close();
}
