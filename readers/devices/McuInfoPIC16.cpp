#include "readers/devices/McuInfoPIC16.h"

#include "readers/devices/QlkNumber.h"

#include <algorithm>

namespace {

// Σ over the pieces R of (length(R) - Σ length(B) over the reserved B with B.Min >= R.Min and
// B.Max <= R.Max), on 32 bits. Swept in order of Max with a Fenwick tree over the B.Min values, so a
// file with many pieces costs n log n rather than pieces × reserved ranges.
uint32_t sizeLessContained(const TArrRamRanges& pieces, const TArrRamRanges& reserved)
{
    uint32_t total = 0;
    for (const TRamRange& r : pieces)
        total += r.Length32();
    if (reserved.empty() || pieces.empty())
        return total;

    std::vector<int64_t> mins;
    mins.reserve(reserved.size());
    for (const TRamRange& b : reserved)
        mins.push_back(b.GetMin());
    std::sort(mins.begin(), mins.end());
    mins.erase(std::unique(mins.begin(), mins.end()), mins.end());
    std::vector<uint32_t> tree(mins.size() + 1, 0);
    auto add = [&](int64_t min, uint32_t value) {
        for (size_t i = size_t(std::lower_bound(mins.begin(), mins.end(), min) - mins.begin()) + 1; i < tree.size();
             i += i & (~i + 1))
            tree[i] += value;
    };
    // Sum of the values whose Min is below min.
    auto below = [&](int64_t min) {
        uint32_t sum = 0;
        for (size_t i = size_t(std::lower_bound(mins.begin(), mins.end(), min) - mins.begin()); i > 0;
             i -= i & (~i + 1))
            sum += tree[i];
        return sum;
    };

    std::vector<const TRamRange*> byMaxR;
    for (const TRamRange& r : pieces)
        byMaxR.push_back(&r);
    std::vector<const TRamRange*> byMaxB;
    for (const TRamRange& b : reserved)
        byMaxB.push_back(&b);
    auto byMax = [](const TRamRange* a, const TRamRange* b) { return a->GetMax() < b->GetMax(); };
    std::sort(byMaxR.begin(), byMaxR.end(), byMax);
    std::sort(byMaxB.begin(), byMaxB.end(), byMax);

    uint32_t added = 0;
    size_t next = 0;
    for (const TRamRange* r : byMaxR) {
        while (next < byMaxB.size() && byMaxB[next]->GetMax() <= r->GetMax()) {
            add(byMaxB[next]->GetMin(), byMaxB[next]->Length32());
            added += byMaxB[next]->Length32();
            ++next;
        }
        total -= added - below(r->GetMin());
    }
    return total;
}

} // namespace

void TMcuInfoPIC16::ClearPic()
{
    MappedMemories.clear();
    TMcuInfoPIC::ClearPic();
}

int32_t TMcuInfoPIC16::GetDataMemorySize() const
{
    if (!CurrentSpace)
        return 0;
    return int32_t(sizeLessContained(*CurrentSpace, ReservedLists[0]));
}

void TMcuInfoPIC16::ParseDocument(const XmlNode& root)
{
    HasIcd = false;
    // A size-only load keeps every step that cuts data memory into pieces (banks and RX too): the
    // pieces decide which BADRAM ranges the data size subtracts.
    try {
        ReadRomPages(root.child("ROM"));
        const XmlNode ram = root.child("RAM");
        SelectSpace(0);
        ReadRamList(ram);
        if (!SizesOnly())
            SfrRanges.emplace_back(0, 511);
        if (const XmlNode bank = root.childOptional("BANK"); !bank.isNull())
            ReadBanks(bank);
        if (!SizesOnly()) {
            if (const XmlNode ivt = root.childOptional("IVT"); !ivt.isNull())
                ReadPic16Interrupts(ivt);
            if (const XmlNode stack = root.childOptional("CALLSTACK"); !stack.isNull())
                ReadOptionalNumber(stack, "max", CallStackMax);
        }
        if (const XmlNode rx = root.childOptional("RX"); !rx.isNull()) {
            CurrentSpace = &RxRanges;
            AddPicRange(RxRanges, rx, true);
        }
        if (const XmlNode libraries = root.childOptional("LIBRARIES"); !libraries.isNull() && !SizesOnly())
            ReadLibraries(libraries);
    } catch (const std::exception&) {
        IncErrorCount();
        return;
    }
    ReadOptionalTail(root, true, false);
}

void TMcuInfoPIC16::ReadFamilyTail(const XmlNode& root)
{
    if (const XmlNode mapped = root.childOptional("MAPPEDMEMORY"); !mapped.isNull())
        ReadMappedMemory(mapped);
}

void TMcuInfoPIC16::ReadRomPages(const XmlNode& node)
{
    Rom.clear();
    int64_t min = 0;
    int64_t max = 0;
    ReadPicRange(node, min, max);
    // Pages are laid from address 0 whatever MIN_ADDR says: the compilers' ROM starts at 0. A
    // single word left after the last page is not a page of its own.
    const int64_t pages = (max + 1) / PageWords;
    for (int64_t k = 0; k < pages; ++k)
        Rom.emplace_back(PageWords * k, PageWords * k + PageWords - 1);
    if (PageWords * std::max<int64_t>(pages, 0) < max)
        Rom.emplace_back(PageWords * std::max<int64_t>(pages, 0), max);
}

void TMcuInfoPIC16::ReadRamList(const XmlNode& node)
{
    // Every child node counts, whatever its kind: a comment inside RAM is one more range [0, 0].
    for (XmlNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
        AddPicRange(*CurrentSpace, child, true);
}

void TMcuInfoPIC16::ReadPic16Interrupts(const XmlNode& node)
{
    try {
        ForEachElement(node, [this](const XmlNode& entry) {
            const XmlNode address = entry.childOptional("ADDRESS");
            if (address.isNull())
                return;
            const std::optional<int32_t> number = parseQlkInt32(address.textUtf8());
            if (!number)
                return;
            Interrupts.addObject(entry.child("NAME").text(), *number);
        });
    } catch (const std::exception&) {
        IncErrorCount();
    }
    SortInterrupts();
    VectorSpacing = 0;
    if (Interrupts.count() >= 2) {
        VectorSpacing = int32_t(uint32_t(Interrupts.object(1)) - uint32_t(Interrupts.object(0)));
        if (VectorSpacing <= 0)
            IncErrorCount();
    }
}

void TMcuInfoPIC16::ReadMappedMemory(const XmlNode& first)
{
    // The low bound carries over from pair to pair and from element to element.
    int64_t lo = 0;
    ForEachInRun(first, [&](const XmlNode& element) {
        MappedMemories.emplace_back();
        TMappedMemorys& memories = MappedMemories.back();
        for (XmlNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
            if (!child.isElement())
                continue;
            if (IsElementNamed(child, "MIN_ADDR")) {
                if (const std::optional<int32_t> v = parseQlkInt32(child.textUtf8()))
                    lo = *v;
                else
                    IncErrorCount();
            } else if (IsElementNamed(child, "MAX_ADDR")) {
                const std::optional<int32_t> v = parseQlkInt32(child.textUtf8());
                if (!v)
                    IncErrorCount();
                memories.Items.emplace_back();
                memories.Items.back().SetRange(lo, v.value_or(0));
            }
        }
    });
}
