/*
 * Implements the memory search. Each device's program, data and EEPROM sizes are read from its
 * definition file and compared against up to three ticked criteria. The number of criteria met is
 * handed to the device walk, which decides from it and the search choice whether the device is
 * taken.
 */
#include "app/devices/MemorySearch.h"

#include "app/devices/DefsFolderIndex.h"
#include "app/devices/DeviceListOps.h"
#include "model/LibraryPackage.h"
#include "readers/devices/DeviceSizes.h"

QStringList SizeOperatorTexts()
{
    return { QStringLiteral("Is equal to (=)"), QStringLiteral("Is greater than (>)"),
        QStringLiteral("Is greater or equal to (>=)"), QStringLiteral("Is less than (<)"),
        QStringLiteral("Is less or equal to (<=)"), QStringLiteral("Is NOT equal to (<>)") };
}

// The item index is cast straight to SizeOperator, and an index outside 0 to 5 reaches the final
// return. For example, Size 4096, index 2 and Value 4096 is met, since 4096 >= 4096.
bool SizeMeets(int32_t Size, int OperatorIndex, int32_t Value)
{
    switch (SizeOperator(OperatorIndex)) {
    case SizeOperator::Equal:
        return Size == Value;
    case SizeOperator::Greater:
        return Size > Value;
    case SizeOperator::GreaterOrEqual:
        return Size >= Value;
    case SizeOperator::Less:
        return Size < Value;
    case SizeOperator::LessOrEqual:
        return Size <= Value;
    case SizeOperator::NotEqual:
        return Size != Value;
    }
    return false;
}

int32_t StrToInt32(const QString& Text)
{
    bool ok = false;
    // Base 10 only, so an empty text, a text such as 0x10 or a number beyond int range fails and
    // throws.
    const int value = Text.toInt(&ok, 10);
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(Text).toStdString());
    return int32_t(value);
}

int MemoryFilter::CriteriaCount() const
{
    return int(Program.Ticked) + int(Data.Ticked) + int(Eeprom.Ticked);
}

// Example: sizes 8192, 512 and 0, with program >= 4096 and EEPROM = 0 ticked, give 1, because the
// zero EEPROM size fails before its value is compared. A value is parsed only when its row is
// ticked.
int CountMemoryCriteria(const DeviceSizes& Sizes, const MemoryFilter& Filter)
{
    int k = 0;
    auto meets
        = [](const MemoryCriterion& c, int32_t size) { return SizeMeets(size, c.Operator, StrToInt32(c.Value)); };
    if (Filter.Program.Ticked && meets(Filter.Program, Sizes.program))
        ++k;
    if (Filter.Data.Ticked && meets(Filter.Data, Sizes.data))
        ++k;
    if (Filter.Eeprom.Ticked && Sizes.eeprom > 0 && meets(Filter.Eeprom, Sizes.eeprom))
        ++k;
    return k;
}

int ApplyMemoryFilter(TLibraryPackage* Package, bool SelectMode, ISearchProgress& Progress, const MemoryFilter& Filter)
{
    const int n = Filter.CriteriaCount();
    if (n == 0 || !CurrentLibraryOf(Package))
        return 0;
    // A value found wrong only at the first device with EEPROM would stop a search half-way; say so
    // before anything is read.
    for (const MemoryCriterion* c : { &Filter.Program, &Filter.Data, &Filter.Eeprom }) {
        if (c->Ticked)
            StrToInt32(c->Value);
    }
    WalkSetup setup;
    setup.CriteriaCount = n;
    setup.Choice = Filter.Choice;
    setup.Rounding = BarRounding::Truncate;
    const DefsFolderIndex defs(Package->Compiler);
    const int architecture = int(Package->Compiler.Architecture);
    // One reader, and with it one buffer, for every file of the search.
    DeviceSizeReader reader;
    return RunDeviceWalk(Package, SelectMode, Progress, setup, [&](const QString& Device, int& K) {
        // When no path is found for the .qlk file, the device is not counted and the walk goes on.
        const QString file = defs.FilePath(Device + QStringLiteral(".qlk"));
        if (file.isEmpty())
            return false;
        // The reader finds out whether the file is there as it opens it: no test of the path first.
        const std::optional<DeviceSizes> sizes = reader.Read(architecture, Device, file);
        if (!sizes)
            return false;
        K = CountMemoryCriteria(*sizes, Filter);
        return true;
    });
}
