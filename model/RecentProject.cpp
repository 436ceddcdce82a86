/*
 * Packs a file's local modification time into one 32-bit value, the date in the high half and the
 * time in the low half, and unpacks it again; -1 stands for a missing file both ways.
 */
#include "model/RecentProject.h"

#include <QFileInfo>

qint32 FileAgeOf(const QString& FileName)
{
    const QFileInfo info(FileName);
    if (!info.isFile())
        return -1;
    const QDateTime time = info.lastModified().toLocalTime();
    const QDate d = time.date();
    const QTime t = time.time();
    // The packed form holds the years 1980 to 2107.
    const int year = qBound(1980, d.year(), 2107);
    // Years from 2044 on set the top bit and give a negative result, but never -1, since no month
    // packs as 15.
    const quint32 date = quint32((year - 1980) << 9 | d.month() << 5 | d.day());
    // Seconds are kept halved in five bits, so 37 s packs as 18 and unpacks as 36.
    const quint32 clock = quint32(t.hour() << 11 | t.minute() << 5 | t.second() / 2);
    return qint32(date << 16 | clock);
}

QDateTime FileAgeToDateTime(qint32 FileAge)
{
    if (FileAge == -1)
        return QDateTime();
    const quint32 packed = quint32(FileAge);
    const quint32 date = packed >> 16;
    const quint32 clock = packed & 0xFFFF;
    return QDateTime(QDate(int(date >> 9) + 1980, int(date >> 5 & 0x0F), int(date & 0x1F)),
        QTime(int(clock >> 11), int(clock >> 5 & 0x3F), int(clock & 0x1F) * 2));
}
