/*
 * Holds what every device family reads, plus the two load paths that drive a family's
 * ParseDocument. LoadFromFile runs PrepareLoad, Clear, the file-existence test, the XML load and
 * the parse. LoadSizesFromData does the same on bytes already read, with the size-only flag set so
 * readers skip what the sizes never use. Errors land in ErrorCount, either counted by a reader or
 * counted once when an exception reaches ParseLoaded, and a load succeeds only with zero errors.
 */
#include "readers/devices/McuInfoAbstract.h"

#include "readers/devices/QlkNumber.h"

#include <QFile>
#include <QScopedValueRollback>
#include <algorithm>
#include <cstring>
#include <filesystem>

TMcuInfoAbstract::TMcuInfoAbstract() = default;

TMcuInfoAbstract::~TMcuInfoAbstract() = default;

void TMcuInfoAbstract::Clear()
{
    ErrorCount = 0;
    HasEeprom = false;
    BitIndex = 16;
    BitByteAddress = 0;
    for (TArrRamRanges* space : Spaces) {
        if (space)
            space->clear();
    }
    Rom.clear();
    ScratchRange = TRange();
    Interrupts.clear();
    LibraryFiles.clear();
    LibraryAliases.clear();
    SystemLibraryFiles.clear();
    SystemLibraryAliases.clear();
    // Clear runs at the start of each load, so the split budget applies per load.
    m_piecesLeft = MaxPiecesPerLoad;
}

void TMcuInfoAbstract::ReserveAddress(int64_t addr)
{
    if (!CurrentSpace)
        return;
    // The first range that contains addr takes the reservation; later ranges that overlap it are
    // not touched.
    for (TRamRange& range : *CurrentSpace) {
        if (range.Contains(addr)) {
            range.Reserve(addr);
            return;
        }
    }
}

int64_t TMcuInfoAbstract::GetLastRomAddress() const
{
    return Rom.empty() ? 0 : Rom.back().GetMax();
}

bool TMcuInfoAbstract::IsAddressFree(int64_t addr) const
{
    if (!CurrentSpace)
        return false;
    for (const TRamRange& range : *CurrentSpace) {
        // FindFree takes its address by reference, so each range gets a fresh copy.
        int64_t probe = addr;
        if (range.FindFree(probe, -1))
            return true;
    }
    return false;
}

int32_t TMcuInfoAbstract::GetSpaceSize() const
{
    // Summed unsigned so that a total past INT32_MAX wraps without undefined behaviour. For
    // example, two ranges of 0x60000000 bytes sum to 0xC0000000, which reads back as a negative
    // int32.
    uint32_t total = 0;
    if (CurrentSpace) {
        for (const TRamRange& range : *CurrentSpace)
            total += range.Length32();
    }
    return int32_t(total);
}

bool TMcuInfoAbstract::LoadFromFile(const QString& fileName)
{
    PrepareLoad(fileName);
    return RunLoad(fileName);
}

void TMcuInfoAbstract::LoadSizesFromData(const QString& fileName, const QByteArray& data, XmlDocument& document)
{
    // The rollback restores the flag when this returns or throws, so a later LoadFromFile on the
    // same description reads fully.
    const QScopedValueRollback<bool> sizesOnly(m_sizesOnly, true);
    // PrepareLoad runs before Clear, and its name-based presets are not reset by Clear. There is
    // no existence test here, since the bytes are already in hand.
    PrepareLoad(fileName);
    Clear();
    ParseLoaded(document, [&] { return document.loadData(data); });
}

bool TMcuInfoAbstract::RunLoad(const QString& fileName)
{
    Clear();
    if (!IsExistingFile(fileName))
        return false;
    XmlDocument document;
    return ParseLoaded(document, [&] { return document.loadFile(fileName); });
}

template <typename Load> bool TMcuInfoAbstract::ParseLoaded(XmlDocument& document, Load&& load)
{
    try {
        // A failed XML load is thrown so that the catch below counts it exactly once.
        if (!load())
            throw QlkError(document.errorString().toStdString());
        ParseDocument(document.documentElement());
        // Readers that count errors without throwing also make the load fail here.
        return ErrorCount == 0;
    } catch (const std::exception&) {
        IncErrorCount();
        return false;
    }
}

void TMcuInfoAbstract::SetCurrentSpace(int index)
{
    CurrentSpace = index >= 0 && index < SpaceCount ? Spaces[size_t(index)] : nullptr;
}

bool TMcuInfoAbstract::ReadRange(const XmlNode& node, int64_t& min, int64_t& max, bool wide)
{
    auto parse = [wide](const std::string& text) -> std::optional<int64_t> {
        if (wide)
            return parseQlkInt64(text);
        // A narrow bound is parsed on 32 bits and then converted to int64, so a negative value
        // stays negative.
        const std::optional<int32_t> v = parseQlkInt32(text);
        return v ? std::optional<int64_t>(*v) : std::nullopt;
    };
    try {
        const std::optional<int64_t> lo = parse(node.child("MIN_ADDR").textUtf8());
        if (!lo)
            return false;
        min = *lo;
        // MAX_ADDR is only read after MIN_ADDR is valid. A missing child throws from child(), and
        // the catch below counts that once.
        const std::optional<int64_t> hi = parse(node.child("MAX_ADDR").textUtf8());
        if (!hi)
            return false;
        max = *hi;
        return true;
    } catch (const std::exception&) {
        IncErrorCount();
        return false;
    }
}

void TMcuInfoAbstract::ReadRomRange(const XmlNode& node, bool wide)
{
    int64_t min = 0;
    int64_t max = 0;
    ReadRange(node, min, max, wide);
    // The range is appended even when ReadRange fails, with its unread bounds left at 0.
    Rom.emplace_back(min, max);
}

bool TMcuInfoAbstract::AddRamRange(const XmlNode& node, bool skipInvalid, int64_t* minOut, int64_t* maxOut, bool wide)
{
    int64_t min = 0;
    int64_t max = 0;
    const bool ok = ReadRange(node, min, max, wide);
    if (minOut)
        *minOut = min;
    if (maxOut)
        *maxOut = max;
    // Without a current space nothing is appended, but the bounds still reach minOut and maxOut.
    if ((!ok && skipInvalid) || !CurrentSpace)
        return ok;
    SplitRamRange(*CurrentSpace, min, max, true, wide);
    return ok;
}

void TMcuInfoAbstract::SplitRamRange(TArrRamRanges& space, int64_t min, int64_t max, bool split, bool wide)
{
    // Lengths wrap as the stored sizes do; computed unsigned so no overflow is undefined.
    auto length = [wide](int64_t lo, int64_t hi) -> int64_t {
        if (wide)
            return int64_t(uint64_t(hi) - uint64_t(lo) + 1u);
        // Narrow lengths wrap on 32 bits. For example, min 0 and max -1 give length 0, so that
        // range is kept as one piece.
        return int32_t(uint32_t(hi) - uint32_t(lo) + 1u);
    };
    if (!split || length(min, max) <= 256 || m_piecesLeft <= 0) {
        space.emplace_back(min, max);
        return;
    }
    // For example, 0x100..0x3FF (768 bytes) gives 0x100..0x1FF and 0x200..0x2FF here, then
    // 0x300..0x3FF below, using three pieces. The loop stops with one piece of budget left so that
    // the remainder can take it.
    while (length(min, max) > 256 && m_piecesLeft > 1) {
        space.emplace_back(min, int64_t(uint64_t(min) + 255u));
        min = int64_t(uint64_t(min) + 256u);
        --m_piecesLeft;
    }
    // The last piece, or past the budget the whole rest: the sizes stay the same either way.
    space.emplace_back(min, max);
    --m_piecesLeft;
}

void TMcuInfoAbstract::ReadEeprom(const XmlNode& node, bool onlyOnSuccess)
{
    int64_t min = 0;
    int64_t max = 0;
    // Without onlyOnSuccess, HasEeprom is set before reading. A failed read therefore still
    // reports an EEPROM, with its bounds left at 0 or at the MIN_ADDR that was read.
    if (!onlyOnSuccess)
        HasEeprom = true;
    const bool ok = ReadRange(node, min, max);
    if (onlyOnSuccess) {
        if (!ok)
            return;
        HasEeprom = true;
    }
    Eeprom.SetRange(min, max);
}

void TMcuInfoAbstract::ReadInterrupts(const XmlNode& node, const char* numberName, const char* nameName)
{
    try {
        ForEachElement(node, [&](const XmlNode& entry) {
            const std::optional<int32_t> number = parseQlkInt32(entry.child(numberName).textUtf8());
            // An entry with an invalid number is skipped without counting. An exception in any
            // entry ends the walk with one error, and the vectors already added are still sorted.
            if (!number)
                return;
            const XmlNode name = entry.child(nameName);
            Interrupts.addObject(SizesOnly() ? QString() : name.text(), *number);
        });
    } catch (const std::exception&) {
        IncErrorCount();
    }
    SortInterrupts();
}

void TMcuInfoAbstract::SortInterrupts()
{
    // The exchange sort of the file's own order: equal numbers may change places, as they always did.
    const int n = Interrupts.count();
    // Files list their vectors in order; the exchange loop would then move nothing.
    bool ordered = true;
    for (int i = 1; i < n && ordered; ++i)
        ordered = Interrupts.object(i - 1) <= Interrupts.object(i);
    if (ordered)
        return;
    if (n > MaxExchangeSortEntries) {
        // The exchange loop is quadratic; a hostile file with a million vectors would hang the
        // search. Far beyond any real device, a stable sort gives the same order but for ties.
        QList<StringObjectList<int32_t>::Entry> entries = Interrupts.entries();
        std::stable_sort(
            entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.object < b.object; });
        Interrupts.clear();
        for (const auto& e : entries)
            Interrupts.addObject(e.string, e.object);
        return;
    }
    // Each position i gets any smaller later number swapped in, which can reorder equal numbers.
    // For example, 5a, 5b, 1 becomes 1, 5b, 5a.
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            if (Interrupts.object(j) < Interrupts.object(i))
                Interrupts.exchange(i, j);
        }
    }
}

int32_t TMcuInfoAbstract::CheckVectorSpacing()
{
    int32_t spacing = 0;
    if (Interrupts.count() >= 2)
        spacing = int32_t(uint32_t(Interrupts.object(1)) - uint32_t(Interrupts.object(0)));
    if (spacing < 1)
        IncErrorCount();
    return spacing;
}

void TMcuInfoAbstract::ReadLibraries(const XmlNode& node)
{
    try {
        ForEachElement(node, [&](const XmlNode& entry) {
            // TYPE and ALIAS are looked up before the size-only return, so a missing one throws
            // and is counted in both load kinds.
            const XmlNode typeNode = entry.child("TYPE");
            const QString file = entry.child("FILE").text();
            const XmlNode aliasNode = entry.child("ALIAS");
            // Blank after trimming: nothing but spaces and control characters.
            if (std::all_of(file.cbegin(), file.cend(), [](QChar c) { return c.unicode() <= u' '; }))
                IncErrorCount();
            if (SizesOnly())
                return;
            const QString type = typeNode.text();
            const QString alias = aliasNode.text();
            if (type.compare(QLatin1String("SYSTEM"), Qt::CaseInsensitive) == 0) {
                SystemLibraryAliases.append(alias);
                SystemLibraryFiles.append(file);
            } else {
                LibraryFiles.append(file);
                // The alias carries the index of the file it was appended with, so the two lists
                // stay paired.
                LibraryAliases.addObject(alias, int(LibraryFiles.size() - 1));
            }
        });
    } catch (const std::exception&) {
        IncErrorCount();
    }
}

bool TMcuInfoAbstract::ReadIcdNumbers(const XmlNode& icd)
{
    const XmlNode breakpoints = icd.childOptional("HWBRKPNO");
    if (!breakpoints.isNull()) {
        if (const std::optional<int32_t> v = parseQlkInt32(breakpoints.textUtf8()))
            IcdHwBreakpoints = *v;
    }
    const XmlNode start = icd.childOptional("START_ADDR");
    if (!start.isNull()) {
        if (const std::optional<int32_t> v = parseQlkInt32(start.textUtf8()))
            IcdStartAddr = *v;
    }
    // This reports whether both children are present, not whether they are valid: an unparsable
    // number still counts as there.
    return !breakpoints.isNull() && !start.isNull();
}

bool TMcuInfoAbstract::ReadIcdElement(const XmlNode& icd, std::vector<TRange>& reserved, bool wide)
{
    const bool present = ReadIcdNumbers(icd);
    if (const XmlNode bad = icd.childOptional("BADRAM"); !bad.isNull()) {
        ForEachInRun(bad, [&](const XmlNode& element) {
            int64_t min = 0;
            int64_t max = 0;
            ReadRange(element, min, max, wide);
            reserved.emplace_back(min, max);
        });
    }
    return present;
}

bool TMcuInfoAbstract::IsElementNamed(const XmlNode& node, const char* name)
{
    // The && short-circuit keeps a null node away from raw(). The strcmp comparison counts letter
    // case.
    return !node.isNull() && node.isElement() && std::strcmp(node.raw().name(), name) == 0;
}

bool TMcuInfoAbstract::IsExistingFile(const QString& fileName)
{
    std::error_code error;
    // The error_code overload reports failure through error instead of throwing. encodeName gives
    // the local file-system encoding of the name.
    return !fileName.isEmpty() && std::filesystem::is_regular_file(QFile::encodeName(fileName).toStdString(), error);
}

QString TMcuInfoAbstract::UpperBaseName(const QString& fileName)
{
    // Both separators count, and only the last dot is cut. For example, "C:\dev/abc.x.qlk" gives
    // "ABC.X".
    const qsizetype slash = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    QString name = fileName.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    for (QChar& c : name) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return name;
}
