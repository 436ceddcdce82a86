#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// Largest compiled library file the readers open. Device definitions are far smaller; the cap keeps a
// hostile or mistaken file from making the readers hold gigabytes of records.
constexpr int64_t MaxLibraryFileSize = 16 * 1024 * 1024;

// Reads a whole compiled library file into data, reusing its storage when it is large enough and not
// shared. Only regular files up to MaxLibraryFileSize are read; on failure the result is false and error
// says why.
bool ReadLibraryFileData(const QString& path, QByteArray& data, QString& error);
