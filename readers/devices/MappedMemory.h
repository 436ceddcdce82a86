#pragma once

#include "readers/devices/Range.h"

#include <vector>

// One mapped-memory range of a device.
class TMappedMemory
{
public:
    void SetRange(int64_t min, int64_t max) { Range.SetRange(min, max); }

    TRange Range;
};

// The mapped memories of a device, in the order read.
class TMappedMemorys
{
public:
    std::vector<TMappedMemory> Items;
};
