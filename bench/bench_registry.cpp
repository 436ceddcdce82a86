#include "model/CompilerInfo.h"
#include "platform/Registry.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// The start looks every product up in both registry files, each twice. These benchmarks time that
// round over a long user file (as many lines as the INI reader accepts, about), once with a registry
// made for the round, which parses the file, and once with one that has parsed it already.

namespace {

constexpr int Sections = 87000;

struct LongRegistry
{
    QTemporaryDir dir;
    QString user = dir.filePath(QStringLiteral("registry.ini"));
    QString machine = dir.filePath(QStringLiteral("machine.ini"));

    LongRegistry()
    {
        QByteArray text;
        for (int i = 0; i < Sections; ++i)
            text += "[Software\\Other\\P" + QByteArray::number(i) + "]\n@=/opt/" + QByteArray::number(i) + "\n\n";
        text += "[Software\\Tessmark\\vantoC ULTRA for ARM]\n@=/opt/arm/\n";
        QFile file(user);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return;
        // Written well before the start, as a registry file is.
        file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime);
    }
};

int lookUpEveryProduct()
{
    int found = 0;
    for (const char* product : CompilerProductNames) {
        QString folder;
        found += FindCompilerInstallFolder(QString::fromUtf8(product), folder) ? 1 : 0;
    }
    return found;
}

void BM_StartLookupsNewRegistry(benchmark::State& state)
{
    LongRegistry files;
    for (auto _ : state) {
        Registry::setCurrent(std::make_shared<IniRegistry>(files.user, files.machine));
        benchmark::DoNotOptimize(lookUpEveryProduct());
    }
    Registry::setCurrent(nullptr);
}
BENCHMARK(BM_StartLookupsNewRegistry)->Unit(benchmark::kMillisecond);

void BM_StartLookupsParsedRegistry(benchmark::State& state)
{
    LongRegistry files;
    Registry::setCurrent(std::make_shared<IniRegistry>(files.user, files.machine));
    lookUpEveryProduct();
    for (auto _ : state)
        benchmark::DoNotOptimize(lookUpEveryProduct());
    Registry::setCurrent(nullptr);
}
BENCHMARK(BM_StartLookupsParsedRegistry)->Unit(benchmark::kMicrosecond);

} // namespace
