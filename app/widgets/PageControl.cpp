/*
 * Keeps an ordered list of pages in a stacked widget, plus a tab bar that shows only the pages
 * whose tab is visible. Each tab stores its page index as tab data. Page indices stay fixed from
 * addPage on, while tab positions shift as tabs are hidden, so every step from tab to page goes
 * through that data. setCurrentIndex is the one place the shown page changes; it rebuilds the tabs
 * so the selection follows, and clicks on the tab bar come back through it.
 */
#include "app/widgets/PageControl.h"

#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

PageControl::PageControl(QWidget* parent)
    : QWidget(parent)
    , m_tabs(new QTabBar(this))
    , m_stack(new QStackedWidget(this))
    , m_empty(new QWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tabs);
    layout->addWidget(m_stack, 1);
    m_tabs->setDocumentMode(true);
    m_tabs->setExpanding(false);
    // m_empty is what the stack shows while the current index is -1.
    m_stack->addWidget(m_empty);
    // Starts hidden; rebuildTabs shows the bar once it holds a tab.
    m_tabs->hide();
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) {
        // A -1 from the bar, meaning no tab is selected, leaves the current page as it is.
        if (tab >= 0)
            setCurrentIndex(m_tabs->tabData(tab).toInt());
    });
}

int PageControl::addPage(QWidget* page, const QString& caption, PageOptions options)
{
    QScrollArea* holder = nullptr;
    if (options.testFlag(OwnScrolling)) {
        m_stack->addWidget(page);
    } else {
        holder = new QScrollArea(m_stack);
        holder->setFrameShape(QFrame::NoFrame);
        holder->setWidgetResizable(true);
        // The page goes into its scroll area when it is first shown: handing it over lays it out,
        // which the program's start can do without for the pages it does not show.
        page->setParent(holder);
        m_stack->addWidget(holder);
    }
    // The returned index is the page's place in m_pages. No method removes a page, so the index
    // stays valid.
    m_pages.append(Page { page, holder, caption, !options.testFlag(TabHidden) });
    if (!options.testFlag(TabHidden))
        rebuildTabs();
    return int(m_pages.size()) - 1;
}

int PageControl::count() const
{
    return int(m_pages.size());
}

QWidget* PageControl::page(int index) const
{
    return index >= 0 && index < count() ? m_pages.at(index).widget : nullptr;
}

bool PageControl::isTabVisible(int index) const
{
    return index >= 0 && index < count() && m_pages.at(index).tabVisible;
}

void PageControl::setTabVisible(int index, bool visible)
{
    // An index out of range or an unchanged state costs no rebuild.
    if (index < 0 || index >= count() || m_pages.at(index).tabVisible == visible)
        return;
    m_pages[index].tabVisible = visible;
    rebuildTabs();
}

QString PageControl::tabText(int index) const
{
    return index >= 0 && index < count() ? m_pages.at(index).caption : QString();
}

void PageControl::setTabText(int index, const QString& text)
{
    if (index < 0 || index >= count())
        return;
    m_pages[index].caption = text;
    rebuildTabs();
}

int PageControl::visibleTabCount() const
{
    int n = 0;
    for (const Page& p : m_pages)
        n += p.tabVisible ? 1 : 0;
    return n;
}

void PageControl::setCurrentIndex(int index)
{
    // Any index out of range is treated as -1, which shows the empty widget.
    if (index < -1 || index >= count())
        index = -1;
    if (index == m_current)
        return;
    m_current = index;
    QWidget* shown = m_empty;
    if (index >= 0) {
        const Page& page = m_pages.at(index);
        // On a wrapped page's first showing, the page moves into its scroll area only now.
        if (page.holder && !page.holder->widget())
            page.holder->setWidget(page.widget);
        shown = page.holder ? static_cast<QWidget*>(page.holder) : page.widget;
    }
    m_stack->setCurrentWidget(shown);
    // Rebuilding selects the new page's tab, or no tab when that page's tab is hidden.
    rebuildTabs();
    emit currentChanged(index);
}

// Brings the tab bar in line with the pages by adding and removing only the tabs that changed:
// pages are added and hidden one by one at start, and redoing the bar each time costs.
void PageControl::rebuildTabs()
{
    // Blocked so that removing, inserting and selecting tabs does not call back into
    // setCurrentIndex.
    const QSignalBlocker blocker(m_tabs);
    QList<int> wanted;
    for (int i = 0; i < count(); ++i) {
        if (m_pages.at(i).tabVisible)
            wanted.append(i);
    }
    // First pass: drop the tabs whose page is no longer wanted. The remaining tabs stay in page
    // order, because they were inserted in that order.
    for (int tab = 0; tab < m_tabs->count();) {
        if (wanted.contains(m_tabs->tabData(tab).toInt()))
            ++tab;
        else
            m_tabs->removeTab(tab);
    }
    int selected = -1;
    for (int tab = 0; tab < wanted.size(); ++tab) {
        const int page = wanted.at(tab);
        // Second pass: walk the wanted pages in order. For example, with tabs for pages 0 and 2
        // and page 1 made visible, wanted is 0,1,2. At tab 1 the data is 2, not 1, so a tab for
        // page 1 is inserted there and page 2's tab moves to position 2.
        if (tab >= m_tabs->count() || m_tabs->tabData(tab).toInt() != page) {
            m_tabs->insertTab(tab, m_pages.at(page).caption);
            m_tabs->setTabData(tab, page);
        } else if (m_tabs->tabText(tab) != m_pages.at(page).caption) {
            m_tabs->setTabText(tab, m_pages.at(page).caption);
        }
        if (page == m_current)
            selected = tab;
    }
    // -1 when the current page has no visible tab.
    m_tabs->setCurrentIndex(selected);
    m_tabs->setVisible(m_tabs->count() > 0);
}
