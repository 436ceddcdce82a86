#pragma once

#include <QtGlobal>

// The layout of a package backup file (.pckgb), written by the stand-in packer. All integers are
// little-endian; a text is a UInt32 byte count and that many UTF-8 bytes.
//
//   magic        8 bytes  "PMPCKGB" and a NUL
//   version      UInt32   FormatVersion
//   compiler     text     product name of the compiler the packages were installed for
//   count        UInt32   number of packages that follow
//   per package: name     text     the package's name as the installed list gives it
//                size     UInt64   byte count of the package file
//                data     size bytes, the package file (.qpkg) as it was installed
//
// Nothing follows the last package.
namespace PackageBackupFormat {

inline constexpr char Magic[] = { 'P', 'M', 'P', 'C', 'K', 'G', 'B', '\0' };
constexpr int MagicSize = int(sizeof(Magic));
constexpr quint32 FormatVersion = 1;

inline constexpr char Extension[] = ".pckgb";

// Names and compiler names are short; a longer count is a damaged file, not a name.
constexpr quint32 MaxTextBytes = 4096;
// The smallest package record: an empty name and an empty file.
constexpr qint64 MinRecordSize = 4 + 8;

// Package files are copied through a buffer of this size, whatever their size.
constexpr qint64 CopyChunkSize = 256 * 1024;

} // namespace PackageBackupFormat
