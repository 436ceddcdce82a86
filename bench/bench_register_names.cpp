/*
 * Writes 1,000 compiled device definitions of 1,500 three-bit registers each into a temporary
 * folder, then times reading their bytes against loading each one with the classic reader and
 * looking seven typed names up in its variables. files() builds the set on first use and both
 * benchmarks share it; since it is called before each timing loop starts, writing the files is
 * never timed.
 */
#include "fixtures/QclWriter.h"
#include "readers/libraries/LibraryFileData.h"
#include "readers/libraries/MyHashedStringList.h"
#include "readers/libraries/QclReader.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// The register search reads one compiled device definition per candidate device and looks the typed
// register names up in its public variables. These benchmarks time that over a whole compiler's worth
// of devices beside merely reading the same files' bytes, the floor no reader can go below.

namespace {

using fixtures::QclWriter;

constexpr int Devices = 1000;
constexpr int Registers = 1500;
constexpr int BitsPerRegister = 3;

const QStringList& typedNames()
{
    // Seven names are looked up in every file, so each pass makes 7,000 lookups.
    static const QStringList names { "REG0_1", "reg17_2", "REG1499_3", "REG300_4_B2", "NOSUCHREG", "REG42_5",
        "REG43_6" };
    return names;
}

struct DeviceFiles
{
    QTemporaryDir dir;
    QStringList qcl;

    // Device d passes d as the seed, so the files differ from one another.
    DeviceFiles()
    {
        for (int d = 0; d < Devices; ++d) {
            qcl.append(dir.filePath(QStringLiteral("P%1.qcl").arg(d)));
            QFile file(qcl.back());
            if (!file.open(QIODevice::WriteOnly)
                || file.write(QclWriter::deviceDefinition(Registers, BitsPerRegister, std::uint32_t(d))) < 0)
                qFatal("cannot write the benchmark's device files");
        }
    }
};

const DeviceFiles& files()
{
    static const DeviceFiles f;
    return f;
}

void readBytes(benchmark::State& state, const QStringList& paths)
{
    // Bytes add up over every iteration, the total SetBytesProcessed expects.
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const QString& path : paths) {
            QByteArray data;
            QString error;
            ReadLibraryFileData(path, data, error);
            benchmark::DoNotOptimize(data.constData());
            bytes += data.size();
        }
    }
    state.SetBytesProcessed(bytes);
}

template <typename Reader> void registerNames(benchmark::State& state, const QStringList& paths)
{
    int64_t found = 0;
    for (auto _ : state) {
        for (const QString& path : paths) {
            // A fresh owner, lists and reader per file, as the search uses per device; hashing is
            // switched on before loading so that indexOf uses the hash.
            TSymbolOwner owner;
            TMyHashedStringList variables;
            TSymbolStringList types;
            TSymbolStringList functions;
            variables.SetHashing(true);
            Reader reader(&owner);
            reader.SetOutputLists(&variables, &types, &functions);
            reader.LoadFromFile(path, false);
            for (const QString& name : typedNames())
                found += variables.indexOf(name) >= 0;
        }
    }
    benchmark::DoNotOptimize(found);
}

void BM_ReadBytesQcl(benchmark::State& state)
{
    readBytes(state, files().qcl);
}
BENCHMARK(BM_ReadBytesQcl)->Unit(benchmark::kMillisecond);

void BM_RegisterNamesQcl(benchmark::State& state)
{
    registerNames<TQclReader>(state, files().qcl);
}
BENCHMARK(BM_RegisterNamesQcl)->Unit(benchmark::kMillisecond);

} // namespace
