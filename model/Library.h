#pragma once

#include "model/CompilerInfo.h"

#include <QString>
#include <QStringList>

// A handle of a package-tree node; the model only keeps it for the application, which alone
// sets and reads it.
using TreeNodeHandle = void*;

// One library of a package: its files, the devices it supports and the libraries it uses.
class TLibrary
{
public:
    TLibrary() = default;
    TLibrary(const TLibrary&) = delete;
    TLibrary& operator=(const TLibrary&) = delete;

    // Copies the lists, Name and MainFile; not the node handles.
    void Assign(const TLibrary* Source);
    // Appends Device unless the list already holds it (letter case ignored); True when appended.
    bool AddDevice(const QString& Device);
    // True when Device was in the list (letter case ignored) and is now removed.
    bool RemoveDevice(const QString& Device);

    // Package-relative paths ".\Uses\" + file name: sources, headers, include files, compiled libraries.
    QStringList Files;
    // Supported device names; the object slot may carry the compiler's flag of the device.
    DeviceList Devices;
    // Names of the libraries this library uses.
    QStringList Dependencies;
    // The library's alias.
    QString Name;
    // Base name (no folder, no extension) of the main file; empty while there is none.
    QString MainFile;

    TreeNodeHandle LibraryNode = nullptr;
    TreeNodeHandle DependencyNode = nullptr;
    TreeNodeHandle MainFileNode = nullptr;
    TreeNodeHandle OtherFilesNode = nullptr;
};
