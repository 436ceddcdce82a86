#pragma once

#include "model/StringObjectList.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

// 1-based position of the first SubText in Text, 0 when there is none; also stored in Position.
int PosOf(const QString& SubText, const QString& Text, int& Position);

// Text without its tags, each from a "<" to the next ">" after it; from a "<" that is never
// closed the rest is kept as it is.
QString StripTags(const QString& Text);

// A whole text read as a 32-bit number in the syntax of the device definition files: leading
// blanks, an optional sign, then decimal digits or "$", "x", "X", "0x", "0X" and hexadecimal digits.
bool TryStrToInt(QStringView Text, qint32& Value);

// Whether the name, without every "LIN", ends in four characters that read as a number in the
// syntax of the device definition files.
bool EndsWithFourDigits(const QString& Name);

// The file-name part of a path ("\" or "/" separated), cut before its first ".".
QString ExtractFileBaseName(const QString& Path);

// The index of the first entry equal to Text without regard to letter case; -1 when there is none.
qsizetype IndexOfText(const QStringList& List, const QString& Text);

// Ascending by object value, exchanging entries i and j (i < j) whenever object i is greater:
// the device readers' output order depends on this exact loop, which is not a stable sort.
template <typename T> void SortStringsByObject(StringObjectList<T>& List)
{
    const int count = List.count();
    for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            if (static_cast<qint32>(List.object(i)) > static_cast<qint32>(List.object(j)))
                List.exchange(i, j);
        }
    }
}
