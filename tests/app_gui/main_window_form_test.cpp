// The main window's form on a stand-in window that has the main window's
// slots: every widget, text and tool tip is where the window expects it, and
// every slot is wired by name to the signal its name gives.
#include "ui_mainwindow.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QModelIndex>
#include <QStringList>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds the generated form on a bare QMainWindow and compares the result with tables of expected
// values, so a change to the form that the window's code does not expect fails here. FormHost has
// slots that only append a word to its call list, which lets a test read back which slots ran and
// in what order. The fixture sets up a new host and form for each test, and it captures Qt's
// complaints about slots it could not connect while the form is being built. The tests then read
// the widgets, walk the layouts and the focus chain, and finally fire the signals.
class FormHost : public QMainWindow {
    Q_OBJECT

public:
    QStringList calls;

private slots:
    // Qt finds these through the meta-object by splitting the name: on_DiscoverButton_clicked
    // needs a child object named DiscoverButton with a signal clicked. Renaming either side breaks
    // the connection without a compile error.
    void on_DiscoverButton_clicked() { calls << "Discover"; }
    void on_CommandButton_clicked() { calls << "Command"; }
    void on_QueryButton_clicked() { calls << "Query"; }
    void on_IdButton_clicked() { calls << "Id"; }
    void on_ResetButton_clicked() { calls << "Reset"; }
    void on_StatusButton_clicked() { calls << "Status"; }
    // The argument type is part of the match: it has to fit the clicked signal of the tree view,
    // even though the index is ignored.
    void on_InstrumentTree_clicked(const QModelIndex&) { calls << "Tree"; }
    void on_SelfTestButton_clicked() { calls << "SelfTest"; }
    void on_RenderButton_clicked() { calls << "Render"; }
    void on_ClearButton_clicked() { calls << "Clear"; }
    void on_tabWidget_currentChanged(int) { calls << "Tab"; }
    void on_actionAbout_triggered() { calls << "About"; }
    void on_actionExit_triggered() { calls << "Exit"; }
};

// Global because a Qt message handler is a plain function and cannot reach the fixture. Tests in
// one process share it, so SetUp empties it first.
QStringList unmatchedSlotWarnings;

// Stands in for Qt's message handler while the form is built; messages on other subjects are
// dropped during that time.
void CollectUnmatchedSlots(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.contains("connectSlotsByName"))
        unmatchedSlotWarnings << message;
}

// One expected widget, looked up by object name.
struct WidgetRow {
    const char* name;
    const char* className;
    const char* text; // nullptr: not checked
    // Compared in every row, so "" demands that the widget has no tool tip.
    const char* toolTip;
};

// Reads the caption through the property system, so one function serves buttons, labels and line
// edits ("text") as well as group boxes and menus ("title").
QString TextOf(QObject* object)
{
    // An object without the property returns an invalid QVariant, which moves the search on to the
    // next name; an empty caption is still valid and is returned as it is.
    for (const char* property : {"text", "title"}) {
        const QVariant value = object->property(property);
        if (value.isValid())
            return value.toString();
    }
    return QString();
}

// Lists the direct items only: a nested layout appears as its own name, not as its contents.
template <class Layout>
QStringList ItemNames(Layout* layout)
{
    QStringList names;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        // An item is a widget, a layout or a spacer; the first two tests return null for the other
        // kinds, so what is left is a spacer.
        if (item->widget() != nullptr)
            names << item->widget()->objectName();
        else if (item->layout() != nullptr)
            names << item->layout()->objectName();
        else
            names << "(spacer)";
    }
    return names;
}

class MainWindowForm : public ::testing::Test {
protected:
    // The handler must be in place before setupUi, because the connection by name, and its
    // warnings, happen inside that call. It is process-wide, so the previous one is put back at
    // once.
    void SetUp() override
    {
        unmatchedSlotWarnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(CollectUnmatchedSlots);
        ui.setupUi(&window);
        qInstallMessageHandler(previous);
    }

    FormHost window;
    // Holds plain pointers to widgets that the window owns, so they are valid only after SetUp and
    // while the window lives.
    Ui_MainWindow ui;
};

TEST_F(MainWindowForm, WidgetsCarryTheirNamesTextsAndToolTips)
{
    const std::vector<WidgetRow> rows = {
        {"DiscoverButton", "QToolButton", "Discover", "Rescan for new devices"},
        {"RenderButton", "QToolButton", "Render", "Display scrreen of selected device"},
        {"label", "QLabel", "Instruments", ""},
        {"InstrumentTree", "QTreeView", nullptr, "Interact with selected device"},
        {"CommandsGroupBox", "QGroupBox", "Command", "Send commands to instrument"},
        {"QueryEdit", "QLineEdit", "READ?", "Text to send to device"},
        {"CommandButton", "QPushButton", "Cmd", "Send text command to device"},
        {"QueryButton", "QPushButton", "Query", "Send text to device and retreive response"},
        {"IdButton", "QToolButton", "Id", "Query device ID"},
        {"StatusButton", "QToolButton", "Stat", "Query device status"},
        {"ClearButton", "QToolButton", "Clr", "Clear device status"},
        {"ResetButton", "QToolButton", "Rst", "Reset device"},
        {"SelfTestButton", "QToolButton", "Test", "Self test device"},
        {"label_2", "QLabel", "Log", ""},
        {"EventLog", "QTextEdit", nullptr, "Activity log"},
        {"InstrumentsFrame", "QFrame", nullptr, ""},
        {"ControlFrame", "QFrame", nullptr, ""},
        {"RightFrame", "QFrame", nullptr, ""},
        {"MainStatusBar", "QStatusBar", nullptr, ""},
        {"menuFile", "QMenu", "File", ""},
        {"menuAbout", "QMenu", "Help", ""},
    };
    for (const WidgetRow& row : rows) {
        SCOPED_TRACE(row.name);
        auto* widget = window.findChild<QWidget*>(row.name);
        // A missing widget ends the test here, since the checks below dereference it; those only
        // record a failure and go on to the next row.
        ASSERT_NE(widget, nullptr);
        // Compares the exact class, so a subclass of the expected one fails too.
        EXPECT_STREQ(widget->metaObject()->className(), row.className);
        if (row.text != nullptr) {
            EXPECT_EQ(TextOf(widget), QString::fromUtf8(row.text));
        }
        EXPECT_EQ(widget->toolTip(), QString::fromUtf8(row.toolTip));
    }
    EXPECT_EQ(window.toolTip(), "Current status");
    EXPECT_EQ(window.windowTitle(), "MainWindow");
    EXPECT_EQ(window.size(), QSize(571, 401));
    // Actions are not widgets, so the lookup by row above cannot cover them.
    EXPECT_EQ(ui.actionExit->text(), "Exit");
    EXPECT_EQ(ui.actionAbout->text(), "About");
    EXPECT_EQ(window.statusBar(), ui.MainStatusBar);
    EXPECT_EQ(window.menuBar(), ui.menuBar);
    EXPECT_EQ(window.centralWidget(), ui.centralWidget);
    EXPECT_TRUE(ui.EventLog->isReadOnly());
    EXPECT_EQ(ui.EventLog->lineWrapMode(), QTextEdit::NoWrap);
    EXPECT_EQ(ui.EventLog->styleSheet(), "background-color: rgb(240, 240, 240); color: gray");
    EXPECT_TRUE(ui.InstrumentTree->isHeaderHidden());
    EXPECT_EQ(ui.InstrumentTree->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(ui.InstrumentTree->styleSheet(), "background-color: rgb(222, 255, 222);");
}

TEST_F(MainWindowForm, LayoutsHoldTheirItemsInOrder)
{
    // Each nested layout is named in its parent's list and then checked by itself: verticalLayout
    // lists horizontalLayout_4, whose own items are the two buttons with a spacer between them.
    EXPECT_EQ(ItemNames(ui.horizontalLayout_3), QStringList({"InstrumentsFrame", "line", "RightFrame"}));
    EXPECT_EQ(ItemNames(ui.verticalLayout), QStringList({"horizontalLayout_4", "label", "InstrumentTree"}));
    EXPECT_EQ(ItemNames(ui.horizontalLayout_4), QStringList({"DiscoverButton", "(spacer)", "RenderButton"}));
    EXPECT_EQ(ItemNames(ui.verticalLayout_4), QStringList({"ControlFrame", "label_2", "EventLog"}));
    EXPECT_EQ(ItemNames(ui.verticalLayout_3), QStringList({"CommandsGroupBox", "line_2"}));
    EXPECT_EQ(ItemNames(ui.verticalLayout_2), QStringList({"horizontalLayout", "horizontalLayout_2"}));
    EXPECT_EQ(ItemNames(ui.horizontalLayout), QStringList({"QueryEdit", "CommandButton", "QueryButton"}));
    EXPECT_EQ(ItemNames(ui.horizontalLayout_2),
              QStringList({"(spacer)", "IdButton", "StatusButton", "ClearButton", "ResetButton",
                           "SelfTestButton", "(spacer)"}));
    // The instrument side takes a third of the width, commands and log two thirds.
    EXPECT_EQ(ui.InstrumentsFrame->sizePolicy().horizontalStretch(), 1);
    EXPECT_EQ(ui.RightFrame->sizePolicy().horizontalStretch(), 2);

    QStringList menus;
    for (QAction* action : ui.menuBar->actions())
        menus << action->text();
    // A menu's entry in the bar carries the menu's title, so this checks both the captions and
    // their order.
    EXPECT_EQ(menus, QStringList({"File", "Help"}));
    EXPECT_EQ(ui.menuFile->actions(), QList<QAction*>({ui.actionExit}));
    EXPECT_EQ(ui.menuAbout->actions(), QList<QAction*>({ui.actionAbout}));
}

TEST_F(MainWindowForm, TabOrderRunsFromDiscoverToTheLog)
{
    const QList<QWidget*> expected = {ui.DiscoverButton, ui.RenderButton,   ui.InstrumentTree,
                                      ui.QueryEdit,      ui.CommandButton,  ui.QueryButton,
                                      ui.IdButton,       ui.StatusButton,   ui.ClearButton,
                                      ui.ResetButton,    ui.SelfTestButton, ui.EventLog};
    // The focus chain is a ring that also passes through frames, labels and other widgets, so only
    // the expected ones are collected.
    QList<QWidget*> chain;
    QWidget* widget = ui.DiscoverButton;
    // The body runs before the test because the walk starts on the widget that also ends it. It
    // stops after one full round or once all 12 are found; a widget missing from the ring leaves
    // the list short and the comparison fails.
    do {
        if (expected.contains(widget))
            chain << widget;
        widget = widget->nextInFocusChain();
    } while (widget != ui.DiscoverButton && chain.size() < expected.size());
    EXPECT_EQ(chain, expected);
}

TEST_F(MainWindowForm, EverySlotButTheTabSlotIsWiredByName)
{
    ui.DiscoverButton->click();
    ui.CommandButton->click();
    ui.QueryButton->click();
    ui.IdButton->click();
    ui.ResetButton->click();
    ui.StatusButton->click();
    // Emitted directly because the tree has no model here, hence no row to click.
    emit ui.InstrumentTree->clicked(QModelIndex());
    ui.SelfTestButton->click();
    ui.RenderButton->click();
    ui.ClearButton->click();
    ui.actionAbout->trigger();
    ui.actionExit->trigger();
    // The list follows the order of the calls above, so a slot that is not connected, connected
    // twice or tied to the wrong button changes it.
    EXPECT_EQ(window.calls, QStringList({"Discover", "Command", "Query", "Id", "Reset", "Status", "Tree",
                                         "SelfTest", "Render", "Clear", "About", "Exit"}));

    // The form has no tab widget, so that slot is the one name left without a signal.
    ASSERT_EQ(unmatchedSlotWarnings.size(), 1);
    EXPECT_TRUE(unmatchedSlotWarnings.front().contains("on_tabWidget_currentChanged"));
}

} // namespace

#include "main_window_form_test.moc"
