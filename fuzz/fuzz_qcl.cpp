#include "readers/libraries/LibraryRecordCodes.h"
#include "readers/libraries/QclFile.h"
#include "readers/libraries/QclReader.h"
#include "tests/fixtures/NameScanCheck.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

// The classic compiled-library reader as the register search once drove it, against the public-name scan
// the search drives now (they must list the same names and fail alike), plus the file model's other load
// modes over the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    abortUnlessScanAgrees(bytes, PublicNameScan::Format::Classic);
    {
        FullReading clearing(PublicNameScan::Format::Classic);
        clearing.reader->LoadFromData(bytes, true);
    }
    for (uint8_t mode : { LoadMode::All, LoadMode::Debug, LoadMode::FileNames }) {
        TQCLFile file(TQclReader::FileGeneration);
        file.LoadFromData(bytes, mode);
    }
    return 0;
}
