#include "readers/libraries/LibraryRecordCodes.h"
#include "readers/libraries/MyHashedStringList.h"
#include "readers/libraries/QclFile.h"
#include "readers/libraries/QclReader.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

// The classic compiled-library reader as the register search drives it, plus the file model's other
// load modes over the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        SymbolStore owner;
        TMyHashedStringList variables;
        SymbolStringList types;
        SymbolStringList functions;
        variables.SetHashing(true);
        TQclReader reader(&owner);
        reader.SetOutputLists(&variables, &types, &functions);
        reader.LoadFromData(bytes, size % 2 == 0);
        variables.indexOf(QStringLiteral("PORTA"));
    }
    for (uint8_t mode : { LoadMode::All, LoadMode::Debug, LoadMode::FileNames }) {
        TQCLFile file(TQclReader::FileGeneration);
        file.LoadFromData(bytes, mode);
    }
    return 0;
}
