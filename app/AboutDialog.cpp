#include "app/AboutDialog.h"

#include "ui_aboutdialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

// The logo lives in a static library; a library object that nothing refers
// to is left out by the linker together with its static registration. This
// reference keeps the resource in every program that can show the about box,
// and registers it before main runs.
static int RegisterLogoResource()
{
    Q_INIT_RESOURCE(resources);
    return 1;
}
static const int logoResourceRegistered = RegisterLogoResource();

namespace {

const char* const versionText = "1.0.0.7";
const char* const readMeName = "README.md";

// The build places the read-me beside the program, whichever folder it
// builds in; an installed copy keeps it there too.
QString FindReadMe()
{
    const QFileInfo candidate(QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(readMeName)));
    return candidate.isFile() ? candidate.absoluteFilePath() : QString();
}

} // namespace

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui_AboutDialog>())
{
    (void)logoResourceRegistered;
    ui->setupUi(this);
    ui->VersionLabel->setText(QString::fromLatin1(versionText));

    const QString readMe = FindReadMe();
    if (!readMe.isEmpty()) {
        const QString link = QUrl::fromLocalFile(readMe).toString(QUrl::FullyEncoded);
        QString text = ui->label->text();
        text.replace(QStringLiteral("href=\"%1\"").arg(QString::fromLatin1(readMeName)),
                     QStringLiteral("href=\"%1\"").arg(link.toHtmlEscaped()));
        ui->label->setText(text);
    }
}

AboutDialog::~AboutDialog() = default;
