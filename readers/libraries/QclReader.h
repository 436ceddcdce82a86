#pragma once

#include "readers/libraries/LibraryReaderBase.h"
#include "readers/libraries/QclFile.h"

// Turns one .qcl file into symbols and lists the public variables and constants, typedefs and functions
// in the caller's output lists.
class TQclReader : public LibraryRecordReader<TQCLFile>
{
public:
    // The function-record rules this reader follows are those of generation 5.
    static constexpr int32_t FileGeneration = 5;

    explicit TQclReader(SymbolStore* symbolOwner);

protected:
    void PrepareRecords() override;
    TSymbol* ReadVariable(int64_t& i) override;
    TSymbol* ReadFunction(int64_t& i) override;
    TSymbol* ReadType(int64_t& i) override;
    TSymbol* ReadBitField(int64_t i) override { return BitFieldFrom(RecordAt(i)); }
    bool ReadsBitDescriptors() const override;
    bool PadsStructs() const override { return false; }

private:
    void TypeDetails(TSymbol* s, const Record& r);
};
