/*
 * TLibrary methods that copy every field from another library and add or remove a device name,
 * with each device change reporting whether the list changed.
 */
#include "model/Library.h"

void TLibrary::Assign(const TLibrary* Source)
{
    // A null source, or the library itself, leaves every field unchanged.
    if (!Source || Source == this)
        return;
    Files = Source->Files;
    Devices = Source->Devices;
    Dependencies = Source->Dependencies;
    Name = Source->Name;
    MainFile = Source->MainFile;
}

bool TLibrary::AddDevice(const QString& Device)
{
    // A device already in the list is not added twice.
    if (Devices.indexOf(Device) >= 0)
        return false;
    Devices.add(Device);
    return true;
}

bool TLibrary::RemoveDevice(const QString& Device)
{
    const int index = Devices.indexOf(Device);
    if (index < 0)
        return false;
    Devices.removeAt(index);
    return true;
}
