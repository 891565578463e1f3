/*
 * Widens the base style's rectangle for a group box title to the text's advance width, within the
 * group's own width; other rectangles pass through unchanged.
 */
#include "app/WholeTitleStyle.h"

#include <QStyleOptionGroupBox>

QRect WholeTitleStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                      SubControl subControl, const QWidget* widget) const
{
    const QRect rect = QProxyStyle::subControlRect(control, option, subControl, widget);
    if (control != CC_GroupBox || subControl != SC_GroupBoxLabel)
        return rect;
    const auto* group = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (group == nullptr || group->text.isEmpty())
        return rect;
    // With TextShowMnemonic the ampersand marking a shortcut adds no width.
    const int needed = group->fontMetrics.size(Qt::TextShowMnemonic, group->text).width();
    const int grow = needed - rect.width();
    if (grow <= 0)
        return rect;
    QRect widened = rect;
    // Right-to-left layouts swap left and right here, so the aligned edge stays put below.
    // Centred, a grow of 5 moves the left edge by 2 and the right by 3.
    const Qt::Alignment alignment = QStyle::visualAlignment(group->direction, group->textAlignment);
    if (alignment & Qt::AlignRight)
        widened.setLeft(rect.left() - grow);
    else if (alignment & Qt::AlignHCenter)
        widened.adjust(-grow / 2, 0, grow - grow / 2, 0);
    else
        widened.setRight(rect.right() + grow);
    // Never beyond the group itself.
    return widened.intersected(QRect(option->rect.left(), rect.top(), option->rect.width(), rect.height()));
}
