#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

enum class WholeFileStatus {
    Read, // the whole file is in the buffer
    Short, // the file ended before the size it had when opened; the buffer holds what was there
    Missing, // nothing of that name
    NotAFile, // a folder, pipe, device... (or a link, where links are refused): never read, never waited on
    TooLarge, // over the caller's cap; nothing read
    Failed, // any other error (errorNumber says which)
};

// Reads a whole regular file through one descriptor: the path is looked up once, where testing for
// the file and then opening it looks it up twice or more (searches read hundreds of files). Opened
// without blocking, so a pipe under the name does not hold the reader up. The buffer's storage is
// reused when it is large enough and not shared. Without FollowLinks a link at the path is not
// read through.
WholeFileStatus ReadWholeFile(
    const QString& path, int64_t maxSize, QByteArray& buffer, int* errorNumber = nullptr, bool FollowLinks = true);
