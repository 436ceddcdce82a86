/*
 * Keeps the window's busy mode. SetBusy switches only from idle or to idle, and calls onCursor
 * only on those edges. A BusyScope returns to idle only if it was the scope that left idle.
 */
#include "app/BusyState.h"

void BusyState::SetBusy(quint8 mode)
{
    if (m_mode == bmIdle || mode == bmIdle) {
        const bool wasBusy = m_mode != bmIdle;
        m_mode = mode;
        if (!wasBusy && mode != bmIdle && onCursor)
            onCursor(true);
        else if (wasBusy && mode == bmIdle && onCursor)
            onCursor(false);
    }
    if (onChanged)
        onChanged();
}

BusyScope::BusyScope(BusyState& state, quint8 mode)
    : m_state(state)
    , m_owner(!state.isBusy() && mode != bmIdle)
{
    m_state.SetBusy(mode);
}

BusyScope::~BusyScope()
{
    if (m_owner)
        m_state.SetBusy(bmIdle);
    else if (m_state.onChanged)
        m_state.onChanged();
}
