#pragma once

#include "readers/libraries/Symbol.h"

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

// The list that owns every symbol a library reader makes; freeing or clearing it frees them all.
// It also remembers which symbol holds each function-type id, so that parameters find their function
// type without a backward scan over every symbol.
class SymbolStore
{
public:
    SymbolStore() = default;
    SymbolStore(const SymbolStore&) = delete;
    SymbolStore& operator=(const SymbolStore&) = delete;

    // A new symbol with its defaults, owned by this list.
    TSymbol* CreateSymbol();

    int count() const { return int(m_symbols.size()); }
    TSymbol* at(int index) const { return m_symbols.at(size_t(index)).get(); }
    void clear();

    // Sets symbol->TypeId; every writer of TypeId goes through here so that LastWithTypeId stays right.
    void AssignTypeId(TSymbol* symbol, int32_t id);
    // The symbol nearest the end of the list whose TypeId is id; null for none.
    TSymbol* LastWithTypeId(int32_t id) const;

private:
    std::vector<std::unique_ptr<TSymbol>> m_symbols;
    std::unordered_map<int32_t, size_t> m_lastPositionByTypeId;
};
