#pragma once

#include "model/StringObjectList.h"
#include "model/XmlDocument.h"
#include "readers/devices/Range.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

// Raised by a reading step that gives up on a file (an invalid number where one is required, a
// core description without all its groups); caught where the family counts its errors.
class QlkError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The description of one device, read from its definition file (.qlk). One class per architecture
// family derives from it and reads that family's own elements; this class holds what they share:
// program memory, data-memory spaces, EEPROM, interrupts, libraries, debugger data, the shared
// element readers and the load flow.
class TMcuInfoAbstract
{
public:
    static constexpr int SpaceCount = 9;

    TMcuInfoAbstract();
    virtual ~TMcuInfoAbstract();
    TMcuInfoAbstract(const TMcuInfoAbstract&) = delete;
    TMcuInfoAbstract& operator=(const TMcuInfoAbstract&) = delete;

    // True when the file exists and was read without a counted error. Never throws.
    virtual bool LoadFromFile(const QString& fileName);
    // A load of data, the bytes of the file fileName, parsed into document, that reads only what
    // the program, data and EEPROM sizes depend on: Rom, the family's data space and what its data
    // size subtracts, HasEeprom and Eeprom come out as a full load of the same file gives them, also
    // where an error ends the load early; interrupts, libraries, debugger data, maps and
    // instruction tables are left empty.
    void LoadSizesFromData(const QString& fileName, const QByteArray& data, XmlDocument& document);
    // Forgets everything read.
    virtual void Clear();
    virtual void SetIcdMode(bool value) { IcdMode = value; }
    // Marks a byte of the current space as used.
    virtual void ReserveAddress(int64_t addr);

    int32_t IncErrorCount() { return ++ErrorCount; }
    // Max of the last program-memory range; 0 when there is none.
    int64_t GetLastRomAddress() const;
    bool IsAddressFree(int64_t addr) const;
    // The sum of Max - Min + 1 over the current space's ranges on 32 bits; 0 without a current space.
    int32_t GetSpaceSize() const;
    // A regular file (a folder of that name is not one).
    static bool IsExistingFile(const QString& fileName);

    int32_t ErrorCount = 0;
    uint16_t BitIndex = 16;
    int64_t BitByteAddress = 0;
    TArrRamRanges* CurrentSpace = nullptr;
    TRange ScratchRange;
    StringObjectList<int32_t> Interrupts;
    QStringList LibraryFiles;
    // Each alias carries the index of its file in LibraryFiles.
    StringObjectList<int> LibraryAliases;
    QStringList SystemLibraryFiles;
    QStringList SystemLibraryAliases;
    // Points at the family's arrays; nullptr where a family has no space of that index.
    std::array<TArrRamRanges*, SpaceCount> Spaces {};
    int32_t IcdStartAddr = -1;
    bool IcdMode = false;
    int32_t IcdHwBreakpoints = 1;
    bool HasEeprom = false;
    TRange Eeprom;
    std::vector<TRange> Rom;

    // Pieces a single load may cut data memory into; further ranges are kept whole. A real device
    // has a few thousand at most; a hostile file cannot make more.
    static constexpr int64_t MaxPiecesPerLoad = int64_t(1) << 20;
    // Vector tables up to this length are sorted by the exchange loop the files were always read with.
    static constexpr int MaxExchangeSortEntries = 4096;

protected:
    // What a family takes from the file name, and resets, before a load.
    virtual void PrepareLoad(const QString& /*fileName*/) { }
    // Steps after the family's file-name presets: Clear, the missing-file test, the XML load and
    // ParseDocument. Every error that escapes the parse counts once.
    bool RunLoad(const QString& fileName);
    virtual void ParseDocument(const XmlNode& root) = 0;
    // Within a load by LoadSizesFromData: a reader leaves out what the sizes never read, and keeps
    // every step that decides how far the load gets.
    bool SizesOnly() const { return m_sizesOnly; }

    // The space of that index (nullptr when the family has none) becomes the current space.
    void SetCurrentSpace(int index);

    // Reads MIN_ADDR and, when it is valid, MAX_ADDR. False unless both are valid numbers; a missing
    // one counts one error. A bound that is not read or not valid is left as the caller preset it.
    bool ReadRange(const XmlNode& node, int64_t& min, int64_t& max, bool wide = false);
    // Appends the ROM element's range to Rom whatever ReadRange reports.
    void ReadRomRange(const XmlNode& node, bool wide = false);
    // Appends a RAM-like element to the current space in pieces of at most 256 bytes. With
    // skipInvalid an element whose range does not read is left out.
    bool AddRamRange(
        const XmlNode& node, bool skipInvalid, int64_t* minOut = nullptr, int64_t* maxOut = nullptr, bool wide = false);
    // Appends [min, max] to space: whole when split is false or it holds at most 256 bytes (length on
    // 32 bits, or 64 with wide), else in 256-byte pieces from min upward.
    void SplitRamRange(TArrRamRanges& space, int64_t min, int64_t max, bool split, bool wide = false);
    // HasEeprom and the bounds; with onlyOnSuccess both stay untouched when the range does not read.
    void ReadEeprom(const XmlNode& node, bool onlyOnSuccess);
    // Adds the vectors of an IVT-like element to Interrupts and sorts them by number. A size-only
    // load, which reads them only for the errors they count, keeps the numbers without names.
    void ReadInterrupts(const XmlNode& node, const char* numberName, const char* nameName);
    // The difference of the first two vector numbers (0 with fewer than two); below 1 counts one error.
    int32_t CheckVectorSpacing();
    // A size-only load counts the errors of the entries but keeps none.
    void ReadLibraries(const XmlNode& node);
    // HWBRKPNO and START_ADDR of an ICD element; an invalid number leaves its field unchanged.
    // True when both children exist.
    bool ReadIcdNumbers(const XmlNode& icd);
    // An ICD element: its numbers (ReadIcdNumbers), then its run of BADRAM ranges appended whole to
    // reserved (bounds as ReadRange reads them, from 0). True when both numbers are there.
    bool ReadIcdElement(const XmlNode& icd, std::vector<TRange>& reserved, bool wide = false);
    // Calls visit for the element and for each following sibling that is an element of the same
    // name; any other node ends the run.
    template <typename Visit> static void ForEachInRun(const XmlNode& first, Visit&& visit)
    {
        const char* runName = first.raw().name();
        for (XmlNode node = first; IsElementNamed(node, runName); node = node.nextSibling())
            visit(node);
    }
    // Whether node is an element of exactly that name (letter case counted).
    static bool IsElementNamed(const XmlNode& node, const char* name);
    // The element children of node in document order.
    template <typename Visit> static void ForEachElement(const XmlNode& node, Visit&& visit)
    {
        for (XmlNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
            if (child.isElement())
                visit(child);
        }
    }

    // The byte that receives the next bit variable of an allocator: the current one while it has a
    // bit left, else a new one from allocateByte(addr), which places one byte, reserves it and
    // gives the allocator's result. 0 when the bit has its byte in BitByteAddress; otherwise that
    // result, and the next bit request tries again rather than hand out bits of an address that
    // was never allocated.
    template <typename Addr, typename AllocateByte> int64_t TakeBitByte(Addr& addr, AllocateByte&& allocateByte)
    {
        if (BitIndex < 8)
            return 0;
        BitIndex = 0;
        const int64_t result = allocateByte(addr);
        if (result != 0) {
            BitIndex = 8;
            return result;
        }
        BitByteAddress = addr;
        return 0;
    }

    // Runs step; an error raised in it is ignored, as in the optional steps a file may get wrong
    // without the load counting it.
    template <typename Step> static void Guarded(Step&& step)
    {
        try {
            step();
        } catch (const std::exception&) { }
    }

    // The file's name without folder and extension, upper-cased (ASCII letters only).
    static QString UpperBaseName(const QString& fileName);
    // Sorts Interrupts by vector number (ReadInterrupts does it for the readers that use it).
    void SortInterrupts();

private:
    // Clear, the XML load by load and ParseDocument; every error that escapes them counts once.
    template <typename Load> bool ParseLoaded(XmlDocument& document, Load&& load);

    int64_t m_piecesLeft = MaxPiecesPerLoad;
    bool m_sizesOnly = false;
};
