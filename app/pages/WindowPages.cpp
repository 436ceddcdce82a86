/*
 * Keeps the main window's tabs in line with the View items and the selection. ShowPage copies each
 * tab's visibility into a TabState, lets ArrangeTabsForPage decide, and writes the result back
 * only when it is accepted. A click on the View items changes the tabs directly through
 * toggleSpecialPage. The info panel is refreshed after each change and whenever the current page
 * changes, with whether a package is current.
 */
#include "app/pages/WindowPages.h"

#include "app/pages/PageIndex.h"
#include "app/pages/TabRules.h"
#include "app/widgets/InfoPanel.h"
#include "app/widgets/PageControl.h"

#include <QAction>

WindowPages::WindowPages(PageControl* pages, InfoPanel* info, QAction* viewStartPage, QAction* viewLog, QObject* parent)
    : QObject(parent)
    , m_pages(pages)
    , m_info(info)
    , m_viewStartPage(viewStartPage)
    , m_viewLog(viewLog)
{
    // Each item passes its own page and the other one, so unchecking one can fall back to the
    // other.
    connect(m_viewStartPage, &QAction::triggered, this, [this] { toggleSpecialPage(pgStart, pgLog, m_viewStartPage); });
    connect(m_viewLog, &QAction::triggered, this, [this] { toggleSpecialPage(pgLog, pgStart, m_viewLog); });
    connect(m_pages, &PageControl::currentChanged, this, [this] { updateInfoPanel(); });
}

int WindowPages::restingPage() const
{
    return m_viewStartPage->isChecked() ? pgStart : -1;
}

// A page the rules refuse changes nothing, the info panel included.
void WindowPages::ShowPage(int index)
{
    const bool current = packageCurrent && packageCurrent();
    TabState state;
    for (int i = 0; i < m_pages->count(); ++i)
        state.visible.append(m_pages->isTabVisible(i));
    state.active = m_pages->currentIndex();
    if (!ArrangeTabsForPage(state, index, m_viewStartPage->isChecked(), m_viewLog->isChecked(), current))
        return;
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->setTabVisible(i, state.visible[i]);
    m_pages->setCurrentIndex(state.active);
    updateInfoPanel();
}

// Unchecking hides the page and brings forward the last visible content page, else the other
// special page if it is checked, else none (-1). A single tab left visible is hidden too. Checking
// shows the current tab and brings the page forward, but gives it a tab only if another tab was
// visible.
void WindowPages::toggleSpecialPage(int page, int otherPage, QAction* item)
{
    // The action has already flipped its check mark; the rule looks at the state before the click.
    const bool wasChecked = !item->isChecked();
    if (wasChecked) {
        m_pages->setTabVisible(page, false);
        int noted = -1;
        for (int i = m_pages->count() - 1; i >= pgGeneralInfo; --i) {
            if (m_pages->isTabVisible(i)) {
                noted = i;
                break;
            }
        }
        const bool otherChecked = (otherPage == pgStart ? m_viewStartPage : m_viewLog)->isChecked();
        if (noted == -1 && otherChecked)
            noted = otherPage;
        if (m_pages->visibleTabCount() == 1)
            m_pages->setTabVisible(m_pages->currentIndex(), false);
        m_pages->setCurrentIndex(noted);
    } else {
        if (m_pages->currentIndex() != -1)
            m_pages->setTabVisible(m_pages->currentIndex(), true);
        const bool anyVisible = m_pages->visibleTabCount() > 0;
        m_pages->setCurrentIndex(page);
        if (anyVisible)
            m_pages->setTabVisible(page, true);
    }
    updateInfoPanel();
}

void WindowPages::hideNodePages()
{
    // With either View item checked only the content tabs (pgGeneralInfo and up) go; otherwise no
    // page is left in front.
    if (m_viewLog->isChecked() || m_viewStartPage->isChecked()) {
        for (int i = pgGeneralInfo; i < m_pages->count(); ++i)
            m_pages->setTabVisible(i, false);
    } else {
        m_pages->setCurrentIndex(-1);
    }
}

void WindowPages::updateInfoPanel()
{
    // packageCurrent is optional; without it the panel is told that no package is current.
    m_info->showFor(m_pages->currentIndex(), packageCurrent && packageCurrent());
}
