/*
 * Reads a PIC device description into RAM (0), SFR (1), RX (2) and a fourth range list, along with
 * banks, BADRAM reserved lists, debugger reservations and EEPROM. It also allocates data addresses
 * inside the current space. PrepareLoad derives IsPic18 and CoreKind from the file name before the
 * document is read. SelectSpace sets the current space and the reserved list with the same index,
 * and AllocateRam and FindFreeBlock test candidate bytes against that list, the ICD list in ICD
 * mode, and bank borders. ReadOptionalTail wraps each optional element in its own Guarded call.
 */
#include "readers/devices/McuInfoPIC.h"

#include "readers/devices/QlkNumber.h"
#include "readers/devices/QlkText.h"

namespace {

std::optional<int64_t> parse32(const std::string& text)
{
    const std::optional<int32_t> v = parseQlkInt32(text);
    // The 32-bit value is widened; text that does not parse gives nullopt.
    return v ? std::optional<int64_t>(*v) : std::nullopt;
}

// Max - Min + 1 on 32 bits, signed, as the PIC splitter compares it.
int32_t length32(int64_t min, int64_t max)
{
    // Example: min 0x20, max 0x11F gives 256. Min 0, max 0xFFFFFFFF wraps to 0.
    return int32_t(uint32_t(max) - uint32_t(min) + 1u);
}

} // namespace

TMcuInfoPIC::TMcuInfoPIC()
{
    Spaces[0] = &RamRanges;
    Spaces[1] = &SfrRanges;
    Spaces[2] = &RxRanges;
    Spaces[3] = &Space3Ranges;
}

void TMcuInfoPIC::PrepareLoad(const QString& fileName)
{
    IsPic18 = false;
    CoreKind = 0;
    if (SizesOnly())
        return;
    // Keeps what follows the last '/' or '\'; when there is neither, both searches give -1 and the
    // whole name is kept.
    QString base
        = fileName.mid(std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\'))) + 1);
    const qsizetype dot = base.indexOf(QLatin1Char('.'));
    // Cut at the first dot, so "P18F4520.XML" becomes "P18F4520".
    if (dot >= 0)
        base.truncate(dot);
    if (base.size() > 4) {
        // Enhanced cores carry a four-digit number at the end of their name (a LIN suffix aside).
        const QString digits = QString(base).remove(QStringLiteral("LIN")).right(4);
        if (parseQlkInt32(digits))
            CoreKind = 1;
    }
    // Tested last, so a P18 name overrides the CoreKind of 1 that its digits may have set.
    if (asciiUpper(base).startsWith(QLatin1String("P18"))) {
        IsPic18 = true;
        CoreKind = 2;
    }
}

void TMcuInfoPIC::ClearPic()
{
    for (TArrRamRanges& list : ReservedLists)
        list.clear();
    Banks.clear();
    IcdReserved.clear();
    TMcuInfoAbstract::Clear();
}

void TMcuInfoPIC::SelectSpace(uint8_t index)
{
    SelectedSpace = index;
    // The reserved list with the same index follows the space.
    SelectReservedList(index);
    SetCurrentSpace(index);
}

void TMcuInfoPIC::SelectReservedList(uint8_t index)
{
    SelectedReservedList = index;
    const size_t list = index & 0x7F;
    // An index with no list leaves CurrentReserved null, and FindReservedIndex then finds nothing.
    CurrentReserved = list < ReservedLists.size() ? &ReservedLists[list] : nullptr;
}

int32_t TMcuInfoPIC::FindBankIndex(int64_t addr) const
{
    for (size_t i = 0; i < Banks.size(); ++i) {
        // Empty bank slots are skipped; the first bank that contains the address wins.
        if (Banks[i] && Banks[i]->Contains(addr))
            return int32_t(i);
    }
    return -1;
}

int32_t TMcuInfoPIC::FindReservedIndex(int64_t addr) const
{
    if (!CurrentReserved)
        return -1;
    for (size_t i = 0; i < CurrentReserved->size(); ++i) {
        if ((*CurrentReserved)[i].Contains(addr))
            return int32_t(i);
    }
    return -1;
}

int32_t TMcuInfoPIC::FindIcdReservedIndex(int64_t addr) const
{
    if (!IcdMode)
        return -1;
    for (size_t i = 0; i < IcdReserved.size(); ++i) {
        if (IcdReserved[i].Contains(addr))
            return int32_t(i);
    }
    return -1;
}

bool TMcuInfoPIC::ReadPicRange(const XmlNode& node, int64_t& min, int64_t& max)
{
    try {
        const XmlNode lo = node.childOptional("MIN_ADDR");
        if (!lo.isNull()) {
            // MIN_ADDR is optional; when it is absent or does not parse, min keeps the caller's
            // value.
            if (const std::optional<int64_t> v = parse32(lo.textUtf8()))
                min = *v;
        }
        const XmlNode hi = node.childOptional("MAX_ADDR");
        // Returns true only when MAX_ADDR is present and parses; the callers in this file ignore
        // the result.
        if (hi.isNull())
            return false;
        const std::optional<int64_t> v = parse32(hi.textUtf8());
        if (v)
            max = *v;
        return v.has_value();
    } catch (const std::exception&) {
        IncErrorCount();
        return false;
    }
}

void TMcuInfoPIC::AddPicRange(TArrRamRanges& space, const XmlNode& node, bool split)
{
    int64_t min = 0;
    int64_t max = 0;
    ReadPicRange(node, min, max);
    SplitRamRange(space, min, max, split);
}

void TMcuInfoPIC::ReadBanks(const XmlNode& first)
{
    try {
        for (XmlNode node = first;;) {
            const std::optional<int32_t> number = parseQlkInt32(node.child("NUMBER").textUtf8());
            // A number outside 0..MaxBankNumber counts an error and ends the banks; banks read
            // before it are kept.
            if (!number || *number < 0 || *number > MaxBankNumber) {
                IncErrorCount();
                break;
            }
            const size_t n = size_t(*number);
            // Grows the list so that slot n exists; skipped numbers stay empty.
            if (Banks.size() <= n)
                Banks.resize(n + 1);
            Banks[n] = TRamRange();
            int64_t min = 0;
            int64_t max = 0;
            ReadPicRange(node, min, max);
            if (length32(min, max) <= 256) {
                Banks[n]->SetRange(min, max);
            } else {
                // A bank of more than 256 bytes is cut like any RAM range: its pieces take the place of
                // the list's last entry, which is this bank only when it has the highest number.
                Banks.pop_back();
                TArrRamRanges pieces;
                SplitRamRange(pieces, min, max, true);
                for (const TRamRange& piece : pieces)
                    Banks.emplace_back(piece);
            }
            // Banks are read from consecutive siblings only, up to the first one that is not a
            // BANK.
            node = node.nextSibling();
            if (!IsElementNamed(node, "BANK"))
                break;
        }
    } catch (const std::exception&) {
        // A bank without NUMBER ends the banks; the file is not counted wrong for it.
    }
    // The RAM space is left selected.
    SelectSpace(0);
}

void TMcuInfoPIC::ReadOptionalNumber(const XmlNode& parent, const char* name, int32_t& target)
{
    const XmlNode node = parent.childOptional(name);
    if (node.isNull())
        return;
    // A value that does not parse counts an error and leaves target unchanged.
    if (const std::optional<int32_t> v = parseQlkInt32(node.textUtf8()))
        target = *v;
    else
        IncErrorCount();
}

void TMcuInfoPIC::ReadIcd(const XmlNode& root, bool countMalformed)
{
    const XmlNode icd = root.childOptional("ICD");
    if (icd.isNull())
        return;
    bool present = false;
    if (countMalformed) {
        ReadOptionalNumber(icd, "HWBRKPNO", IcdHwBreakpoints);
        ReadOptionalNumber(icd, "START_ADDR", IcdStartAddr);
        // The ICD counts as present when both elements exist, even when their text did not parse.
        present = !icd.childOptional("HWBRKPNO").isNull() && !icd.childOptional("START_ADDR").isNull();
    } else {
        present = ReadIcdNumbers(icd);
    }
    const XmlNode bad = icd.childOptional("BADRAM");
    if (!bad.isNull()) {
        ForEachInRun(bad, [this](const XmlNode& node) {
            int64_t min = 0;
            int64_t max = 0;
            ReadPicRange(node, min, max);
            // ICD BADRAM ranges are kept whole, without splitting, in IcdReserved.
            IcdReserved.emplace_back(min, max);
        });
    }
    HasIcd = present;
}

void TMcuInfoPIC::ReadBadRam(const XmlNode& first)
{
    SelectReservedList(0);
    // Top-level BADRAM ranges are split and go to reserved list 0, the RAM list.
    ForEachInRun(first, [this](const XmlNode& node) { AddPicRange(ReservedLists[0], node, true); });
}

void TMcuInfoPIC::ReadPicEeprom(const XmlNode& node)
{
    HasEeprom = true;
    int64_t min = 0;
    int64_t max = 0;
    ReadPicRange(node, min, max);
    Eeprom.SetRange(min, max);
}

void TMcuInfoPIC::ReadOptionalTail(const XmlNode& root, bool icdCountsMalformed, bool selectRamFirst)
{
    // ICD and the family tail are read only on full loads; BADRAM and EEPROM are read for sizes
    // too.
    if (!SizesOnly())
        Guarded([&] { ReadIcd(root, icdCountsMalformed); });
    Guarded([&] {
        if (const XmlNode bad = root.childOptional("BADRAM"); !bad.isNull()) {
            if (selectRamFirst)
                SelectSpace(0);
            ReadBadRam(bad);
        }
    });
    if (!SizesOnly())
        Guarded([&] { ReadFamilyTail(root); });
    Guarded([&] {
        if (const XmlNode eeprom = root.childOptional("EEPROM"); !eeprom.isNull())
            ReadPicEeprom(eeprom);
    });
}

int32_t TMcuInfoPIC::AllocateRam(int32_t& addr, int32_t size, int32_t mode, int32_t& bitPos)
{
    // Results: 0 placed, 1 a byte is reserved, 2 the block passes the space's last range, 3 no
    // space or no free block.
    if (!CurrentSpace || CurrentSpace->empty())
        return 3;
    // Size 0 asks for a single bit. A positive addr returns 0 untouched; otherwise TakeBitByte may
    // allocate and reserve a byte through the callback, and the bit gets that byte and the next
    // BitIndex.
    if (size == 0) {
        if (addr > 0)
            return 0;
        const int64_t result = TakeBitByte(addr, [this](int32_t& byte) {
            int32_t unused = 0;
            const int32_t placed = AllocateRam(byte, 1, 0, unused);
            if (placed == 0)
                ReserveAddress(byte);
            return placed;
        });
        if (result != 0)
            return int32_t(result);
        addr = int32_t(BitByteAddress);
        bitPos = BitIndex++;
        return 0;
    }
    // Computed in 64 bits so that addr + size - 1 cannot overflow.
    const int64_t last = int64_t(addr) + size - 1;
    // A fixed address checks every byte against the reserved and ICD lists before the end check.
    if (addr >= 0) {
        for (int64_t a = addr; a <= last; ++a) {
            if (FindReservedIndex(a) >= 0 || FindIcdReservedIndex(a) >= 0)
                return 1;
        }
        if (last > CurrentSpace->back().GetMax())
            return 2;
    } else {
        const int64_t found = FindFreeBlock(size, mode);
        if (found < 0)
            return 3;
        // A negative addr asks for a search. The found address is written back before
        // FoundBlockRejected, so addr changes even when 3 is returned.
        addr = int32_t(found);
        if (FoundBlockRejected(found, size))
            return 3;
    }
    for (int64_t a = addr; a <= int64_t(addr) + size - 1; ++a)
        ReserveAddress(a);
    return 0;
}

int64_t TMcuInfoPIC::FindFreeBlock(int32_t size, int32_t mode) const
{
    if (!CurrentSpace || CurrentSpace->empty())
        return -1;
    int64_t start = -1;
    for (const TRamRange& range : *CurrentSpace) {
        int64_t probe = -1;
        // The search starts at the first free address found, taking the ranges in list order.
        if (range.FindFree(probe, -1)) {
            start = probe;
            break;
        }
    }
    if (start < 0)
        return -1;
    const int64_t lastMax = CurrentSpace->back().GetMax();
    int64_t cur = start;
    while (cur <= lastMax) {
        start = cur;
        bool passed = true;
        for (int32_t j = 0; j < size && passed; ++j) {
            cur = start + j;
            passed = cur >= 0 && IsAddressFree(cur);
            if (const int32_t k = FindReservedIndex(cur); k >= 0) {
                // A reserved hit jumps cur to that range's end, and the skip below then moves past
                // it.
                cur = (*CurrentReserved)[size_t(k)].GetMax();
                passed = false;
            }
            if (const int32_t k = FindIcdReservedIndex(cur); k >= 0) {
                cur = IcdReserved[size_t(k)].GetMax();
                passed = false;
            }
            // With mode > 0 and more than one byte, each checked byte must share FindBankIndex
            // with the byte before it; for the first byte that is start - 1.
            if (size > 1 && mode > 0 && FindBankIndex(cur - 1) != FindBankIndex(cur))
                passed = false;
            if (ByteLeavesArea(cur, size, mode))
                passed = false;
        }
        if (passed)
            return start;
        // After a failed candidate, cur moves on to the next free, non-negative address.
        do
            ++cur;
        while (cur <= lastMax && (cur < 0 || !IsAddressFree(cur)));
    }
    return -1;
}
