/*
 * Builds a fake compiler installation holding 2,000 generated device definitions and times
 * selecting the devices whose definitions list the library Wanted, beside a loop that merely reads
 * the same files. installation() makes the set once for both benchmarks. Each timed pass rebuilds
 * a package outside the timing, runs ApplyLibraryFilter, and checks that exactly half the devices
 * ended up in the package's one library.
 */
#include "app/devices/DeviceSearchWalk.h"
#include "fixtures/FakeCompilerInstallation.h"
#include "fixtures/NoProgress.h"
#include "fixtures/QlkWriter.h"
#include "model/LibraryPackage.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using fixtures::NoProgress;

// The by-library search reads every candidate's device definition. These benchmarks time selecting
// every device that has one library over a compiler's worth of generated definitions, beside merely
// reading the same files' bytes.

namespace {

// Half of these, 1,000, carry the wanted library, which is the count the selection check expects.
constexpr int Devices = 2000;

struct Installation
{
    QTemporaryDir dir;
    FakeCompilerInstallation install { dir.filePath(QStringLiteral("compiler")) };
    QStringList devices;
    QStringList files;

    Installation()
    {
        for (int d = 0; d < Devices; ++d) {
            // Names are zero-padded to four digits, so d = 7 gives P18F0007.
            const QString device = QStringLiteral("P18F%1").arg(d, 4, 10, QLatin1Char('0'));
            QString body = QlkWriter::element(QStringLiteral("MCU_NAME"), device);
            // Forty RAM ranges of 0x100 bytes each, e.g. r = 1 gives 0x100 to 0x1FF, to give each
            // definition some bulk before its libraries.
            for (int r = 0; r < 40; ++r)
                body += QlkWriter::range(QStringLiteral("RAM"), r * 0x100, r * 0x100 + 0xFF);
            body += QStringLiteral("<LIBRARIES>");
            // Only the first of each even device's 30 libraries is Wanted, so the searched name
            // appears once in d = 0, 2, ..., 1998.
            for (int l = 0; l < 30; ++l) {
                // Every other device has the library the search looks for.
                const QString alias = l == 0 && d % 2 == 0 ? QStringLiteral("Wanted") : QStringLiteral("Lib%1").arg(l);
                body += QlkWriter::library(QStringLiteral("REGULAR"), alias + QStringLiteral(".qcl"), alias);
            }
            body += QStringLiteral("</LIBRARIES>");
            // write returns the path, kept for the byte-reading floor.
            files.append(QlkWriter::write(install.defsFolder(), device + QStringLiteral(".qlk"), body));
            devices.append(device);
        }
    }
};

const Installation& installation()
{
    static const Installation i;
    return i;
}

void BM_ReadDefinitionBytes(benchmark::State& state)
{
    const Installation& i = installation();
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const QString& path : i.files) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                state.SkipWithError("cannot read a definition");
            const QByteArray data = file.readAll();
            bytes += data.size();
            benchmark::DoNotOptimize(data.constData());
        }
    }
    state.SetBytesProcessed(bytes);
}

void BM_SelectDevicesHavingOneLibrary(benchmark::State& state)
{
    const Installation& i = installation();
    NoProgress progress;
    for (auto _ : state) {
        // Building the package, its compiler folder, its 2,000 devices and its one library is kept
        // out of the timing.
        state.PauseTiming();
        TLibraryPackage package;
        package.Compiler.InstallFolder = i.install.installFolder();
        for (const QString& device : i.devices)
            package.Compiler.Devices.add(device);
        package.AddLibrary(QStringLiteral("Lib"));
        package.CurrentLibrary = 0;
        state.ResumeTiming();
        ApplyLibraryFilter(&package, true, progress, { QStringLiteral("Wanted") }, SearchChoice { true, true });
        // The selection lands in the first library's device list, which must hold Devices / 2 =
        // 1,000 entries.
        if (package.Libraries.front()->Devices.count() != Devices / 2)
            state.SkipWithError("wrong selection");
    }
}

} // namespace

// The floor is registered first, so it runs before the selection.
BENCHMARK(BM_ReadDefinitionBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectDevicesHavingOneLibrary)->Unit(benchmark::kMillisecond);
