#include "tests/fixtures/NameScanCheck.h"

#include <cstddef>
#include <cstdint>

// Arbitrary bytes as an .eqcl file: the full reader against the public-name scan the register search
// drives (they must list the same names and fail alike), and the reader clearing variable addresses.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    abortUnlessScanAgrees(bytes, PublicNameScan::Format::Enhanced);
    FullReading clearing(PublicNameScan::Format::Enhanced);
    clearing.reader->LoadFromData(bytes, true);
    return 0;
}
