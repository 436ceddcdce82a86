/*
 * Builds, once per process, a package of 200 generated files split among help, examples and two
 * libraries, saves it, and then times saving it again, loading it, and copying its saved file both
 * plainly and through QSaveFile. BenchPackage owns the temporary folder and the package, and
 * benchPackage() hands every benchmark the same instance, so the save made on construction is the
 * input of the load and of both copies. Every benchmark ends by reporting the process's peak
 * resident memory and the saved package's size times its iterations.
 */
#include "model/CompilerInfo.h"
#include "model/LibraryPackage.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <sys/resource.h>

// Saves and loads a package of 200 files, 64 MiB in all, beside a plain chunked copy of the
// package file on the same disk: the floor both should stay near. A save replaces the old file
// only once the new one is safely on disk, so it is also set beside a copy made the same way.
//   cmake -S . -B build -DPM_BUILD_BENCH=ON && cmake --build build && build/bin/bench_qpkg
namespace {

constexpr int FileCount = 200;
// Each file gets TotalBytes / FileCount = 67,108,864 / 200 = 335,544 bytes after integer division,
// so the package holds slightly under 64 MiB.
constexpr qint64 TotalBytes = 64LL * 1024 * 1024;

struct BenchPackage
{
    QTemporaryDir dir;
    std::unique_ptr<TLibraryPackage> package;
    QString savedFile;

    BenchPackage()
    {
        // The global temporary root is set inside dir before the package is created, so it lies in
        // the folder QTemporaryDir removes.
        TempRootFolder = dir.filePath(QStringLiteral("root")) + QLatin1Char('/');
        package = std::make_unique<TLibraryPackage>();
        package->SetName(QStringLiteral("Bench"));
        TLibrary* libraries[]
            = { package->AddLibrary(QStringLiteral("First")), package->AddLibrary(QStringLiteral("Second")) };
        QByteArray content(TotalBytes / FileCount, Qt::Uninitialized);
        // Every file gets this same pattern; byte i is the low byte of (i*31) ^ (i >> 9), e.g. i =
        // 512 gives 0x3E00 ^ 1 = 0x3E01, stored as 0x01.
        for (qsizetype i = 0; i < content.size(); ++i)
            content[i] = char((i * 31) ^ (i >> 9));
        // Files 0 to 9 are help, 10 to 19 examples, and 20 to 199 go to the libraries, even
        // indices to First and odd to Second, 90 each.
        for (int i = 0; i < FileCount; ++i) {
            QString relative;
            if (i < 10) {
                relative = QStringLiteral("Help\\help%1.pdf").arg(i);
                package->HelpFiles.append(QStringLiteral(".\\") + relative);
            } else if (i < 20) {
                relative = QStringLiteral("Examples\\Sub\\example%1.c").arg(i);
                package->ExampleFiles.append(QStringLiteral(".\\") + relative);
            } else {
                relative = QStringLiteral("Uses\\file%1.c").arg(i);
                libraries[i % 2]->Files.append(QStringLiteral(".\\") + relative);
            }
            // The package lists keep backslashed paths prefixed with .\, while the file on disk
            // uses slashes: Uses\file20.c becomes WorkFolder + Uses/file20.c.
            const QString native = package->WorkFolder + QString(relative).replace(QLatin1Char('\\'), QLatin1Char('/'));
            QDir().mkpath(QFileInfo(native).absolutePath());
            QFile file(native);
            if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
                abort();
        }
        savedFile = dir.filePath(QStringLiteral("bench.qpkg"));
        if (package->SaveToFile(savedFile) != 0)
            abort();
    }
};

BenchPackage& benchPackage()
{
    // Built on first use, shared by all four benchmarks and destroyed at exit, which removes dir
    // with everything in it.
    static BenchPackage instance;
    return instance;
}

void reportMemory(benchmark::State& state)
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is the process's peak so far, in kilobytes on Linux, hence / 1024 for MiB; it
    // includes whatever earlier benchmarks used.
    state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
    state.SetBytesProcessed(state.iterations() * QFileInfo(benchPackage().savedFile).size());
}

void BM_SaveQpkg(benchmark::State& state)
{
    BenchPackage& bench = benchPackage();
    // Saving to a separate target leaves savedFile, which the load and copies read, untouched.
    const QString target = bench.dir.filePath(QStringLiteral("saved.qpkg"));
    for (auto _ : state) {
        if (bench.package->SaveToFile(target) != 0)
            state.SkipWithError("save failed");
    }
    reportMemory(state);
}

void BM_LoadQpkg(benchmark::State& state)
{
    BenchPackage& bench = benchPackage();
    for (auto _ : state) {
        auto loaded = std::make_unique<TLibraryPackage>();
        if (loaded->LoadFromFile(bench.savedFile) != 0)
            state.SkipWithError("load failed");
        // Freeing the package is kept out of the timing.
        state.PauseTiming();
        loaded.reset(); // deletes the working folder
        state.ResumeTiming();
    }
    reportMemory(state);
}

template <typename Target> void copyPackageFile(benchmark::State& state, Target& out)
{
    // One 256 KiB buffer is allocated once and shared by both copy benchmarks.
    static QByteArray buffer(256 * 1024, Qt::Uninitialized);
    QFile in(benchPackage().savedFile);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        state.SkipWithError("cannot open");
    qint64 got = 0;
    // Copies in chunks until read returns 0 at the end or -1 on error.
    while ((got = in.read(buffer.data(), buffer.size())) > 0)
        out.write(buffer.constData(), got);
}

void BM_PlainCopy(benchmark::State& state)
{
    const QString target = benchPackage().dir.filePath(QStringLiteral("copy.qpkg"));
    for (auto _ : state) {
        QFile out(target);
        copyPackageFile(state, out);
        // Closing inside the loop puts each iteration's final flush within its own timing.
        out.close();
    }
    reportMemory(state);
}

void BM_SafeCopy(benchmark::State& state)
{
    const QString target = benchPackage().dir.filePath(QStringLiteral("safe-copy.qpkg"));
    for (auto _ : state) {
        // A fresh QSaveFile each iteration writes to a temporary file that commit moves over the
        // target, the same replacement a save makes.
        QSaveFile out(target);
        copyPackageFile(state, out);
        if (!out.commit())
            state.SkipWithError("cannot commit");
    }
    reportMemory(state);
}

} // namespace

// Real time is used because waits on the disk do not show in CPU time.
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SafeCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveQpkg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadQpkg)->Unit(benchmark::kMillisecond)->UseRealTime();
