/*
 * Lets the user choose the interfaces and the host to search, and passes the choice on as a
 * discovery request. The stored query fills the form each time the dialog is run and changes only
 * after an accepted entry, so a cancelled edit is gone at the next run. A host that fails the
 * check keeps the dialog open.
 */
#include "app/VisaDiscoveryDialog.h"

#include "ui_visadiscoverydialog.h"

#include <QListWidgetItem>
#include <QMessageBox>

#include <cstddef>
#include <exception>

namespace {

// Interface bits 0 to 5; the list has no meaning beyond them.
constexpr int interfaceBitCount = 6;

} // namespace

VisaDiscoveryDialog::VisaDiscoveryDialog(QWidget* parent, const FindQuery& options)
    : QDialog(parent), ui(std::make_unique<Ui_VisaDiscoveryDialog>()), query(options)
{
    ui->setupUi(this);
    ui->BusList->clear();
    // Row order matters: row i stands for bit i of the mask.
    for (std::size_t i = 0; i < query.interfaceNames.Count(); ++i)
        ui->BusList->addItem(QString::fromStdString(query.interfaceNames.Line(i)));
}

VisaDiscoveryDialog::~VisaDiscoveryDialog() = default;

int VisaDiscoveryDialog::execute()
{
    ui->HostEdit->setText(QString::fromStdString(query.host));
    writeBusMask(ui->BusList, query.mask);
    return exec();
}

void VisaDiscoveryDialog::accept()
{
    const std::string host = ui->HostEdit->text().toStdString();
    if (!FindQuery::IsHostText(host)) {
        QMessageBox::warning(this, windowTitle(),
                             tr("\"%1\" is not a host name or address: %2.")
                                 .arg(ui->HostEdit->text(), QString::fromStdString(FindQuery::HostTextRule())));
        ui->HostEdit->setFocus();
        ui->HostEdit->selectAll();
        return;
    }
    // Emits accepted, so this comes only after the host has passed.
    QDialog::accept();
}

void VisaDiscoveryDialog::on_VisaDiscoveryDialog_accepted()
{
    try {
        std::uint32_t mask = 0;
        readBusMask(ui->BusList, mask);
        query.mask = mask;
        // Checked by accept: only what a host name or address can hold.
        query.host = ui->HostEdit->text().toStdString();
        Tolvex::BusMaskChangeEvent request(query);
        DiscoveryRequestEvent.Raise(request);
    } catch (const std::exception& error) {
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(error.what()));
    }
}

// Sets or clears one bit per row and leaves bits without a row as the caller had them, hence the
// caller's start from 0. Rows 0 and 2 checked give 1 + 4 = 5. The result counts all rows, also
// those past the six.
int VisaDiscoveryDialog::readBusMask(const QListWidget* list, std::uint32_t& mask)
{
    const int count = list->count();
    for (int i = 0; i < count; ++i) {
        if (i >= interfaceBitCount)
            continue; // items past the six interfaces carry no bit
        if (list->item(i)->checkState() == Qt::Checked)
            mask |= 1u << i;
        else
            mask &= ~(1u << i);
    }
    return count;
}

void VisaDiscoveryDialog::writeBusMask(QListWidget* list, std::uint32_t mask)
{
    for (int i = 0; i < list->count(); ++i) {
        // The range test comes first, so the shift stays below 6.
        const bool checked = i < interfaceBitCount && (mask & (1u << i)) != 0;
        list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}
