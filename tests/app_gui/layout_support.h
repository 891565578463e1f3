// Checks that a window shows its texts whole: every group title and every
// label of one line gets at least the room its style and font ask for.
#pragma once

#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QWidget>

#include <string>

namespace gui_test {

// The room the group's style gives its title, at the group's size.
inline int TitleRoom(const QGroupBox* group)
{
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.textAlignment = group->alignment();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (group->isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    option.features = group->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
    option.rect = group->rect();
    return group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group).width();
}

// One line per text shown cut: what it is, the room it has and the room it
// needs; empty when every text is whole.
inline std::string CutTexts(const QWidget* top)
{
    QStringList cut;
    for (const QGroupBox* group : top->findChildren<QGroupBox*>()) {
        if (!group->isVisible() || group->title().isEmpty())
            continue;
        const int has = TitleRoom(group);
        const int needs = group->fontMetrics().size(Qt::TextShowMnemonic, group->title()).width();
        if (has < needs)
            cut << QStringLiteral("group %1, title \"%2\": %3 of %4 px")
                       .arg(group->objectName(), group->title())
                       .arg(has)
                       .arg(needs);
    }
    for (const QLabel* label : top->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty() || label->wordWrap())
            continue;
        const int has = label->contentsRect().width();
        const int needs = label->sizeHint().width() - (label->width() - label->contentsRect().width());
        if (has < needs)
            cut << QStringLiteral("label %1, \"%2\": %3 of %4 px")
                       .arg(label->objectName(), label->text())
                       .arg(has)
                       .arg(needs);
    }
    return cut.join(QStringLiteral("; ")).toStdString();
}

// The look of a Linux desktop for the scope of a test: the Fusion style and
// the desktop's default font (on the platforms with a font database); the
// application's own style and font come back at the end.
class DesktopLook {
public:
    DesktopLook() : style_(QApplication::style()->objectName()), font_(QApplication::font())
    {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
    }
    ~DesktopLook()
    {
        QApplication::setFont(font_);
        QApplication::setStyle(style_);
    }
    DesktopLook(const DesktopLook&) = delete;
    DesktopLook& operator=(const DesktopLook&) = delete;

private:
    QString style_;
    QFont font_;
};

} // namespace gui_test
