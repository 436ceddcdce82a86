#pragma once

#include "model/StringObjectList.h"
#include "readers/libraries/Symbol.h"

#include <unordered_set>

using SymbolStringList = StringObjectList<TSymbol*>;

// Builds the code-completion texts of listed symbols: DisplayText (a C declaration with \color{},
// \column{} and \style{} markup), InsertText (the name) and, for functions, ParamText.
// One builder serves one BuildSymbolTexts call; LastCharVariable lives only that long.
class SymbolTextBuilder
{
public:
    void BuildSymbolTexts(
        const SymbolStringList* variables, const SymbolStringList* functions, const SymbolStringList* types);

    void BuildSymbolDisplayText(TSymbol* s);
    void BuildFunctionDisplayText(TSymbol* f);
    QString SymbolTypeText(TSymbol* s);
    static QString CTypeSpecifierText(const TSymbol* s);
    static QString BuildParamText(TSymbol* f);

    TSymbol* LastCharVariable = nullptr;

private:
    // Type graphs come from files and may nest deeply or loop; deeper than this gives "error".
    static constexpr int MaxDepth = 256;

    int m_depth = 0;
    // Member lists already built during this call: a struct used by many variables is built once, and a
    // struct that contains itself does not recurse without end.
    std::unordered_set<const SymbolList*> m_builtMembers;
};

// Builds the texts of every symbol in the three lists (types may be null).
void BuildSymbolTexts(
    const SymbolStringList* variables, const SymbolStringList* functions, const SymbolStringList* types);
