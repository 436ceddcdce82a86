/*
 * Converts Windows-1252 bytes to text. It decodes them as Latin-1 and then replaces the characters
 * 0x80 to 0x9F from a 32-entry table.
 */
#include "readers/libraries/AnsiText.h"

#include <array>

namespace {

// 0x80..0x9F, where Windows-1252 differs from Latin-1; the five unassigned bytes keep their Latin-1 value.
constexpr std::array<char16_t, 32> HighControlBlock { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178 };

} // namespace

QString ansiToQString(std::string_view bytes)
{
    QString text = QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // For example, byte 0x80 becomes U+20AC from index 0 of the table; every other character
        // is already right after the Latin-1 step.
        if (c >= 0x80 && c <= 0x9F)
            text[i] = QChar(HighControlBlock[c - 0x80]);
    }
    return text;
}
