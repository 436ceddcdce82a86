#pragma once

#include <QProxyStyle>

// The widget style with one change: the menu bar's and tool bars' overflow buttons get their
// pictures when first drawn. A menu bar makes its overflow picture as it is built, and that first
// picture read from an image file loads every image-format plugin, before a window that may never
// show the button.
class AppStyle : public QProxyStyle
{
public:
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
        const QWidget* widget = nullptr) const override;
};
