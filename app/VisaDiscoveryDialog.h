// Lets the user choose where and on which interfaces the next discovery
// looks; accepting raises DiscoveryRequestEvent with the new options.
#pragma once

#include "foundation/events/ThunkedEventHandler.h"
#include "instrument/discovery/BusMaskChangeEvent.h"
#include "instrument/discovery/FindQuery.h"

#include <QDialog>

#include <cstdint>
#include <memory>

class QListWidget;
class Ui_VisaDiscoveryDialog;

class VisaDiscoveryDialog : public QDialog {
    Q_OBJECT

public:
    VisaDiscoveryDialog(QWidget* parent, const FindQuery& options);
    ~VisaDiscoveryDialog() override;

    VisaDiscoveryDialog(const VisaDiscoveryDialog&) = delete;
    VisaDiscoveryDialog& operator=(const VisaDiscoveryDialog&) = delete;

    // Shows the options last accepted and runs the dialog modally.
    int execute();

    // Raised on the GUI thread each time the user accepts, before execute returns.
    Sylvarn::ThunkedEventHandler<Tolvex::BusMaskChangeEvent> DiscoveryRequestEvent;

    // Refuses a Host text that is no host name or address with a message,
    // and keeps the dialog open for the user to mend it. (The form's OK
    // button reaches it through QDialog's virtual slot.)
    void accept() override;

private slots:
    void on_VisaDiscoveryDialog_accepted();

private:
    // Bit i of the mask follows the check mark of item i, for the six
    // interface items; returns the number of items.
    static int readBusMask(const QListWidget* list, std::uint32_t& mask);
    static void writeBusMask(QListWidget* list, std::uint32_t mask);

    std::unique_ptr<Ui_VisaDiscoveryDialog> ui;
    FindQuery query;
};
