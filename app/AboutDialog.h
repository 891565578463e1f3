// The about box: logo, product line, version and a link to the read-me.
#pragma once

#include <QDialog>

#include <memory>

class Ui_AboutDialog;

class AboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);
    ~AboutDialog() override;

    AboutDialog(const AboutDialog&) = delete;
    AboutDialog& operator=(const AboutDialog&) = delete;

private:
    std::unique_ptr<Ui_AboutDialog> ui;
};
