#pragma once

#include <benchmark/benchmark.h>
#include <chrono>

// Times the work and its floor (the least any way of doing it must cost, such as reading the same
// files' bytes) in turns within one benchmark, so both see the same machine load: the reported time
// is the work's, and the counter "ratio" is the work's time over the floor's. The order of the two
// alternates from pass to pass, so neither always finds the caches the other left.
template <typename Work, typename Floor> void RunRatioToFloor(benchmark::State& state, Work&& work, Floor&& floor)
{
    using Clock = std::chrono::steady_clock;
    std::chrono::duration<double> workTime {};
    std::chrono::duration<double> floorTime {};
    bool floorFirst = true;
    for (auto _ : state) {
        if (floorFirst) {
            const auto start = Clock::now();
            floor();
            floorTime += Clock::now() - start;
        }
        const auto start = Clock::now();
        work();
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        workTime += elapsed;
        if (!floorFirst) {
            const auto floorStart = Clock::now();
            floor();
            floorTime += Clock::now() - floorStart;
        }
        floorFirst = !floorFirst;
        state.SetIterationTime(elapsed.count());
    }
    state.counters["ratio"] = floorTime.count() > 0 ? workTime.count() / floorTime.count() : 0.0;
}
