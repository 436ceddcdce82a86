/*
 * Reads an AVR device description. ROM is given in words and is stored in bytes. The RAM, IO, EIO
 * and RX ranges go to spaces 3, 1, 2 and 0, and only the RAM ranges mark the valid-address map.
 * The INTERNAL groups A to E are stored as strings that begin with their letter.
 * BuildInstructionSet turns their level words into rows of the instruction table, and
 * ApplyInstructionSet copies those rows into the per-device enabled bits. A sizes-only load checks
 * that the required elements exist but keeps little beyond the ROM and RAM ranges. If nothing
 * threw earlier, both kinds of load then try EEPROM and ignore its failure.
 */
#include "readers/devices/McuInfoAvr.h"

#include <initializer_list>

TMcuInfoAvr::TMcuInfoAvr()
{
    for (size_t i = 0; i < m_spaces.size(); ++i)
        Spaces[i] = &m_spaces[i];
}

void TMcuInfoAvr::PrepareLoad(const QString& /*fileName*/)
{
    MinValidAddress = 2147483647;
    HasMultiplier = false;
    IsSmallFlash = true;
    // Nothing of an earlier load may survive into this one.
    IsXmega = false;
    ValidMap.clear();
    CoreGroups.clear();
    InstructionSet.reset();
    m_enabled.reset();
    VectorSpacing = 0;
}

void TMcuInfoAvr::ReserveAddress(int64_t addr)
{
    TMcuInfoAbstract::ReserveAddress(addr);
    // A reserved address also leaves the valid map, whatever the selected space.
    ValidMap.fill(addr, addr, 0);
}

void TMcuInfoAvr::SelectSpace(int index)
{
    SelectedSpace = index;
    SetCurrentSpace(index & 0x7F);
}

bool TMcuInfoAvr::MarkValidAddresses(int32_t start, int32_t end)
{
    // MinValidAddress only ever falls, tracking the lowest start marked since PrepareLoad.
    if (start < MinValidAddress)
        MinValidAddress = start;
    ValidMap.markValid(start, end);
    return true;
}

int TMcuInfoAvr::FindWholeWord(const QString& word, const QString& text, bool caseSensitive, int startPos)
{
    // Empty text is tested first, so an empty word gives 0 in empty text and 1 otherwise.
    if (text.isEmpty())
        return 0;
    if (word.isEmpty())
        return 1;
    const QString w = caseSensitive ? word : word.toLower();
    const QString t = caseSensitive ? text : text.toLower();
    auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || IsUnderscore(c); };
    // Last 1-based position where the word still fits. Example: text "ab_c ab" (7) and word "ab"
    // give 6. At p=1 the following '_' rejects the match; at p=6 the match has a space before it
    // and the text end after it, so 6 is returned.
    const qsizetype last = t.size() - w.size() + 1;
    // A startPos below 1 is treated as 1.
    for (qsizetype p = std::max(startPos, 1); p <= last; ++p) {
        if (QStringView(t).mid(p - 1, w.size()) != w)
            continue;
        if (p > 1 && isWordChar(t[p - 2]))
            continue;
        const qsizetype after = p - 1 + w.size();
        if (after < t.size() && isWordChar(t[after]))
            continue;
        return int(p);
    }
    return 0;
}

void TMcuInfoAvr::ReadWordRomRange(const XmlNode& node)
{
    int64_t min = 0;
    int64_t max = 0;
    ReadRange(node, min, max);
    // Word addresses to bytes, on 32 bits as the stored ranges always were.
    Rom.emplace_back(int32_t(uint32_t(min) * 2u), int32_t(uint32_t(max) * 2u + 1u));
    if (SizesOnly())
        return;
    const int64_t length = GetLastRomAddress() + 1;
    // Example: a length of 0x20000 halves to exactly 65536 and keeps IsSmallFlash, while 0x20002
    // clears it.
    if (length / 2 > 65536)
        IsSmallFlash = false;
}

void TMcuInfoAvr::ReadRamElement(const XmlNode& node, int space)
{
    SelectSpace(space);
    int64_t min = 0;
    int64_t max = 0;
    // Only space 3 (RAM) feeds the map; ranges of other spaces are only added to their lists.
    if (AddRamRange(node, true, &min, &max) && SelectedSpace == 3 && !SizesOnly())
        MarkValidAddresses(int32_t(min), int32_t(max));
}

bool TMcuInfoAvr::ReadCoreGroups(const XmlNode& internal)
{
    CoreGroups.clear();
    try {
        for (const char* letter : { "A", "B", "C", "D", "E" }) {
            const XmlNode group = internal.child(letter);
            // In sizes-only mode each child lookup still runs, so a missing group still throws,
            // but nothing is stored. Each entry is the letter followed by the group's text.
            if (!SizesOnly())
                CoreGroups.append(QLatin1String(letter) + group.text());
        }
    } catch (const std::exception&) {
        IncErrorCount();
        return false;
    }
    return true;
}

void TMcuInfoAvr::BuildInstructionSet()
{
    // Cleared so that rows from an earlier build do not survive.
    InstructionSet.reset();
    // A missing group ends the main group: the device's core is not described.
    auto group = [this](int index) -> const QString& {
        if (index >= CoreGroups.size())
            throw QlkError("The core description lacks a group");
        return CoreGroups.at(index);
    };
    auto has = [](const QString& levels, const char* level) {
        // Levels match only as whole words, without regard to case, so "3" does not match the text
        // "3A".
        return FindWholeWord(QLatin1String(level), levels, false, 1) > 0;
    };
    auto add = [this](std::initializer_list<int> rows) {
        for (int r : rows)
            InstructionSet.set(size_t(r));
    };
    auto addSpan = [this](int first, int last) {
        for (int r = first; r <= last; ++r)
            InstructionSet.set(size_t(r));
    };

    // Rows every device has; group A's levels then add more.
    add({ 0, 1, 3, 4, 33, 38, 43, 48, 54, 61, 86, 88, 89, 99, 100, 105, 112, 131, 132, 134 });
    const QString& a = group(0);
    if (has(a, "2"))
        add({ 2, 104 });
    if (has(a, "3")) {
        add({ 55, 56, 57, 83, 84, 85 });
        HasMultiplier = true;
    }

    addSpan(8, 11);
    addSpan(13, 28);
    add({ 44, 45, 46, 47, 93, 94, 95, 96, 102, 103, 106, 107 });
    const QString& b = group(1);
    if (has(b, "2"))
        add({ 58, 59 });
    if (has(b, "3"))
        add({ 31, 62 });
    // Level 3A adds the same rows as level 3, but only when ROM reaches 0x4000 bytes.
    if (has(b, "3A") && GetLastRomAddress() + 1 >= 0x4000)
        add({ 31, 62 });
    if (has(b, "4"))
        add({ 49, 50 });
    bool canCall = false;
    // Without any of these call rows, one error is counted, yet the build goes on.
    for (int r : { 31, 49, 50, 58, 59, 62 })
        canCall = canCall || InstructionSet.test(size_t(r));
    if (!canCall)
        IncErrorCount();

    add({ 5, 6, 7, 29, 30, 32, 34, 35, 36, 37, 39, 40, 41, 42, 79, 80, 97, 98, 101, 108, 109, 110, 111, 113, 114, 115,
        116, 133 });
    add({ 60, 70, 74, 81, 90, 126 });
    const QString& d = group(3);
    if (has(d, "2"))
        add({ 76 });
    if (has(d, "3")) {
        addSpan(63, 69);
        addSpan(71, 73);
        add({ 75, 91, 92 });
        addSpan(119, 125);
        addSpan(127, 129);
        add({ 130 });
    }
    if (has(d, "4"))
        add({ 77 });
    // Row 51 comes from level 4A or level 8.
    if (has(d, "4A"))
        add({ 51 });
    if (has(d, "5"))
        add({ 78, 82 });
    if (has(d, "6"))
        add({ 118 });
    if (has(d, "7"))
        add({ 52 });
    if (has(d, "8"))
        add({ 51, 53 });
    if (has(d, "9"))
        add({ 136 });

    add({ 87, 117, 135 });
    if (has(group(4), "2"))
        add({ 12 });
}

void TMcuInfoAvr::ApplyInstructionSet()
{
    BuildInstructionSet();
    // Only the first InstructionCount rows are copied; InstructionSet has 256 bits.
    for (int i = 0; i < avr::InstructionCount; ++i)
        m_enabled.set(size_t(i), InstructionSet.test(size_t(i)));
}

void TMcuInfoAvr::ParseDocument(const XmlNode& root)
{
    try {
        const XmlNode name = root.child("DEVICE_NAME");
        // Set only on full loads, from "XMEGA" anywhere in the name, without regard to case.
        IsXmega = !SizesOnly() && name.text().toUpper().contains(QLatin1String("XMEGA"));
        ReadWordRomRange(root.child("ROM"));
        ReadRamElement(root.child("RAM"), 3);
        if (SizesOnly()) {
            // What a full load reads from here on decides only whether the EEPROM is read: the
            // required elements must be there, and the core description whole.
            for (const char* required : { "IO", "RX", "IVT" })
                root.child(required);
            const bool wholeCore = ReadCoreGroups(root.child("INTERNAL"));
            root.child("LIBRARIES");
            // ReadCoreGroups has already counted one error; this throw counts a second and skips
            // EEPROM.
            if (!wholeCore)
                throw QlkError("The core description lacks a group");
        } else {
            ReadRamElement(root.child("IO"), 1);
            try {
                // EIO is optional, and an error while reading it is ignored.
                if (XmlNode eio = root.childOptional("EIO"); !eio.isNull())
                    ReadRamElement(eio, 2);
            } catch (const std::exception&) { }
            ReadRamElement(root.child("RX"), 0);
            ReadInterrupts(root.child("IVT"), "ADDRESS", "DESC");
            // Needs the vectors that ReadInterrupts has just stored.
            VectorSpacing = CheckVectorSpacing();
            // The result is ignored here; a missing group used later throws in BuildInstructionSet
            // instead.
            ReadCoreGroups(root.child("INTERNAL"));
            ReadLibraries(root.child("LIBRARIES"));
            ApplyInstructionSet();
        }
    } catch (const std::exception&) {
        IncErrorCount();
        return;
    }
    try {
        // EEPROM is optional; a failure is neither counted nor stops the load.
        ReadEeprom(root.child("EEPROM"), false);
    } catch (const std::exception&) { }
}
