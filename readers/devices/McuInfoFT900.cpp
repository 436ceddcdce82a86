#include "readers/devices/McuInfoFT900.h"

void TMcuInfoFT900::ReserveAddress(int64_t addr)
{
    TMcuInfoAbstract::ReserveAddress(addr);
    // A negative address has no entry: the map starts at 0.
    if (SelectedSpace == 2 && addr >= 0 && addr < ValidMap.size())
        ValidMap.fill(addr, addr, 0);
}

void TMcuInfoFT900::MarkValidAddresses(int32_t start, int32_t end)
{
    if (start < MinValidAddress)
        MinValidAddress = start;
    if (ValidMap.size() < int64_t(end) + 1)
        ValidMap.grow(int64_t(end) + 1);
    ValidMap.fill(start, end, 1);
}

void TMcuInfoFT900::ReadCore(const XmlNode& /*root*/, const QString& /*deviceName*/)
{
    IsStDevice = false;
}
