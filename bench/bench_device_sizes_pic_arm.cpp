// The search by memory reads one definition file per device. This measures 2,000 devices of the PIC,
// PIC32, ARM and FT90x families (400 of each of five kinds) through the size function, against
// only reading the same files' bytes; BM_SizesOverReadingBytes reports the ratio of the two (goal: at
// most 2). Run with
//   build-rel/bin/bench_device_sizes_pic_arm --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// on an optimised build (-DCMAKE_BUILD_TYPE=Release -DPM_BUILD_BENCH=ON).
#include "RatioToFloor.h"
#include "fixtures/QlkWriter.h"
#include "readers/devices/DeviceSizes.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

using W = QlkWriter;

// One generated definition file: its architecture value, the device name passed to the reader, and
// the file's path.
struct Device
{
    int architecture;
    QString name;
    QString path;
};

// The same two library entries close every generated file.
QString libraries()
{
    return "<LIBRARIES>" + W::library("SYSTEM", "__Lib_System", "System")
        + W::library("REGULAR", "__Lib_Delays", "Delays") + "</LIBRARIES>";
}

// Writes count interrupt vectors at addresses 8, 24, 40 and so on (8 plus 16 per vector), under
// the given tag for the vector's number field.
QString ivt(const char* numberTag, int count)
{
    QString body = "<IVT>";
    for (int i = 0; i < count; ++i)
        body += W::vector(QString::number(8 + i * 16), "V" + QString::number(i), numberTag, "NAME");
    return body + "</IVT>";
}

QString pic16(int i)
{
    // The ROM end follows i % 4 (0x1FFF, 0x27FF, 0x2FFF, 0x37FF), so neighbouring devices differ
    // in size.
    return W::range("ROM", 0, 0x1FFF + 0x800 * (i % 4)) + "<RAM>" + W::range("R", 0x20, 0x7F)
        + W::range("R", 0xA0, 0xEF) + W::range("R", 0x120, 0x16F) + "</RAM>" + ivt("ADDRESS", 1)
        + "<CALLSTACK><max>8</max></CALLSTACK>" + libraries() + W::range("BADRAM", 0x70, 0x7F)
        + W::range("EEPROM", 0, 0xFF);
}

QString pic18(int i)
{
    // The ROM end alternates between 0x7FFF and 0xFFFF with i % 2.
    return W::range("ROM", 0, 0x7FFF + 0x8000 * (i % 2)) + W::range("RAM", 0, 0xFFF) + W::element("GPREND", "0xF60")
        + W::element("ACCESSBANK", "0x60") + "<CALLSTACK><MAX>31</MAX></CALLSTACK>" + ivt("ADDRESS", 2) + libraries()
        + W::range("BADRAM", 0x600, 0x6FF) + W::range("EEPROM", 0, 0x3FF);
}

QString pic32(int i)
{
    // The RAM end alternates between 0x7FFF and 0xFFFF with i % 2; each file has 40 vectors.
    return W::element("DEVICE_NAME", "P32MX" + QString::number(i)) + W::range("ROM", 0x1D000000, 0x1D07FFFF)
        + W::range("BOOTROM", 0x1FC00000, 0x1FC02FEF) + W::range("RAM", 0, 0x7FFF + 0x8000 * (i % 2)) + "<SFR>"
        + W::range("S", 0x1F800000, 0x1F8000FF) + "</SFR>" + W::range("RX", 0, 0x3F) + ivt("VECTOR", 40) + libraries();
}

QString arm(int i)
{
    // The core alternates between M0 and M4EF; each file has 80 vectors, the most of the five
    // kinds.
    return W::element("DEVICE_NAME", "STM32F" + QString::number(i)) + W::element("CORE", i % 2 ? "M4EF" : "M0")
        + W::range("ROM", 0x08000000, 0x080FFFFF) + W::range("RAM", 0x20000000, 0x2001FFFF)
        + W::range("CCM", 0x10000000, 0x1000FFFF) + "<SFR>" + W::range("S", 0x40000000, 0x400003FF) + "</SFR>"
        + W::range("RX", 0x20000000, 0x2000001F) + ivt("VECTOR", 80) + libraries();
}

QString ft90x(int i)
{
    return W::element("DEVICE_NAME", "FT90" + QString::number(i)) + W::range("ROM", 0, 0x3FFFF)
        + W::range("RAM", 0x800000, 0x80FFFF) + "<SFR>" + W::range("S", 0x10000, 0x1FFFF) + "</SFR>"
        + W::range("RX", 0x800000, 0x80001F) + ivt("VECTOR", 30) + libraries();
}

class Devices
{
public:
    // Writes 400 devices of each of the five kinds, interleaved by index, for 2,000 files in all.
    Devices()
    {
        for (int i = 0; i < 400; ++i) {
            add(DeviceArchitecture::Pic, "P16F" + QString::number(1000 + i), pic16(i));
            add(DeviceArchitecture::Pic, "P18F" + QString::number(1000 + i), pic18(i));
            add(DeviceArchitecture::Pic32, "P32MX" + QString::number(i), pic32(i));
            add(DeviceArchitecture::Arm, "STM32F" + QString::number(i), arm(i));
            add(DeviceArchitecture::Ft90x, "FT90" + QString::number(i), ft90x(i));
        }
    }

    const std::vector<Device>& list() const { return m_devices; }

private:
    void add(int architecture, const QString& name, const QString& body)
    {
        // Each file is named after its device and written into the temporary directory; only its
        // path is kept.
        m_devices.push_back({ architecture, name, W::write(m_dir.path(), name + ".qlk", body) });
    }

    // QTemporaryDir removes the directory and its files when the set is destroyed.
    QTemporaryDir m_dir;
    std::vector<Device> m_devices;
};

const Devices& devices()
{
    // Built on the first call and shared by every benchmark. Each benchmark calls this before its
    // timed loop, so the files are written once and never timed.
    static const Devices d;
    return d;
}

int64_t readBytes(const std::vector<Device>& list)
{
    int64_t total = 0;
    for (const Device& d : list) {
        QFile file(d.path);
        // A file that fails to open adds nothing to the total.
        if (file.open(QIODevice::ReadOnly))
            total += file.readAll().size();
    }
    // Keeps the unused total, and with it the reads, from being optimised away.
    benchmark::DoNotOptimize(total);
    return total;
}

// One reader for all the files, as one search uses.
int64_t readSizes(const std::vector<Device>& list)
{
    DeviceSizeReader reader;
    int64_t total = 0;
    for (const Device& d : list)
        total += reader.Read(d.architecture, d.name, d.path)->data;
    benchmark::DoNotOptimize(total);
    return total;
}

void BM_ReadBytes(benchmark::State& state)
{
    const auto& list = devices().list();
    for (auto _ : state)
        readBytes(list);
    // Items are devices: 2,000 per iteration.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(list.size()));
}
BENCHMARK(BM_ReadBytes)->Unit(benchmark::kMillisecond);

void BM_ReadDeviceSizes(benchmark::State& state)
{
    const auto& list = devices().list();
    for (auto _ : state)
        readSizes(list);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(list.size()));
}
BENCHMARK(BM_ReadDeviceSizes)->Unit(benchmark::kMillisecond);

void BM_SizesOverReadingBytes(benchmark::State& state)
{
    const auto& list = devices().list();
    // readSizes is the work and readBytes the floor. The reported time covers readSizes alone, and
    // the ratio counter compares the two.
    RunRatioToFloor(
        state, [&] { readSizes(list); }, [&] { readBytes(list); });
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(list.size()));
}
// UseManualTime makes the benchmark report the times RunRatioToFloor sets, which leave out the
// floor's passes.
BENCHMARK(BM_SizesOverReadingBytes)->UseManualTime()->Unit(benchmark::kMillisecond);

// The full load of every description, which the sizes must equal.
void BM_ReadDeviceSizesFullLoad(benchmark::State& state)
{
    const auto& list = devices().list();
    for (auto _ : state) {
        int64_t total = 0;
        // The same sum as readSizes, but through ReadDeviceSizesFullLoad for each file.
        for (const Device& d : list)
            total += ReadDeviceSizesFullLoad(d.architecture, d.name, d.path)->data;
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(list.size()));
}
BENCHMARK(BM_ReadDeviceSizesFullLoad)->Unit(benchmark::kMillisecond);

} // namespace
