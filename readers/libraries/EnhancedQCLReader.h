#pragma once

#include "readers/libraries/EnhancedQCLFile.h"
#include "readers/libraries/LibraryReaderBase.h"

#include <unordered_map>
#include <vector>

// Turns one .eqcl file into symbols and lists the public variables and constants, typedefs and functions
// in the caller's output lists.
class TEnhancedQCLReader : public TLibraryReaderBase
{
public:
    static constexpr int32_t FileGeneration = 3;

    explicit TEnhancedQCLReader(SymbolStore* symbolOwner);

    // 0 when the file was loaded and read (whatever ErrorCount is); 1 when an output list is unset, the file
    // cannot be loaded, or its records are too inconsistent to read on (what was listed until then stays).
    int LoadFromFile(const QString& fileName, bool clearVarAddresses);
    // The same over a file's bytes already in memory.
    int LoadFromData(const QByteArray& data, bool clearVarAddresses);
    void Clear();
    int LoadQclFile(const QString& fileName, uint8_t mode);

    std::unordered_map<int32_t, TSymbol*> TypedefsById;
    TEnhancedQCLFile File;

private:
    using Record = eqcl::TSymbolQCLStruct;

    // Builds the symbols from the records of the loaded file; 0, or 1 when the records are too corrupt.
    int ReadLoadedFile(bool clearVarAddresses);
    Record& RecordAt(int64_t i);
    void ReadFileNames();
    void ReadExterns();
    void MainPass(bool clearVarAddresses);
    void CommonFields(TSymbol* s, const Record& r, bool withTypeDetails);

    TSymbol* ReadVariable(int64_t& i);
    TSymbol* ReadFunction(int64_t& i);
    TSymbol* ReadType(int64_t& i);
    void ReadDescriptor(int64_t& i, TSymbol* s);
    TSymbol* ReadAggregate(int64_t& i);
    void ReadFunctionParameters(int64_t& i, uint32_t count);
    void AddUsedGlobal(int64_t i);

    // First record of the kind with this id (Address for aggregates, Owner for typedefs), searched from
    // `from` to the end and then from the start; -1 for none.
    int64_t FindDefinition(uint8_t kind, int32_t id, int64_t from);

    // Positions of the aggregate and typedef definition records by id, so that looking one up does not
    // scan the whole file each time.
    std::unordered_map<int32_t, std::vector<int64_t>> m_aggregatePositions;
    std::unordered_map<int32_t, std::vector<int64_t>> m_typedefPositions;
};
