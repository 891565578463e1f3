// The application's style with one correction: a group box title gets the
// room its font advances it by. Linux desktops' default style (Fusion) sizes
// the title's rectangle by the ink of its glyphs and clips the title there,
// so with hinted fonts the last glyph of a title such as
// "34461A #MY53001234 USB" is cut, whatever room the layout gives the group.
#pragma once

#include <QProxyStyle>

class WholeTitleStyle : public QProxyStyle {
    Q_OBJECT

public:
    // Follows the application's style, also when that changes.
    WholeTitleStyle() = default;

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget = nullptr) const override;
};
