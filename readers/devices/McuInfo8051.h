#pragma once

#include "readers/devices/McuInfoAbstract.h"

#include <array>

// The description of an 8051 device. Spaces: 0 RX, 1 DATA (the data memory), 2 BDATA, 3 SFR,
// 4 IDATA, 5 PDATA, 6 EXDATA, 7 XDATA, 8 unused.
class TMcuInfo8051 : public TMcuInfoAbstract
{
public:
    TMcuInfo8051();

    void Clear() override;
    void SelectSpace(int index);

    std::array<uint16_t, 8> SpaceBitIndex {};
    std::array<int32_t, 8> SpaceBitByteAddress {};
    uint16_t* SelectedBitIndex = nullptr;
    int32_t* SelectedBitByteAddress = nullptr;
    int SelectedSpace = 0;
    bool IsC8051 = false;
    QString FileName;

protected:
    void PrepareLoad(const QString& fileName) override;
    void ParseDocument(const XmlNode& root) override;

private:
    void ReadSpaceElement(const XmlNode& node, int space);

    std::array<TArrRamRanges, SpaceCount> m_spaces;
};
