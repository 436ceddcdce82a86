#pragma once

#include "app/devices/DeviceSearchWalk.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <stdexcept>

struct DeviceSizes;

// The six comparisons of a memory criterion, in the order of its drop-down box.
enum class SizeOperator { Equal = 0, Greater, GreaterOrEqual, Less, LessOrEqual, NotEqual };

// The drop-down box's item texts, index = SizeOperator.
QStringList SizeOperatorTexts();

// Whether Size compares to Value as the operator item says; any other item index is never met.
bool SizeMeets(int32_t Size, int OperatorIndex, int32_t Value);

// A value text that is not a whole 32-bit number.
class ConversionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The text as a 32-bit integer; throws ConversionError "'<text>' is not a valid integer value".
int32_t StrToInt32(const QString& Text);

// One row of the dialog: ticked or not, the operator item and the value edit's text.
struct MemoryCriterion
{
    bool Ticked = false;
    int Operator = int(SizeOperator::Equal);
    QString Value = QStringLiteral("0");
};

struct MemoryFilter
{
    MemoryCriterion Program;
    MemoryCriterion Data;
    MemoryCriterion Eeprom;
    SearchChoice Choice;

    // The number of ticked rows.
    int CriteriaCount() const;
};

// The ticked criteria the sizes meet, in the order program, data, EEPROM. The EEPROM criterion is
// met only by a device that has EEPROM, whatever the operator and value. Throws ConversionError
// for a ticked value that is not a number.
int CountMemoryCriteria(const DeviceSizes& Sizes, const MemoryFilter& Filter);

// The memory search over the package's compiler: each candidate's definition file is read with the
// description class of the compiler's architecture, and a device without one is skipped. Nothing
// happens without a ticked row. Every ticked value is checked before the walk, so a value that is
// not a number stops the search with ConversionError before anything is read or changed.
// Returns 1 when cancelled, 0 otherwise.
int ApplyMemoryFilter(TLibraryPackage* Package, bool SelectMode, ISearchProgress& Progress, const MemoryFilter& Filter);
