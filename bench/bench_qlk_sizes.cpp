// The sizes of 2,000 generated device definition files of the 8051, AVR and dsPIC families, as the
// search by memory reads them, against the floor of reading their bytes; BM_SizesOverReadingBytes
// reports the ratio of the two (goal: at most 2.5). Run with
//   build-rel/bin/bench_qlk_sizes --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// on an optimised build (-DCMAKE_BUILD_TYPE=Release -DPM_BUILD_BENCH=ON).
#include "RatioToFloor.h"
#include "fixtures/QlkWriter.h"
#include "model/XmlDocument.h"
#include "readers/devices/DeviceSizes.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

// One generated definition: the architecture and name are what the size readers take with the
// path, and the architecture holds a DeviceArchitecture value.
struct DeviceFile
{
    int architecture;
    QString name;
    QString path;
};

using W = QlkWriter;

// Builds 20 to 119 vector entries, since bounded(100) yields 0 to 99; entry i sits at i*step, so a
// step of 8 gives 0, 8, 16 and so on, and nameTag is passed through to name the element that
// carries each vector's name.
QString vectors(QRandomGenerator& rng, const QString& nameTag, int step)
{
    QString ivt;
    const int count = 20 + int(rng.bounded(100));
    for (int i = 0; i < count; ++i)
        ivt += W::vector(QString::number(i * step), QStringLiteral("VECTOR_%1").arg(i), "ADDRESS", nameTag);
    return ivt;
}

// Two system libraries always come first, then 10 to 69 regular modules, all wrapped in one
// LIBRARIES element.
QString libraries(QRandomGenerator& rng)
{
    QString libs = W::library("SYSTEM", "__Lib_System", "System") + W::library("SYSTEM", "__Lib_Math", "Math");
    const int count = 10 + int(rng.bounded(60));
    for (int i = 0; i < count; ++i)
        libs += W::library("REGULAR", QStringLiteral("__Lib_Module%1").arg(i), QStringLiteral("Module_%1").arg(i));
    return "<LIBRARIES>" + libs + "</LIBRARIES>";
}

// A realistic mix: a third each of 8051, AVR and dsPIC devices with their usual memory sizes, vector
// tables and library lists.
const std::vector<DeviceFile>& deviceFiles()
{
    // Both statics outlive the call, so the first call writes all files and every later call
    // returns the same list at once; the folder is removed only at exit.
    static QTemporaryDir folder;
    static std::vector<DeviceFile> files;
    if (!files.empty())
        return files;
    // A fixed seed gives every run the same sizes, vector counts and library counts, so timings
    // from different runs compare.
    QRandomGenerator rng(2024);
    for (int i = 0; i < 2000; ++i) {
        DeviceFile f;
        QString body;
        // Cycling on i % 3 splits the 2,000 files into 667 8051, 667 AVR and 666 dsPIC
        // definitions.
        switch (i % 3) {
        case 0: {
            f.architecture = DeviceArchitecture::I8051;
            f.name = QStringLiteral("C8051F%1").arg(i);
            // XDATA is 256 shifted by 0 to 7, so 256 to 32,768 bytes, and its range ends at xdata
            // - 1 to cover exactly that many; ROM likewise is 4,096 to 65,536 bytes.
            const qint64 xdata = qint64(256) << rng.bounded(8);
            body = W::range("ROM", 0, (qint64(4096) << rng.bounded(5)) - 1) + W::range("DATA", 0, 0x7F)
                + W::range("DATA", 0x80, 0xFF) + W::range("SFR", 0x80, 0xFF) + W::range("BDATA", 0x20, 0x2F)
                + W::range("RX", 0, 0x1F) + "<IVT>" + vectors(rng, "DESC", 8) + "</IVT>" + libraries(rng)
                + W::range("EEPROM", 0, 0x3FF) + W::range("IDATA", 0x80, 0xFF) + W::range("XDATA", 0, xdata - 1);
            break;
        }
        case 1: {
            f.architecture = DeviceArchitecture::Avr;
            f.name = QStringLiteral("ATMEGA%1").arg(i);
            // RAM is 512 to 16,384 bytes starting at 0x100, so 512 bytes end at 0x2FF; ROM is
            // 2,048 shifted by 0 to 6, and EEPROM 256 shifted by 0 to 3.
            const qint64 ram = qint64(512) << rng.bounded(6);
            body = W::element("DEVICE_NAME", f.name) + W::range("ROM", 0, (qint64(2048) << rng.bounded(7)) - 1)
                + W::range("RAM", 0x100, 0x100 + ram - 1) + W::range("IO", 0x20, 0x5F) + W::range("EIO", 0x60, 0xFF)
                + W::range("RX", 0, 0x1F) + "<IVT>" + vectors(rng, "DESC", 2) + "</IVT>"
                + "<INTERNAL><A> 2 3</A><B> 2 3</B><C/><D> 2 3 4 5 6</D><E> 2</E></INTERNAL>" + libraries(rng)
                + W::range("EEPROM", 0, (qint64(256) << rng.bounded(4)) - 1);
            break;
        }
        default: {
            f.architecture = DeviceArchitecture::DsPic;
            static const char* prefixes[] = { "P24FJ", "P30F", "P33FJ", "P33EP" };
            // For example i = 5 with the prefix P30F gives P30F5GP706; the index keeps every name,
            // and so every file name, unique.
            f.name = QStringLiteral("%1%2GP706").arg(QLatin1String(prefixes[rng.bounded(4)])).arg(i);
            // XRAM is 2,048 to 16,384 bytes from 0x800, YRAM starts right where XRAM ends, and DMA
            // is placed relative to the XRAM size, so all three shift together; one BADRAM range
            // sits inside the ICD element and another outside it.
            const qint64 xram = qint64(2048) << rng.bounded(4);
            body = W::range("ROM", 0, (qint64(0x4000) << rng.bounded(5)) - 1)
                + W::range("XRAM", 0x800, 0x800 + xram - 1) + W::range("YRAM", 0x800 + xram, 0x800 + xram + 0x7FF)
                + W::range("DMA", 0x1000 + xram, 0x1000 + xram + 0x7FF) + W::range("RX", 0, 0x1F)
                + W::range("SFR", 0x20, 0x7FF) + "<IVT>" + vectors(rng, "NAME", 2) + "</IVT>"
                + W::element("FCY", "40000000") + libraries(rng) + "<ICD><HWBRKPNO>2</HWBRKPNO>"
                + "<START_ADDR>0x7E00</START_ADDR>" + W::range("BADRAM", 0x800, 0x84F) + "</ICD>"
                + W::range("BADRAM", 0x900, 0xA2B) + W::range("EEPROM", 0x7FFC00, 0x7FFFFF);
            break;
        }
        }
        // The device name doubles as the file name, and write returns the path the readers are
        // given.
        f.path = W::write(folder.path(), f.name + ".qlk", body);
        files.push_back(f);
    }
    return files;
}

// The floor: returns the total bytes read so that BM_ReadDeviceFileBytes can report throughput,
// and each QFile closes as it leaves the loop body.
qint64 readBytes(const std::vector<DeviceFile>& files)
{
    qint64 bytes = 0;
    for (const DeviceFile& f : files) {
        QFile file(f.path);
        file.open(QIODevice::ReadOnly);
        const QByteArray data = file.readAll();
        bytes += data.size();
        benchmark::DoNotOptimize(data.constData());
    }
    return bytes;
}

// One reader for all the files, as one search uses.
void readSizes(const std::vector<DeviceFile>& files)
{
    DeviceSizeReader reader;
    for (const DeviceFile& f : files) {
        // DoNotOptimize keeps the optional result alive so the read cannot be dropped as unused.
        const std::optional<DeviceSizes> sizes = reader.Read(f.architecture, f.name, f.path);
        benchmark::DoNotOptimize(sizes);
    }
}

void BM_ReadDeviceFileBytes(benchmark::State& state)
{
    const std::vector<DeviceFile>& files = deviceFiles();
    qint64 bytes = 0;
    // Bytes add up over every iteration, which is the total SetBytesProcessed expects.
    for (auto _ : state)
        bytes += readBytes(files);
    // Items are files read: 2,000 per iteration.
    state.SetItemsProcessed(state.iterations() * qint64(files.size()));
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadDeviceFileBytes)->Unit(benchmark::kMillisecond);

void BM_ReadDeviceSizes(benchmark::State& state)
{
    const std::vector<DeviceFile>& files = deviceFiles();
    for (auto _ : state)
        readSizes(files);
    state.SetItemsProcessed(state.iterations() * qint64(files.size()));
}
BENCHMARK(BM_ReadDeviceSizes)->Unit(benchmark::kMillisecond);

void BM_SizesOverReadingBytes(benchmark::State& state)
{
    const std::vector<DeviceFile>& files = deviceFiles();
    // The sizes read is passed first and the floor second; with UseManualTime the reported time is
    // the one set inside the iteration rather than the loop's own clock.
    RunRatioToFloor(
        state, [&] { readSizes(files); }, [&] { readBytes(files); });
    state.SetItemsProcessed(state.iterations() * qint64(files.size()));
}
BENCHMARK(BM_SizesOverReadingBytes)->UseManualTime()->Unit(benchmark::kMillisecond);

// The full load of every description, which the sizes must equal.
void BM_ReadDeviceSizesFullLoad(benchmark::State& state)
{
    const std::vector<DeviceFile>& files = deviceFiles();
    for (auto _ : state) {
        for (const DeviceFile& f : files) {
            // Each file is loaded in full on its own, without a shared reader, as the baseline the
            // sized read is meant to beat.
            const std::optional<DeviceSizes> sizes = ReadDeviceSizesFullLoad(f.architecture, f.name, f.path);
            benchmark::DoNotOptimize(sizes);
        }
    }
    state.SetItemsProcessed(state.iterations() * qint64(files.size()));
}
BENCHMARK(BM_ReadDeviceSizesFullLoad)->Unit(benchmark::kMillisecond);

// The XML load alone, to tell the parser's share from the readers'.
void BM_LoadDeviceXml(benchmark::State& state)
{
    const std::vector<DeviceFile>& files = deviceFiles();
    for (auto _ : state) {
        for (const DeviceFile& f : files) {
            XmlDocument document;
            // The parse result is kept from being optimised away, so the load itself stays in the
            // timing.
            benchmark::DoNotOptimize(document.loadFile(f.path));
        }
    }
    state.SetItemsProcessed(state.iterations() * qint64(files.size()));
}
BENCHMARK(BM_LoadDeviceXml)->Unit(benchmark::kMillisecond);

} // namespace
