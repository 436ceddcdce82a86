#pragma once

#include <QList>

// The tabs of the main window's page control and its active page (-1 for none).
struct TabState
{
    QList<bool> visible;
    int active = -1;
};

// Arranges the tabs for showing page Index (-1 for none) and makes it active. Pages 0 and 1 are
// the start and log pages, shown only when their View items (Start, Log) are checked; at most one
// tab of the content pages (2 and up) is visible. False, with State untouched, when the page may
// not be shown.
bool ArrangeTabsForPage(TabState& State, int Index, bool Start, bool Log, bool PackageCurrent);
