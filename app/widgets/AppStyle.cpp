/*
 * Hands every standard icon to the base style except the two tool bar extension pictures. Those
 * come back as deferred icons that ask the base style only when first drawn.
 */
#include "app/widgets/AppStyle.h"

#include "app/widgets/AppIcons.h"

#include <QPointer>

QIcon AppStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option, const QWidget* widget) const
{
    if (standardIcon != SP_ToolBarHorizontalExtensionButton && standardIcon != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    // Made without the option and widget: neither outlives this call.
    return AppIcons::deferred([base = QPointer<QStyle>(baseStyle()), standardIcon] {
        // The QPointer is empty if the base style is destroyed before drawing, which gives an
        // empty icon.
        return base ? base->standardIcon(standardIcon) : QIcon();
    });
}
