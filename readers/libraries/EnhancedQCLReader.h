/*
 * Declares the reader for the enhanced compiled-library format. Each override answers one step of
 * the shared record pass for this format. TypedefsById holds typedef symbols by id for a single
 * load and is emptied by ClearFormatState.
 */
#pragma once

#include "readers/libraries/EnhancedQCLFile.h"
#include "readers/libraries/LibraryReaderBase.h"

#include <unordered_map>

// Turns one .eqcl file into symbols and lists the public variables and constants, typedefs and functions
// in the caller's output lists.
class TEnhancedQCLReader : public LibraryRecordReader<TEnhancedQCLFile>
{
public:
    static constexpr int32_t FileGeneration = 3;

    explicit TEnhancedQCLReader(SymbolStore* symbolOwner);

    std::unordered_map<int32_t, TSymbol*> TypedefsById;

protected:
    void ClearFormatState() override { TypedefsById.clear(); }
    void PrepareRecords() override;
    TSymbol* ReadVariable(int64_t& i) override;
    TSymbol* ReadFunction(int64_t& i) override;
    TSymbol* ReadType(int64_t& i) override;
    TSymbol* ReadBitField(int64_t i) override;
    void ReadOtherRecord(uint8_t kind, int64_t i) override;
    bool ReadOwnDescriptor(int64_t& i, TSymbol* s, const RecordLinks& d) override;
    // When a load asks for variable addresses to be cleared, variables in every memory space
    // except 1 and 6 get address -1.
    bool ClearsAddressInSpace(uint8_t space) const override { return space != 1 && space != 6; }
    bool PadsStructs() const override { return true; }

private:
    void CommonFields(TSymbol* s, const Record& r);
    void TypeDetails(TSymbol* s, const Record& r);
    void AddUsedGlobal(int64_t i);
};
