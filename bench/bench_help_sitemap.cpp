#include "RatioToFloor.h"
#include "platform/HelpSitemap.h"

#include <QString>
#include <benchmark/benchmark.h>

// Reads a contents entry whose name is n ampersands, each of which could begin a character reference,
// with a semicolon at the end, beside the floor: the same entry with n plain letters. The ratio stays
// flat as n grows when the references are decoded in one pass; a search for the semicolon from every
// ampersand makes it grow with n.
//   cmake -S . -B build -DPM_BUILD_BENCH=ON && cmake --build build && build/bin/bench_help_sitemap
namespace {

QString entryNamed(const QString& name)
{
    return QStringLiteral("<OBJECT type=text/sitemap><param name=Name value=\"%1\"></OBJECT>").arg(name);
}

void BM_AmpersandsOverLetters(benchmark::State& state)
{
    const qsizetype count = state.range(0);
    const QString ampersands = entryNamed(QString(count, u'&') + u';');
    const QString letters = entryNamed(QString(count, u'a') + u';');
    RunRatioToFloor(
        state, [&] { benchmark::DoNotOptimize(HelpSitemap::parse(ampersands)); },
        [&] { benchmark::DoNotOptimize(HelpSitemap::parse(letters)); });
    state.SetComplexityN(count);
}
BENCHMARK(BM_AmpersandsOverLetters)
    ->RangeMultiplier(4)
    ->Range(1 << 12, 1 << 20)
    ->UseManualTime()
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

} // namespace
