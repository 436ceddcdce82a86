#pragma once

#include <QIcon>
#include <functional>

// Icons come from the desktop's icon theme, with the widget style's own pictures where the theme
// has none (a bare system has no theme at all).
namespace AppIcons {

// An icon made by make when it is first drawn, not before.
QIcon deferred(std::function<QIcon()> make);

QIcon themed(const char* themeName, int fallbackStandardPixmap);
QIcon forAction(int actionId);
QIcon forNodeImage(int imageIndex);
QIcon programIcon();
// The start page's own pictures for its three links, drawn in the program's colours.
QIcon newPackagePicture();
QIcon openPackagePicture();
QIcon helpPicture();

} // namespace AppIcons
