#include "fixtures/EqclWriter.h"
#include "fixtures/QclWriter.h"
#include "readers/libraries/EnhancedQCLReader.h"
#include "readers/libraries/LibraryFileData.h"
#include "readers/libraries/MyHashedStringList.h"
#include "readers/libraries/QclReader.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

// The register search's per-device step for both compiled-library formats: the public variable names of
// one compiled device definition, timed over a compiler's worth of devices beside merely reading the
// same files' bytes, the floor no reader can go below.

namespace {

// 1,000 compiled device definitions of 1,500 registers with 3 bits each (6,000 public names a file),
// written once per run of the program, for each format.
constexpr int Devices = 1000;
constexpr int Registers = 1500;
constexpr int BitsPerRegister = 3;

using Generator = QByteArray (*)(int registers, int bitsPerRegister, uint32_t seed);

struct DefinitionFiles
{
    QTemporaryDir dir;
    QStringList paths;
    qint64 bytes = 0;

    DefinitionFiles(Generator generate, const QString& extension)
    {
        for (int d = 0; d < Devices; ++d) {
            const QString path = dir.filePath(QStringLiteral("P%1%2").arg(d).arg(extension));
            const QByteArray data = generate(Registers, BitsPerRegister, uint32_t(d));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
                qFatal("cannot write benchmark data");
            paths.append(path);
            bytes += data.size();
        }
    }
};

DefinitionFiles& eqclFiles()
{
    static DefinitionFiles instance(fixtures::enhanced::deviceDefinition, QStringLiteral(".eqcl"));
    return instance;
}

DefinitionFiles& qclFiles()
{
    static DefinitionFiles instance(fixtures::QclWriter::deviceDefinition, QStringLiteral(".qcl"));
    return instance;
}

// The floor: every file's bytes read into memory and nothing else.
void readFileBytes(benchmark::State& state, const DefinitionFiles& f)
{
    for (auto _ : state) {
        for (const QString& path : f.paths) {
            QByteArray data;
            QString error;
            ReadLibraryFileData(path, data, error);
            benchmark::DoNotOptimize(data.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}

// What the register search does per device: a fresh owner, hashed list and reader, one load.
template <typename Reader> void readPublicVariableNames(benchmark::State& state, const DefinitionFiles& f)
{
    int64_t names = 0;
    for (auto _ : state) {
        for (const QString& path : f.paths) {
            SymbolStore owner;
            TMyHashedStringList variables;
            variables.SetHashing(true);
            SymbolStringList types;
            SymbolStringList functions;
            Reader reader(&owner);
            reader.SetOutputLists(&variables, &types, &functions);
            if (reader.LoadFromFile(path, false) != 0)
                state.SkipWithError("load failed");
            names += variables.count();
        }
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
    state.counters["names/file"] = benchmark::Counter(double(names) / double(state.iterations() * Devices));
}

void BM_ReadFileBytes(benchmark::State& state)
{
    readFileBytes(state, eqclFiles());
}

void BM_ReadPublicVariableNames(benchmark::State& state)
{
    readPublicVariableNames<TEnhancedQCLReader>(state, eqclFiles());
}

void BM_ReadFileBytesQcl(benchmark::State& state)
{
    readFileBytes(state, qclFiles());
}

void BM_ReadPublicVariableNamesQcl(benchmark::State& state)
{
    readPublicVariableNames<TQclReader>(state, qclFiles());
}

} // namespace

BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadPublicVariableNames)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadFileBytesQcl)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadPublicVariableNamesQcl)->Unit(benchmark::kMillisecond)->Iterations(3);
