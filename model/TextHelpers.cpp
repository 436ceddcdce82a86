/*
 * Small text routines shared by the device readers. TryStrToInt takes a whole text or nothing,
 * refusing stray characters and values past 32 bits, and EndsWithFourDigits rests on it; the other
 * routines are plain scans that report a miss as 0 or -1.
 */
#include "model/TextHelpers.h"

#include <algorithm>
#include <limits>

int PosOf(const QString& SubText, const QString& Text, int& Position)
{
    // indexOf gives -1 on a miss, which +1 turns into 0; an empty SubText is given 0 here, not the
    // match at 1 that indexOf would report.
    Position = SubText.isEmpty() ? 0 : int(Text.indexOf(SubText)) + 1;
    return Position;
}

QString StripTags(const QString& Text)
{
    QString result;
    QStringView rest(Text);
    for (;;) {
        const qsizetype open = rest.indexOf(QLatin1Char('<'));
        if (open < 0)
            break;
        result += rest.left(open);
        // The search for ">" starts after the "<", so a ">" before any "<" stays as text:
        // "a>b<c>d" gives "a>bd".
        const qsizetype close = rest.indexOf(QLatin1Char('>'), open + 1);
        if (close < 0) {
            // The unclosed "<" and everything after it are kept whole.
            rest = rest.mid(open);
            break;
        }
        rest = rest.mid(close + 1);
    }
    result += rest;
    return result;
}

bool TryStrToInt(QStringView Text, qint32& Value)
{
    qsizetype i = 0;
    while (i < Text.size() && Text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < Text.size() && (Text[i] == QLatin1Char('+') || Text[i] == QLatin1Char('-'))) {
        negative = Text[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    // A hex prefix may follow the sign, so "-$10" reads -16; "0x" needs a character after the "0",
    // so a lone "0" stays decimal.
    if (i < Text.size()
        && (Text[i] == QLatin1Char('$') || Text[i] == QLatin1Char('x') || Text[i] == QLatin1Char('X'))) {
        base = 16;
        ++i;
    } else if (i + 1 < Text.size() && Text[i] == QLatin1Char('0')
        && (Text[i + 1] == QLatin1Char('x') || Text[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // Nothing left after blanks, sign or prefix is no number: "", "-", "$" and "0x" all fail.
    if (i >= Text.size())
        return false;
    quint64 magnitude = 0;
    for (; i < Text.size(); ++i) {
        const char16_t c = Text[i].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0 || digit >= base)
            return false;
        magnitude = magnitude * base + digit;
        // Hexadecimal texts may fill all 32 bits and wrap to a negative value.
        const quint64 limit
            = base == 16 ? 0xFFFFFFFFull : quint64(std::numeric_limits<qint32>::max()) + (negative ? 1 : 0);
        // Decimal allows one more on the negative side, so "-2147483648" parses and "2147483648"
        // fails; checking after each digit keeps the 64-bit magnitude far from wrapping.
        if (magnitude > limit)
            return false;
    }
    // Hexadecimal keeps its bit pattern: "$FFFFFFFF" reads -1, and "-$FFFFFFFF" negates that to 1.
    const qint64 signedValue = base == 16 ? qint64(qint32(quint32(magnitude))) : qint64(magnitude);
    Value = qint32(negative ? -signedValue : signedValue);
    return true;
}

bool EndsWithFourDigits(const QString& Name)
{
    if (Name.size() < 5)
        return false;
    QString rest = Name;
    // Every "LIN" is cut before the last four characters are taken, so "AB1234LIN" checks "1234";
    // the length test above is made on the uncut name.
    rest.remove(QStringLiteral("LIN"), Qt::CaseSensitive);
    qint32 value;
    return TryStrToInt(QStringView(rest).right(4), value);
}

QString ExtractFileBaseName(const QString& Path)
{
    // Either separator counts and the later one wins; with neither, -1 + 1 keeps the whole path.
    const qsizetype slash = std::max(Path.lastIndexOf(QLatin1Char('/')), Path.lastIndexOf(QLatin1Char('\\')));
    const QString name = Path.mid(slash + 1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

qsizetype IndexOfText(const QStringList& List, const QString& Text)
{
    for (qsizetype i = 0; i < List.size(); ++i) {
        if (List.at(i).compare(Text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}
