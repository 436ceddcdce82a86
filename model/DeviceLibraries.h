#pragma once

#include <QString>
#include <QStringList>

// Library kinds of a device definition's LIBRARIES section, as TypeMask bits.
constexpr int DeviceLibrarySystem = 1;
constexpr int DeviceLibraryRegular = 2;
constexpr int DeviceLibraryUser = 4;

// Appends to Aliases (unless already there, letter case ignored) the ALIAS of every library of
// the definition file whose TYPE is one of the kinds in TypeMask. A missing file adds nothing;
// a file that cannot be read or is not well-formed XML throws XmlError.
void LoadDeviceLibraries(const QString& DefinitionFile, QStringList& Aliases, int TypeMask);
