#pragma once

#include <QtGlobal>

// Layout of the compiled help file (".chm"): an ITSF header, a directory (ITSP header and PMGL/PMGI
// chunks) and the content, whose section 0 is stored and section 1 LZX-compressed.
namespace ChmFormat {

constexpr char ItsfSignature[] = "ITSF";
constexpr char ItspSignature[] = "ITSP";
constexpr char ListingSignature[] = "PMGL";
constexpr char IndexSignature[] = "PMGI";

constexpr qint64 ItsfV2Size = 0x58;
constexpr qint64 ItsfV3Size = 0x60;
constexpr qint64 ItsfDirectoryOffsetAt = 0x48;
constexpr qint64 ItsfDirectoryLengthAt = 0x50;
constexpr qint64 ItsfDataOffsetAt = 0x58;
constexpr qint64 ItspSize = 0x54;
constexpr qint64 ItspChunkSizeAt = 0x10;
constexpr qint64 ItspIndexRootAt = 0x1C;
constexpr qint64 ItspIndexHeadAt = 0x20;
constexpr qint64 ListingHeaderSize = 0x14;
constexpr qint64 IndexHeaderSize = 0x08;
constexpr int MaxPathLength = 512;
constexpr int MaxEncodedIntSize = 9;

constexpr char ResetTableObject[]
    = "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable";
constexpr char ControlDataObject[] = "::DataSpace/Storage/MSCompressed/ControlData";
constexpr char ContentObject[] = "::DataSpace/Storage/MSCompressed/Content";
// The objects chmlib looks up by name itself when it opens a file; every other object it reads
// through the directory entry we hand it.
constexpr const char* LibraryObjects[] = { ResetTableObject, ControlDataObject, ContentObject };
constexpr qint64 ResetTableSize = 0x28;
constexpr qint64 ControlDataMinSize = 0x18;
constexpr char ControlDataSignature[] = "LZXC";
constexpr int MinWindowBits = 15;
constexpr int MaxWindowBits = 21;

constexpr char SystemObject[] = "/#SYSTEM";
constexpr char ContextIdsObject[] = "/#IVB";
constexpr char StringsObject[] = "/#STRINGS";
constexpr quint16 SystemContentsFile = 0;
constexpr quint16 SystemIndexFile = 1;
constexpr quint16 SystemDefaultTopic = 2;
constexpr quint16 SystemTitle = 3;
constexpr quint16 SystemLocale = 4;

// Limits of what we read from a file: a help file of this program is far below them.
constexpr qint64 MaxChunkSize = 0x10000;
constexpr qint64 MaxDirectorySize = 16 * 1024 * 1024;
constexpr qint64 MaxObjectSize = 32 * 1024 * 1024;
constexpr qint64 MaxCompressedBlockSize = 0x10000;

} // namespace ChmFormat
