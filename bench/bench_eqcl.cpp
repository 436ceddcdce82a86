#include "fixtures/EqclWriter.h"
#include "fixtures/IrregularDefinition.h"
#include "fixtures/QclWriter.h"
#include "readers/libraries/EnhancedQCLReader.h"
#include "readers/libraries/LibraryFileData.h"
#include "readers/libraries/MyHashedStringList.h"
#include "readers/libraries/PublicNameScan.h"
#include "readers/libraries/QclReader.h"

#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <memory>
#include <tuple>

// The register search's per-device step for both compiled-library formats, each timed in the same
// iteration as the floor no reader can go below: merely reading the same files' bytes. The counters give
// both times per run over all files and their ratio ("ratio"); the repetitions' median is the figure.
//
// Sets, each as .eqcl and as .qcl, of 1,000 compiled device definitions of 1,500 registers and of 250 of
// 6,000: "regular", every register with three bits of like names, so that record lengths repeat; "irregular",
// shaped like real definitions (none to sixteen bits a register, names of 3 to 24 characters, private
// registers, bits structures, constants, arrays, functions, in blocks of varying order); "irregular_agg",
// the same with one public constant array each. The search's own scan, and the full readers it used before,
// for comparison. Each set's files are written when its first benchmark starts and removed when the next
// set's are written, so the floor sees fresh files.

namespace {

using Format = PublicNameScan::Format;
enum class Shape { Regular, Irregular, IrregularWithAggregate };
constexpr int BitsPerRegister = 3;

QByteArray definition(Format format, Shape shape, int registers, uint32_t seed)
{
    const bool enhanced = format == Format::Enhanced;
    switch (shape) {
    case Shape::Regular:
        return enhanced ? fixtures::enhanced::deviceDefinition(registers, BitsPerRegister, seed)
                        : fixtures::QclWriter::deviceDefinition(registers, BitsPerRegister, seed);
    case Shape::Irregular:
    case Shape::IrregularWithAggregate: {
        const bool aggregate = shape == Shape::IrregularWithAggregate;
        return enhanced ? fixtures::irregularEqclDefinition(registers, seed, aggregate)
                        : fixtures::irregularQclDefinition(registers, seed, aggregate);
    }
    }
    return {};
}

struct DefinitionFiles
{
    QTemporaryDir dir;
    QStringList paths;
    qint64 bytes = 0;
    // What a user might type: a name every file declares (near its end), one that some declare near their
    // start, and one that none declares, so that no file is done before its last record.
    QStringList searched;

    DefinitionFiles(Format format, Shape shape, int devices, int registers)
    {
        const QString extension = format == Format::Enhanced ? QStringLiteral(".eqcl") : QStringLiteral(".qcl");
        for (int d = 0; d < devices; ++d) {
            const QString path = dir.filePath(QStringLiteral("P%1%2").arg(d).arg(extension));
            const QByteArray data = definition(format, shape, registers, uint32_t(d));
            if (!fixtures::saveBytes(path, data))
                qFatal("cannot write benchmark data");
            paths.append(path);
            bytes += data.size();
        }
        const QString early = shape == Shape::Regular ? QStringLiteral("reg0_0") : QStringLiteral("porta");
        searched = { QStringLiteral("DEVICE_ID"), early, QStringLiteral("NO_SUCH_REGISTER") };
    }
};

DefinitionFiles& files(Format format, Shape shape, int devices, int registers)
{
    static std::tuple<Format, Shape, int, int> key;
    static std::unique_ptr<DefinitionFiles> made;
    if (!made || key != std::tuple { format, shape, devices, registers }) {
        made.reset();
        made = std::make_unique<DefinitionFiles>(format, shape, devices, registers);
        key = { format, shape, devices, registers };
    }
    return *made;
}

// The floor: every file's bytes read into memory as the readers read them, and nothing else.
void readBytes(const DefinitionFiles& f)
{
    for (const QString& path : f.paths) {
        QByteArray data;
        QString error;
        ReadLibraryFileData(path, data, error);
        benchmark::DoNotOptimize(data.data());
    }
}

double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times the floor and the work over the same files in every iteration, alternating which goes first.
void againstTheFloor(benchmark::State& state, const DefinitionFiles& f, const std::function<void()>& work)
{
    double floor = 0;
    double measured = 0;
    bool floorFirst = true;
    for (auto _ : state) {
        if (floorFirst) {
            floor += secondsOf([&] { readBytes(f); });
            measured += secondsOf(work);
        } else {
            measured += secondsOf(work);
            floor += secondsOf([&] { readBytes(f); });
        }
        floorFirst = !floorFirst;
    }
    const auto runs = double(state.iterations());
    state.counters["floor_ms"] = floor / runs * 1000;
    state.counters["ms"] = measured / runs * 1000;
    state.counters["ratio"] = measured / floor;
    state.SetBytesProcessed(state.iterations() * f.bytes);
}

// What the register search does per device: one scan and one query for the whole run.
void BM_SearchScan(benchmark::State& state, Format format, Shape shape, int devices, int registers)
{
    const DefinitionFiles& f = files(format, shape, devices, registers);
    PublicNameScan scan;
    NameQuery query(f.searched);
    int64_t found = 0;
    againstTheFloor(state, f, [&] {
        for (const QString& path : f.paths) {
            if (scan.ScanFile(format, path, query) != 0)
                qFatal("scan failed: %s", qPrintable(scan.errorString()));
            found += query.FoundCount();
        }
    });
    benchmark::DoNotOptimize(found);
}

// What the search did before: a fresh owner, hashed list and full reader per device.
template <typename Reader>
void fullReader(benchmark::State& state, Format format, Shape shape, int devices, int registers)
{
    const DefinitionFiles& f = files(format, shape, devices, registers);
    int64_t found = 0;
    againstTheFloor(state, f, [&] {
        for (const QString& path : f.paths) {
            SymbolStore owner;
            TMyHashedStringList variables;
            variables.SetHashing(true);
            SymbolStringList types;
            SymbolStringList functions;
            Reader reader(&owner);
            reader.SetOutputLists(&variables, &types, &functions);
            if (reader.LoadFromFile(path, false) != 0)
                qFatal("load failed");
            for (const QString& name : f.searched)
                found += variables.indexOf(name) >= 0 ? 1 : 0;
        }
    });
    benchmark::DoNotOptimize(found);
}

void BM_FullReader(benchmark::State& state, Format format, Shape shape, int devices, int registers)
{
    if (format == Format::Enhanced)
        fullReader<TEnhancedQCLReader>(state, format, shape, devices, registers);
    else
        fullReader<TQclReader>(state, format, shape, devices, registers);
}

// Each figure is the median of five runs of four passes over the files; the full readers take one pass.
void Runs(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(5)->ReportAggregatesOnly(true);
}

void OneRun(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
}

} // namespace

// Grouped by set, so that each set's files are written once.
BENCHMARK_CAPTURE(BM_SearchScan, eqcl_1000x1500, Format::Enhanced, Shape::Regular, 1000, 1500)->Apply(Runs);
BENCHMARK_CAPTURE(BM_FullReader, eqcl_1000x1500, Format::Enhanced, Shape::Regular, 1000, 1500)->Apply(OneRun);
BENCHMARK_CAPTURE(BM_SearchScan, qcl_1000x1500, Format::Classic, Shape::Regular, 1000, 1500)->Apply(Runs);
BENCHMARK_CAPTURE(BM_FullReader, qcl_1000x1500, Format::Classic, Shape::Regular, 1000, 1500)->Apply(OneRun);
BENCHMARK_CAPTURE(BM_SearchScan, eqcl_250x6000, Format::Enhanced, Shape::Regular, 250, 6000)->Apply(Runs);
BENCHMARK_CAPTURE(BM_SearchScan, qcl_250x6000, Format::Classic, Shape::Regular, 250, 6000)->Apply(Runs);
BENCHMARK_CAPTURE(BM_SearchScan, eqcl_irregular_1000x1500, Format::Enhanced, Shape::Irregular, 1000, 1500)->Apply(Runs);
BENCHMARK_CAPTURE(BM_SearchScan, qcl_irregular_1000x1500, Format::Classic, Shape::Irregular, 1000, 1500)->Apply(Runs);
BENCHMARK_CAPTURE(BM_SearchScan, eqcl_irregular_250x6000, Format::Enhanced, Shape::Irregular, 250, 6000)->Apply(Runs);
BENCHMARK_CAPTURE(BM_SearchScan, qcl_irregular_250x6000, Format::Classic, Shape::Irregular, 250, 6000)->Apply(Runs);
BENCHMARK_CAPTURE(
    BM_SearchScan, eqcl_irregular_agg_1000x1500, Format::Enhanced, Shape::IrregularWithAggregate, 1000, 1500)
    ->Apply(Runs);
BENCHMARK_CAPTURE(
    BM_SearchScan, qcl_irregular_agg_1000x1500, Format::Classic, Shape::IrregularWithAggregate, 1000, 1500)
    ->Apply(Runs);
BENCHMARK_CAPTURE(
    BM_SearchScan, eqcl_irregular_agg_250x6000, Format::Enhanced, Shape::IrregularWithAggregate, 250, 6000)
    ->Apply(Runs);
BENCHMARK_CAPTURE(BM_SearchScan, qcl_irregular_agg_250x6000, Format::Classic, Shape::IrregularWithAggregate, 250, 6000)
    ->Apply(Runs);
