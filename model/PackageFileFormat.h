#pragma once

#include <QString>
#include <QtGlobal>

// The layout of a .qpkg package file. All integers are little-endian; texts are an Int32 byte
// count and that many Windows-1252 bytes; an embedded file is an Int64 size and its bytes.
namespace PackageFileFormat {

// The only magic there is: "V" and a 24-bit version. Files of version 0 start with the name.
constexpr quint8 HeaderTag = 0x56;
constexpr int HeaderSize = 4;

constexpr qint32 WrittenVersion = 3;
// Library records carry their dependency names from this version on.
constexpr qint32 FirstVersionWithDependencies = 1;
// Stored paths name their group folder (".\Uses\...") from this version on; definition files
// are then stored under their bare name.
constexpr qint32 FirstVersionWithGroupFolders = 3;

inline constexpr char Extension[] = ".qpkg";

inline bool hasPackageExtension(const QString& fileName)
{
    return fileName.endsWith(QLatin1String(Extension), Qt::CaseInsensitive);
}

// Results of TLibraryPackage::LoadFromFile and SaveToFile.
constexpr int LoadOk = 0;
constexpr int LoadFileNotFound = 1;
constexpr int LoadWrongExtension = 2;
constexpr int LoadReadError = 3;
constexpr int SaveOk = 0;
constexpr int SaveFailed = 1;

// Package-relative paths keep the Windows form of the file.
inline constexpr char CurrentFolderPrefix[] = ".\\";
inline constexpr char UsesPrefix[] = ".\\Uses\\";
inline constexpr char HelpPrefix[] = ".\\Help\\";
inline constexpr char ExamplesPrefix[] = ".\\Examples\\";

inline constexpr char UsesFolder[] = "Uses";
inline constexpr char HelpFolder[] = "Help";
inline constexpr char ExamplesFolder[] = "Examples";

// Embedded files are copied through a buffer of this size, whatever their size.
constexpr qint64 CopyChunkSize = 256 * 1024;

} // namespace PackageFileFormat
