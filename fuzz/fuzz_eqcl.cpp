#include "readers/libraries/EnhancedQCLReader.h"
#include "readers/libraries/MyHashedStringList.h"

#include <cstddef>
#include <cstdint>

// Loads arbitrary bytes as an .eqcl file the way the register search does, and looks a name up.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SymbolStore owner;
    TMyHashedStringList variables;
    variables.SetHashing(true);
    SymbolStringList types;
    SymbolStringList functions;
    TEnhancedQCLReader reader(&owner);
    reader.SetOutputLists(&variables, &types, &functions);
    reader.LoadFromData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), false);
    return variables.indexOf(QStringLiteral("PORTA")) >= -1 ? 0 : 1;
}
