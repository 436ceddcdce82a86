#pragma once

#include <QIcon>

// Icons come from the desktop's icon theme, with the widget style's own pictures where the theme
// has none (a bare system has no theme at all).
namespace AppIcons {

QIcon themed(const char* themeName, int fallbackStandardPixmap);
QIcon forAction(int actionId);
QIcon forNodeImage(int imageIndex);
QIcon programIcon();

} // namespace AppIcons
