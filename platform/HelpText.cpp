#include "platform/HelpText.h"

#include <QHash>
#include <QList>
#include <QStringDecoder>

namespace HelpText {

namespace {

// Only the start of a page is searched; a declaration belongs in its head.
constexpr qsizetype HeadLength = 4096;
constexpr qsizetype MaxCharsetLength = 40;

struct LocaleCodePage
{
    quint16 language; // primary language, or a full identifier where the sub-language decides
    const char* codec;
};

// Full identifiers first: they decide where one language is written in two scripts.
constexpr LocaleCodePage FullLocales[] = {
    { 0x0404, "Big5" }, // Chinese, Taiwan
    { 0x0C04, "Big5" }, // Chinese, Hong Kong
    { 0x1404, "Big5" }, // Chinese, Macao
    { 0x0804, "GBK" }, // Chinese, People's Republic
    { 0x1004, "GBK" }, // Chinese, Singapore
    { 0x081A, "windows-1250" }, // Serbian, Latin
    { 0x0C1A, "windows-1251" }, // Serbian, Cyrillic
    { 0x082C, "windows-1251" }, // Azeri, Cyrillic
    { 0x0843, "windows-1251" }, // Uzbek, Cyrillic
};

constexpr LocaleCodePage PrimaryLanguages[] = {
    { 0x01, "windows-1256" }, // Arabic
    { 0x02, "windows-1251" }, // Bulgarian
    { 0x05, "windows-1250" }, // Czech
    { 0x08, "windows-1253" }, // Greek
    { 0x0D, "windows-1255" }, // Hebrew
    { 0x0E, "windows-1250" }, // Hungarian
    { 0x11, "Shift_JIS" }, // Japanese
    { 0x12, "windows-949" }, // Korean
    { 0x15, "windows-1250" }, // Polish
    { 0x18, "windows-1250" }, // Romanian
    { 0x19, "windows-1251" }, // Russian
    { 0x1A, "windows-1250" }, // Croatian
    { 0x1B, "windows-1250" }, // Slovak
    { 0x1C, "windows-1250" }, // Albanian
    { 0x1E, "windows-874" }, // Thai
    { 0x1F, "windows-1254" }, // Turkish
    { 0x20, "windows-1256" }, // Urdu
    { 0x22, "windows-1251" }, // Ukrainian
    { 0x23, "windows-1251" }, // Belarusian
    { 0x24, "windows-1250" }, // Slovenian
    { 0x25, "windows-1257" }, // Estonian
    { 0x26, "windows-1257" }, // Latvian
    { 0x27, "windows-1257" }, // Lithuanian
    { 0x29, "windows-1256" }, // Farsi
    { 0x2A, "windows-1258" }, // Vietnamese
    { 0x2C, "windows-1254" }, // Azeri, Latin
    { 0x2F, "windows-1251" }, // Macedonian
    { 0x3F, "windows-1251" }, // Kazakh
    { 0x40, "windows-1251" }, // Kyrgyz
    { 0x43, "windows-1254" }, // Uzbek, Latin
    { 0x44, "windows-1251" }, // Tatar
    { 0x50, "windows-1251" }, // Mongolian
};

constexpr char Western[] = "windows-1252";

bool isCharsetChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
        || c == '.' || c == ':';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// The value of "charset" inside one <meta ...> tag, or empty.
QByteArray charsetInTag(QByteArrayView tag)
{
    const QByteArray lower = tag.toByteArray().toLower();
    qsizetype at = lower.indexOf("charset");
    while (at >= 0) {
        qsizetype i = at + 7;
        while (i < lower.size() && isBlank(lower[i]))
            ++i;
        if (i < lower.size() && lower[i] == '=') {
            ++i;
            while (i < lower.size() && (isBlank(lower[i]) || lower[i] == '"' || lower[i] == '\''))
                ++i;
            const qsizetype start = i;
            while (i < lower.size() && i - start < MaxCharsetLength && isCharsetChar(lower[i]))
                ++i;
            if (i > start)
                return tag.sliced(start, i - start).toByteArray();
        }
        at = lower.indexOf("charset", at + 7);
    }
    return {};
}

// Elements that never hold others, or that the next one of their kind closes.
constexpr QLatin1StringView FlatElements[] = {
    QLatin1StringView("area"),
    QLatin1StringView("base"),
    QLatin1StringView("br"),
    QLatin1StringView("col"),
    QLatin1StringView("dd"),
    QLatin1StringView("dt"),
    QLatin1StringView("hr"),
    QLatin1StringView("img"),
    QLatin1StringView("input"),
    QLatin1StringView("li"),
    QLatin1StringView("link"),
    QLatin1StringView("meta"),
    QLatin1StringView("option"),
    QLatin1StringView("p"),
    QLatin1StringView("param"),
    QLatin1StringView("td"),
    QLatin1StringView("th"),
    QLatin1StringView("tr"),
    QLatin1StringView("wbr"),
};

bool isFlat(QStringView name)
{
    for (QLatin1StringView flat : FlatElements) {
        if (name.compare(flat, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isNameChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

} // namespace

PageNesting nestingOf(QStringView page)
{
    // The open elements as the text layout's parser keeps them: a closing tag closes the nearest open
    // element of its name and all opened after it, and is ignored when none is open. Names are kept
    // as hashes; the scan stops as soon as a limit is passed, so the stack stays small.
    struct Open
    {
        size_t name;
        bool table;
    };
    QList<Open> open;
    PageNesting deepest;
    int tables = 0;
    qsizetype nextClose = -2;
    qsizetype at = 0;
    const qsizetype n = page.size();
    while (at < n && deepest.elements <= MaxElementNesting && deepest.tables <= MaxTableNesting) {
        const qsizetype bracket = page.indexOf(u'<', at);
        if (bracket < 0 || bracket + 1 >= n)
            break;
        at = bracket + 1;
        if (page.sliced(at).startsWith(u"!--")) {
            const qsizetype end = page.indexOf(u"-->", at + 3);
            at = end < 0 ? n : end + 3;
            continue;
        }
        const bool closing = page[at] == u'/';
        if (closing)
            ++at;
        const qsizetype nameStart = at;
        while (at < n && isNameChar(page[at]))
            ++at;
        const QStringView name = page.sliced(nameStart, at - nameStart);
        if (name.isEmpty() || isFlat(name))
            continue;
        const size_t hash = qHash(name.toString().toLower());
        const bool table = name.compare(QLatin1StringView("table"), Qt::CaseInsensitive) == 0;
        if (closing) {
            for (qsizetype i = open.size() - 1; i >= 0; --i) {
                if (open[i].name != hash)
                    continue;
                while (open.size() > i)
                    tables -= open.takeLast().table ? 1 : 0;
                break;
            }
            continue;
        }
        if (nextClose != -1 && nextClose < at)
            nextClose = page.indexOf(u'>', at);
        if (nextClose > 0 && page[nextClose - 1] == u'/')
            continue;
        open.append({ hash, table });
        tables += table ? 1 : 0;
        deepest.elements = qMax(deepest.elements, int(open.size()));
        deepest.tables = qMax(deepest.tables, tables);
        // Scripts and style sheets hold text, not elements.
        if (name.compare(QLatin1StringView("script"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1StringView("style"), Qt::CaseInsensitive) == 0) {
            const qsizetype close
                = page.indexOf(QString(QLatin1String("</") + name.toString()), at, Qt::CaseInsensitive);
            at = close < 0 ? n : close;
        }
    }
    return deepest;
}

bool nestsTooDeeply(QStringView page)
{
    const PageNesting nesting = nestingOf(page);
    return nesting.elements > MaxElementNesting || nesting.tables > MaxTableNesting;
}

QByteArray codePageForLocale(quint32 locale)
{
    const quint16 id = quint16(locale & 0xFFFF);
    for (const LocaleCodePage& entry : FullLocales) {
        if (entry.language == id)
            return entry.codec;
    }
    const quint16 primary = id & 0x3FF;
    for (const LocaleCodePage& entry : PrimaryLanguages) {
        if (entry.language == primary)
            return entry.codec;
    }
    return Western;
}

QByteArray declaredCharset(QByteArrayView page)
{
    if (page.startsWith("\xEF\xBB\xBF"))
        return "UTF-8";
    if (page.startsWith("\xFF\xFE"))
        return "UTF-16LE";
    if (page.startsWith("\xFE\xFF"))
        return "UTF-16BE";
    const QByteArrayView head = page.first(qMin(page.size(), HeadLength));
    qsizetype at = 0;
    while (at < head.size()) {
        const qsizetype open = head.indexOf('<', at);
        if (open < 0 || open + 5 > head.size())
            break;
        at = open + 1;
        if (head.sliced(at, 4).compare("meta", Qt::CaseInsensitive) != 0)
            continue;
        qsizetype close = head.indexOf('>', at);
        if (close < 0)
            close = head.size();
        const QByteArray charset = charsetInTag(head.sliced(at, close - at));
        if (!charset.isEmpty())
            return charset;
        at = close;
    }
    return {};
}

QString decode(QByteArrayView bytes, const QByteArray& codec)
{
    QStringDecoder decoder(codec.constData());
    if (!decoder.isValid())
        decoder = QStringDecoder(Western);
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

QString decodePage(QByteArrayView page, const QByteArray& fallback)
{
    const QByteArray declared = declaredCharset(page);
    if (!declared.isEmpty() && QStringDecoder(declared.constData()).isValid())
        return decode(page, declared);
    return decode(page, fallback.isEmpty() ? QByteArray(Western) : fallback);
}

} // namespace HelpText
