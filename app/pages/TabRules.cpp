/*
 * Works out tab visibility and the active page on a TabState copy, so the caller writes the result
 * to the page control only when it is accepted. The setter ignores any index out of range, -1
 * included.
 */
#include "app/pages/TabRules.h"

namespace {

void setVisible(TabState& s, int index, bool visible)
{
    if (index >= 0 && index < s.visible.size())
        s.visible[index] = visible;
}

} // namespace

// Refuses the start or log page while its View item is unchecked. current is the last visible
// content tab, -1 for none. The current content tab is hidden when another content page or none is
// wanted or no package is current. If only one View item is checked and a special page is asked
// for with no content tab, both special tabs are hidden. If neither is checked, every tab involved
// is hidden.
bool ArrangeTabsForPage(TabState& State, int Index, bool Start, bool Log, bool PackageCurrent)
{
    if ((Index == 0 && !Start) || (Index == 1 && !Log))
        return false;
    int current = -1;
    for (int i = int(State.visible.size()) - 1; i >= 2; --i) {
        if (State.visible[i]) {
            current = i;
            break;
        }
    }
    auto swapContentTab = [&] {
        if (current == Index)
            return;
        if (current != -1 && (Index >= 2 || Index == -1 || !PackageCurrent))
            setVisible(State, current, false);
        if (Index != -1)
            setVisible(State, Index, true);
    };
    if (Start && Log) {
        swapContentTab();
        setVisible(State, 0, true);
        setVisible(State, 1, true);
    } else if (Start || Log) {
        if ((Index == 0 || Index == 1) && current == -1) {
            setVisible(State, 0, false);
            setVisible(State, 1, false);
        } else {
            swapContentTab();
            if (Start)
                setVisible(State, 0, true);
            if (Log)
                setVisible(State, 1, true);
        }
    } else {
        setVisible(State, 0, false);
        setVisible(State, 1, false);
        setVisible(State, current, false);
        setVisible(State, Index, false);
    }
    State.active = Index;
    return true;
}
