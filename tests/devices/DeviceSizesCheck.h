#pragma once

#include "readers/devices/DeviceSizes.h"

#include <QMetaType>
#include <QtTest>
#include <optional>

Q_DECLARE_METATYPE(DeviceSizes)

inline char* toString(const DeviceSizes& sizes)
{
    return QTest::toString(
        QStringLiteral("{ %1, %2, %3 }").arg(sizes.program).arg(sizes.data).arg(sizes.eeprom).toUtf8());
}

inline char* toString(const std::optional<DeviceSizes>& sizes)
{
    return sizes ? toString(*sizes) : qstrdup("no file");
}

// The sizes the search reads, which load only what the sizes depend on, once they are found equal
// to those of a full load of the same file; a difference fails the running test.
inline std::optional<DeviceSizes> CheckedDeviceSizes(int architecture, const QString& deviceName, const QString& path)
{
    const std::optional<DeviceSizes> sizes = ReadDeviceSizes(architecture, deviceName, path);
    QTest::qCompare(sizes, ReadDeviceSizesFullLoad(architecture, deviceName, path), "size-only read", "full load",
        __FILE__, __LINE__);
    return sizes;
}
