#include "fixtures/EqclWriter.h"
#include "readers/libraries/EnhancedQCLReader.h"
#include "readers/libraries/LibraryFileData.h"
#include "readers/libraries/MyHashedStringList.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// 1,000 compiled device definitions of 1,500 registers with 3 bits each (6,000 public names a file),
// written once per run of the program.
constexpr int Devices = 1000;
constexpr int Registers = 1500;
constexpr int BitsPerRegister = 3;

struct DefinitionFiles
{
    QTemporaryDir dir;
    QStringList paths;
    qint64 bytes = 0;

    DefinitionFiles()
    {
        for (int d = 0; d < Devices; ++d) {
            const QString path = dir.filePath(QStringLiteral("P%1.eqcl").arg(d));
            const QByteArray data = fixtures::enhanced::deviceDefinition(Registers, BitsPerRegister, uint32_t(d));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
                qFatal("cannot write benchmark data");
            paths.append(path);
            bytes += data.size();
        }
    }
};

DefinitionFiles& files()
{
    static DefinitionFiles instance;
    return instance;
}

// The floor: every file's bytes read into memory and nothing else.
void BM_ReadFileBytes(benchmark::State& state)
{
    const DefinitionFiles& f = files();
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
void BM_ReadPublicVariableNames(benchmark::State& state)
{
    const DefinitionFiles& f = files();
    int64_t names = 0;
    for (auto _ : state) {
        for (const QString& path : f.paths) {
            TSymbolOwner owner;
            TMyHashedStringList variables;
            variables.SetHashing(true);
            TSymbolStringList types;
            TSymbolStringList functions;
            TEnhancedQCLReader reader(&owner);
            reader.SetOutputLists(&variables, &types, &functions);
            if (reader.LoadFromFile(path, false) != 0)
                state.SkipWithError("load failed");
            names += variables.count();
        }
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
    state.counters["names/file"] = benchmark::Counter(double(names) / double(state.iterations() * Devices));
}

} // namespace

BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadPublicVariableNames)->Unit(benchmark::kMillisecond)->Iterations(3);
