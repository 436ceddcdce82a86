#include "readers/devices/McuInfoFT900.h"

void TMcuInfoFT900::ReserveAddress(int64_t addr)
{
    TMcuInfoAbstract::ReserveAddress(addr);
    // A negative address has no entry: the map starts at 0.
    if (SelectedSpace == 2)
        ValidMap.fill(addr, addr, 0);
}

void TMcuInfoFT900::MarkValidAddresses(int32_t start, int32_t end)
{
    if (start < MinValidAddress)
        MinValidAddress = start;
    ValidMap.markValid(start, end);
}

void TMcuInfoFT900::ReadCore(const XmlNode& /*root*/, const XmlNode& /*deviceName*/)
{
    IsStDevice = false;
}
