/*
 * Owns the symbols a reader creates and maps each type id to the position of the latest symbol
 * given it, which AssignTypeId updates and LastWithTypeId rechecks.
 */
#include "readers/libraries/SymbolStore.h"

TSymbol* SymbolStore::CreateSymbol()
{
    m_symbols.push_back(std::make_unique<TSymbol>());
    return m_symbols.back().get();
}

void SymbolStore::clear()
{
    m_lastPositionByTypeId.clear();
    m_symbols.clear();
}

void SymbolStore::AssignTypeId(TSymbol* symbol, int32_t id)
{
    symbol->TypeId = id;
    // The symbol is nearly always the one just made, so the scan ends at once.
    size_t pos = m_symbols.size();
    // A symbol not owned here gets its TypeId but no map entry.
    while (pos > 0 && m_symbols[pos - 1].get() != symbol)
        --pos;
    if (pos == 0)
        return;
    --pos;
    // An older position is replaced, as is one whose symbol has since taken another id.
    auto it = m_lastPositionByTypeId.find(id);
    if (it == m_lastPositionByTypeId.end())
        m_lastPositionByTypeId.emplace(id, pos);
    else if (it->second < pos || m_symbols[it->second]->TypeId != id)
        it->second = pos;
}

TSymbol* SymbolStore::LastWithTypeId(int32_t id) const
{
    auto it = m_lastPositionByTypeId.find(id);
    if (it == m_lastPositionByTypeId.end())
        return nullptr;
    TSymbol* s = m_symbols[it->second].get();
    return s->TypeId == id ? s : nullptr;
}
