#pragma once

#include "readers/libraries/LibraryReaderBase.h"
#include "readers/libraries/QclFile.h"

#include <unordered_map>
#include <vector>

// Turns one .qcl file into symbols and lists the public variables and constants, typedefs and functions
// in the caller's output lists.
class TQclReader : public TLibraryReaderBase
{
public:
    // The function-record rules this reader follows are those of generation 5.
    static constexpr int32_t FileGeneration = 5;

    explicit TQclReader(SymbolStore* symbolOwner);

    // 0 when the file was loaded and read (whatever ErrorCount is); 1 when an output list is unset, the file
    // cannot be loaded, or its records are too inconsistent to read on (what was listed until then stays).
    int LoadFromFile(const QString& fileName, bool clearVarAddresses);
    // The same over file contents already in memory (the fuzz target and benchmarks use it).
    int LoadFromData(const QByteArray& data, bool clearVarAddresses);
    void Clear();
    int LoadQclFile(const QString& fileName, uint8_t mode);

    TQCLFile File;

private:
    using Record = qcl::TSymbolQCLStruct;

    int ReadLoadedFile(bool clearVarAddresses);
    Record& RecordAt(int64_t i);
    void ReadFileNames();
    void ReadExterns();
    void MainPass(bool clearVarAddresses);
    void CommonFields(TSymbol* s, const Record& r);
    void TypeDetails(TSymbol* s, const Record& r);

    TSymbol* ReadVariable(int64_t& i);
    TSymbol* ReadFunction(int64_t& i);
    TSymbol* ReadType(int64_t& i);
    void ReadDescriptor(int64_t& i, TSymbol* s);
    TSymbol* ReadAggregate(int64_t& i);
    void ReadFunctionParameters(int64_t& i, uint32_t count);

    // First kind 2 record with this id, searched from `from` to the end and then from the start; -1 for none.
    int64_t FindAggregateDefinition(int32_t id, int64_t from);

    // Positions of the aggregate definition records by id, so that a lookup does not scan the whole file.
    std::unordered_map<int32_t, std::vector<int64_t>> m_aggregatePositions;
};
