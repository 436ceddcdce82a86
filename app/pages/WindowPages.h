#pragma once

#include <QObject>
#include <functional>

class InfoPanel;
class PageControl;
class QAction;

// Which of the main window's pages have tabs and which is in front: the start and log pages follow
// their View items, the package's pages come and go with the selection; the info panel follows
// the page in front.
class WindowPages : public QObject
{
    Q_OBJECT

public:
    // Connects the View items and the page control; the window owns all four.
    WindowPages(PageControl* pages, InfoPanel* info, QAction* viewStartPage, QAction* viewLog, QObject* parent);

    // Whether a package is current: the package's pages show only then.
    std::function<bool()> packageCurrent;

    // Brings page Index (PageIndex; -1 for none) to the front as the tab rules allow.
    void ShowPage(int index);
    // The page to show when no package page is wanted: the start page if its View item is checked.
    int restingPage() const;
    // Nothing is selected in the tree: the package's pages go.
    void hideNodePages();
    void updateInfoPanel();

private:
    // A View item was clicked; it has already flipped its check mark.
    void toggleSpecialPage(int page, int otherPage, QAction* item);

    PageControl* m_pages;
    InfoPanel* m_info;
    QAction* m_viewStartPage;
    QAction* m_viewLog;
};
