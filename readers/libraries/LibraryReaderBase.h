#pragma once

#include "readers/libraries/ConstValueRecord.h"
#include "readers/libraries/SymbolStore.h"
#include "readers/libraries/SymbolTexts.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>
#include <unordered_map>

// What the enhanced and the classic library reader share: the caller's lists, the index lists that
// records refer into (all lookups checked), the error count, the limits that keep a hostile file from
// making the reader recurse, loop or allocate without bound, and the building of initial values.
class TLibraryReaderBase
{
public:
    explicit TLibraryReaderBase(SymbolStore* symbolOwner);
    virtual ~TLibraryReaderBase() = default;
    TLibraryReaderBase(const TLibraryReaderBase&) = delete;
    TLibraryReaderBase& operator=(const TLibraryReaderBase&) = delete;

    // The reader appends to these lists only through their virtual addObject; they stay the caller's.
    void SetOutputLists(SymbolStringList* variables, SymbolStringList* types, SymbolStringList* functions);

    // Why the last load gave 1; empty after a successful load.
    const QString& errorString() const { return m_errorString; }

    SymbolStore* SymbolOwner;
    SymbolStringList* Variables = nullptr;
    SymbolStringList* Types = nullptr;
    SymbolStringList* Functions = nullptr;
    // Public constants whose type is not scalar; their initial values are built after the main pass.
    SymbolStringList AggregateConstants;
    // Variables, constants and functions of the main pass in order; owner indexes point into it.
    SymbolList SymbolIndex;
    // One symbol per extern record; record index -1, -2, ... names entry 0, 1, ...
    SymbolList ExternSymbols;
    QStringList StringTableCopy;
    std::unordered_map<int32_t, TSymbol*> AggregatesById;
    int32_t ErrorCount = 0;
    QStringList SourceFiles;
    QStringList IncludeFiles;

protected:
    // Deepest nesting of type records the readers follow.
    static constexpr int MaxNesting = 256;

    class NestingGuard
    {
    public:
        explicit NestingGuard(TLibraryReaderBase& reader);
        ~NestingGuard() { --m_reader.m_nesting; }
        // False when nested too deeply; the error is counted and the caller gives up on this branch.
        bool ok() const { return m_ok; }

    private:
        TLibraryReaderBase& m_reader;
        bool m_ok;
    };

    void ClearState();
    // Symbol and work limits of one load, scaled to the numbers of records in the file.
    void StartBudget(uint64_t symbolRecords, uint64_t externRecords, uint64_t constValueRecords);
    [[noreturn]] void Fail(const char* what) const;
    int Failed(const QString& message);

    // A new symbol, owned by SymbolOwner; throws when the load has made more symbols than its file can justify.
    TSymbol* NewSymbol();
    void SpendWork(uint64_t amount = 1);
    void CountError() { ++ErrorCount; }

    const QString& SourceFile(int64_t index) const;
    TSymbol* SymbolAt(int64_t index) const;
    TSymbol* ExternAt(int64_t index) const;
    // index >= 0: SymbolIndex entry; negative: extern -1-index.
    TSymbol* SymbolOrExtern(int64_t index) const;
    TSymbol* FindFunctionTypeById(int32_t id) const;

    // Adds a file name record to SourceFiles or (once, ignoring case) to IncludeFiles.
    void AddSourceFile(const QString& name) { SourceFiles.append(name); }
    void AddIncludeFile(const QString& name);

    // Builds InitValues of every symbol in AggregateConstants from the constant-value records.
    // The enhanced format pads struct members to their alignment; the classic one does not.
    void BuildInitialValues(std::span<const ConstValueRecord> constValues, bool padStructs);

private:
    struct InitCursor
    {
        TSymbol* constant = nullptr;
        int64_t offset = 0;
        int64_t valueIndex = 0;
        int cursor = 1;
    };

    void BuildInitValue(TSymbol* node, InitCursor& c);
    void BuildLeaf(TSymbol* leaf, InitCursor& c);
    // Fills up to size bytes of the leaf (only the first eight are kept); returns a pointer element when one
    // was made.
    TSymbol* FillInitBytes(int64_t size, std::array<uint8_t, 8>& bytes, InitCursor& c);
    const ConstValueRecord& ConstValueAt(int64_t index) const;

    std::span<const ConstValueRecord> m_constValues;
    bool m_padStructs = false;
    int m_nesting = 0;
    uint64_t m_symbolsLeft = 0;
    uint64_t m_workLeft = 0;
    QSet<QString> m_includeKeys;
    QString m_errorString;
};
