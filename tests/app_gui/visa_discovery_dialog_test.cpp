// The discovery-options dialog: what it shows for the stored options, what
// it raises when accepted, and that a rejection changes nothing.
#include "app/VisaDiscoveryDialog.h"
#include "tests/app_gui/modal_support.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Receiver for the dialog's request event. It keeps a copy of each request, so the tests can look
// at it after the dialog has returned.
struct RequestLog {
    std::vector<Tolvex::BusMaskChangeEvent> requests;
    void OnRequest(Tolvex::BusMaskChangeEvent& request) { requests.push_back(request); }
};

// What the dialog showed when it opened.
struct Shown {
    std::uint32_t checkedMask = 0;
    QString host;
};

// Row i of the list stands for bit i of the mask, so the order of the rows is part of the
// contract: USB is 1, TCPIP 2, GPIB 4, ASRL 8, PXI 16 and VXI 32. With USB and GPIB checked the
// result is 5.
Shown ReadShown(QWidget* dialog)
{
    Shown shown;
    auto* list = dialog->findChild<QListWidget*>("BusList");
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            shown.checkedMask |= 1u << i;
    shown.host = dialog->findChild<QLineEdit*>("HostEdit")->text();
    return shown;
}

// Writes every row, checked or not, so no earlier mark survives. Bits beyond the last row have no
// effect: 255 marks the same six rows as 63.
void SetChecks(QWidget* dialog, std::uint32_t mask)
{
    auto* list = dialog->findChild<QListWidget*>("BusList");
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState((mask & (1u << i)) != 0 ? Qt::Checked : Qt::Unchecked);
}

void Press(QWidget* dialog, QDialogButtonBox::StandardButton which)
{
    // The click is handled before this returns, including any message box the dialog opens in
    // answer to it.
    dialog->findChild<QDialogButtonBox*>("buttonBox")->button(which)->click();
}

class DiscoveryDialog : public ::testing::Test {
protected:
    // Opens the dialog for options, records what it shows, optionally edits
    // the marks and the host, and presses the given button.
    Shown Run(VisaDiscoveryDialog& dialog, QDialogButtonBox::StandardButton press,
              const std::uint32_t* newMask = nullptr, const QString* newHost = nullptr)
    {
        Shown shown;
        // Armed before execute, which blocks in its own event loop. Capturing by reference works
        // because this frame stays alive until execute has returned.
        gui_test::WhenModalShows([&](QWidget* modal) {
            // Read before the edits, so the result is what the dialog opened with. A null newMask
            // or newHost leaves that part as it was shown.
            shown = ReadShown(modal);
            if (newMask != nullptr)
                SetChecks(modal, *newMask);
            if (newHost != nullptr)
                modal->findChild<QLineEdit*>("HostEdit")->setText(*newHost);
            Press(modal, press);
        });
        const int result = dialog.execute();
        EXPECT_EQ(result, press == QDialogButtonBox::Ok ? QDialog::Accepted : QDialog::Rejected);
        return shown;
    }

    // A member of the fixture, so it outlives the dialogs that the test bodies create and connect
    // to it.
    RequestLog log;
};

TEST_F(DiscoveryDialog, ListsTheSixInterfacesLeftToRightInFixedCells)
{
    // The dialog is only built here, not executed: the form is filled by the constructor.
    VisaDiscoveryDialog dialog(nullptr, FindQuery(5, ""));
    auto* list = dialog.findChild<QListWidget*>("BusList");
    ASSERT_NE(list, nullptr);
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    // The order matters as much as the names, because the tests and the mask tie each interface to
    // its row number.
    EXPECT_EQ(names, QStringList({"USB", "TCPIP", "GPIB", "ASRL", "PXI", "VXI"}));
    EXPECT_EQ(list->flow(), QListView::LeftToRight);
    EXPECT_TRUE(list->isWrapping());
    EXPECT_EQ(list->gridSize(), QSize(65, 23));
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ContiguousSelection);
    EXPECT_EQ(list->toolTip(), "Bus types to scan");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("HostEdit")->toolTip(), "Visa server IP or blank for local machine");
    EXPECT_EQ(dialog.findChild<QDialogButtonBox*>("buttonBox")->toolTip(), "Initiate scan");
    EXPECT_EQ(dialog.windowTitle(), "Instrument Discovery Options");
    EXPECT_EQ(dialog.size(), QSize(357, 240));
    // Not modal until it runs: execute makes it so, and that is how the helper finds it as the
    // active modal widget.
    EXPECT_FALSE(dialog.isModal());
}

TEST_F(DiscoveryDialog, ShowsTheMarksOfTheStoredMask)
{
    struct Case {
        std::uint32_t stored;
        std::uint32_t shown;
    };
    // Bits above the six interfaces are not shown: 255 loses 128 and 64 and gives 63, and 0x41 is
    // 64 + 1 and gives 1.
    const std::vector<Case> cases = {{5, 5}, {0, 0}, {63, 63}, {255, 63}, {0x41, 1}, {2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        VisaDiscoveryDialog dialog(nullptr, FindQuery(c.stored, "labpc"));
        const Shown shown = Run(dialog, QDialogButtonBox::Cancel);
        EXPECT_EQ(shown.checkedMask, c.shown);
        EXPECT_EQ(shown.host, "labpc");
    }
}

TEST_F(DiscoveryDialog, AcceptRaisesTheMarkedInterfacesAndTheHostAsTyped)
{
    struct Case {
        std::uint32_t stored;
        std::uint32_t marked;
        const char* typedHost;
        const char* expression;
    };
    const std::vector<Case> cases = {
        {63, 5, "", "(USB|GPIB)?*INSTR"},
        {5, 0, "", "()?*INSTR"},
        {1, 2, "[fe80::1]", "visa://[fe80::1]/(TCPIP)?*INSTR"},
        {1, 2, "Lab-PC.example.org", "visa://Lab-PC.example.org/(TCPIP)?*INSTR"},
        {255, 255, "x", "visa://x/(USB|TCPIP|GPIB|ASRL|PXI|VXI)?*INSTR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typedHost);
        VisaDiscoveryDialog dialog(nullptr, FindQuery(c.stored, "old host"));
        // The log is shared by all cases, so it is emptied before each; otherwise the count of one
        // below would fail from the second case on.
        log.requests.clear();
        dialog.DiscoveryRequestEvent.Connect(&log, &RequestLog::OnRequest);
        const QString host = QString::fromUtf8(c.typedHost);
        Run(dialog, QDialogButtonBox::Ok, &c.marked, &host);

        // Delivered on the GUI thread before execute returned, exactly once.
        ASSERT_EQ(log.requests.size(), 1u);
        const FindQuery& raised = log.requests.front().query;
        // All six rows marked from 255 come back as 63, since the dialog has no row for the two
        // upper bits.
        EXPECT_EQ(raised.Mask(), c.marked & 0x3Fu);
        EXPECT_EQ(raised.host, c.typedHost);
        EXPECT_EQ(raised.Expression(), c.expression);
        // The list of names stays complete whatever is marked; the marks alone choose what goes
        // into the expression.
        EXPECT_EQ(raised.interfaceNames.Count(), 6u);

        // The accepted options are what the dialog shows next time.
        const Shown again = Run(dialog, QDialogButtonBox::Cancel);
        EXPECT_EQ(again.checkedMask, c.marked & 0x3Fu);
        EXPECT_EQ(again.host, host);
    }
}

// What goes into the find expression is only what a host name or address can
// hold: anything else is refused with a message, and the dialog stays open.
TEST_F(DiscoveryDialog, RefusesAHostThatIsNoHostNameAndStaysOpenToMendIt)
{
    // Each breaks the rule in its own way: a slash with wildcards, blanks that are not trimmed, an
    // underscore, the bar that separates names in the expression, and a letter outside ASCII. That
    // last literal is split because a hex escape takes every hex digit that follows, so the b
    // would be read as part of it.
    const char* const refused[] = {"labpc/?*++++++++++++++++++++", "  labpc ", "lab_pc", "lab|pc", "l\xc3\xa4" "bpc"};
    for (const char* typed : refused) {
        SCOPED_TRACE(typed);
        VisaDiscoveryDialog dialog(nullptr, FindQuery(5, "labpc"));
        log.requests.clear();
        dialog.DiscoveryRequestEvent.Connect(&log, &RequestLog::OnRequest);
        const QString host = QString::fromUtf8(typed);

        QString message;
        bool openAfterRefusal = false;
        gui_test::WhenModalShows([&](QWidget* modal) {
            modal->findChild<QLineEdit*>("HostEdit")->setText(host);
            // Armed before Ok is pressed, because the press blocks in the warning's own loop. The
            // dialog is itself an active modal widget, so it is passed over; without that the
            // inner function could be handed the dialog and close it.
            gui_test::WhenModalShows(
                [&](QWidget* box) {
                    if (auto* warning = qobject_cast<QMessageBox*>(box))
                        message = warning->text();
                    box->close();
                },
                10000, modal);
            Press(modal, QDialogButtonBox::Ok);
            // Reached only once the warning is closed, so it tells whether the refusal left the
            // dialog open.
            openAfterRefusal = modal->isVisible();
            EXPECT_TRUE(log.requests.empty());
            // Mended, it goes through.
            modal->findChild<QLineEdit*>("HostEdit")->setText("labpc2");
            Press(modal, QDialogButtonBox::Ok);
        });
        // One run covers both presses: the refused one does not end execute, the mended one does.
        EXPECT_EQ(dialog.execute(), QDialog::Accepted);
        EXPECT_TRUE(openAfterRefusal);
        EXPECT_TRUE(message.startsWith("\"" + host + "\" is not a host name or address")) << message.toStdString();
        EXPECT_TRUE(message.contains("letters, digits")) << message.toStdString();
        // The one request comes from the mended host; the refused attempt has added none.
        ASSERT_EQ(log.requests.size(), 1u);
        EXPECT_EQ(log.requests.front().query.host, "labpc2");
    }
}

TEST_F(DiscoveryDialog, CancelKeepsTheOptionsAndRaisesNothing)
{
    VisaDiscoveryDialog dialog(nullptr, FindQuery(5, "labpc"));
    dialog.DiscoveryRequestEvent.Connect(&log, &RequestLog::OnRequest);
    // 0x3A is 58, the complement of 5 in six bits, so every mark is flipped and any that leaked
    // through the cancel would show.
    const std::uint32_t marks = 0x3A;
    const QString host = "elsewhere";
    Run(dialog, QDialogButtonBox::Cancel, &marks, &host);
    EXPECT_TRUE(log.requests.empty());

    const Shown again = Run(dialog, QDialogButtonBox::Cancel);
    EXPECT_EQ(again.checkedMask, 5u);
    EXPECT_EQ(again.host, "labpc");

    // Accepting untouched afterwards raises the options of before the cancel.
    Run(dialog, QDialogButtonBox::Ok);
    ASSERT_EQ(log.requests.size(), 1u);
    EXPECT_EQ(log.requests.front().query.Mask(), 5u);
    EXPECT_EQ(log.requests.front().query.host, "labpc");
}

// Storing the options must not depend on a receiver: nothing is connected here, and the second run
// still shows ASRL (8) and the new host.
TEST_F(DiscoveryDialog, AcceptWithNothingBoundStillStoresTheOptions)
{
    VisaDiscoveryDialog dialog(nullptr, FindQuery(5, ""));
    const std::uint32_t marks = 8;
    const QString host = "gw";
    Run(dialog, QDialogButtonBox::Ok, &marks, &host);
    const Shown again = Run(dialog, QDialogButtonBox::Cancel);
    EXPECT_EQ(again.checkedMask, 8u);
    EXPECT_EQ(again.host, "gw");
}

} // namespace
