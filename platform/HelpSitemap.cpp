/*
 * Turns the HTML of a contents or index sitemap into a tree of entries with a small tolerant tag
 * scanner. parse walks the text from one '<' to the next, skipping comments, and reads each tag
 * with readTag, which decodes character references in attribute values. Only UL, OBJECT and PARAM
 * tags matter; they drive a Builder that keeps a stack of the lists being filled. Text between
 * tags is never kept, so names and links come only from PARAM values. decodeText chooses the
 * encoding in which the raw bytes are turned into the text that parse reads.
 */
#include "platform/HelpSitemap.h"

#include "platform/HelpText.h"

#include <QStringDecoder>

namespace HelpSitemap {

namespace {

struct Attribute
{
    QStringView name;
    QString value;
};

struct Tag
{
    QStringView name;
    bool closing = false;
    QList<Attribute> attributes;

    QString attribute(QLatin1StringView wanted) const
    {
        for (const Attribute& attribute : attributes) {
            if (attribute.name.compare(wanted, Qt::CaseInsensitive) == 0)
                return attribute.value;
        }
        return {};
    }
    bool is(QLatin1StringView wanted) const { return name.compare(wanted, Qt::CaseInsensitive) == 0; }
};

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
}

// The longest reference name we know ("#x10FFFF", "#1114111") with room to spare.
constexpr qsizetype MaxReferenceName = 9;

// Decodes the five XML entities, nbsp and numeric references; an unknown name, a zero, a surrogate
// or a value above 0x10FFFF leaves the '&' as literal text. For example, "&#x41;" gives "A", while
// "&foo;" is copied unchanged, one character at a time.
QString decodeReferences(QStringView value)
{
    if (!value.contains(u'&'))
        return value.toString();
    QString out;
    out.reserve(value.size());
    qsizetype i = 0;
    while (i < value.size()) {
        // Only the few characters a name can span are searched, so a value of ampersands stays linear.
        const qsizetype nameEnd = value[i] == u'&'
            ? value.sliced(i + 1, qMin(MaxReferenceName + 1, value.size() - i - 1)).indexOf(u';')
            : -1;
        if (nameEnd < 0) {
            out.append(value[i++]);
            continue;
        }
        // The window searched above holds MaxReferenceName + 1 characters, so a name of up to nine
        // characters followed by ';' is found.
        const qsizetype semicolon = i + 1 + nameEnd;
        const QStringView name = value.sliced(i + 1, nameEnd);
        char32_t code = 0;
        if (name == u"amp")
            code = u'&';
        else if (name == u"lt")
            code = u'<';
        else if (name == u"gt")
            code = u'>';
        else if (name == u"quot")
            code = u'"';
        else if (name == u"apos")
            code = u'\'';
        else if (name == u"nbsp")
            code = 0xA0;
        else if (name.startsWith(u'#')) {
            bool ok = false;
            const uint number = name.size() > 1 && (name[1] == u'x' || name[1] == u'X') ? name.sliced(2).toUInt(&ok, 16)
                                                                                        : name.sliced(1).toUInt(&ok);
            if (ok && number > 0 && number <= 0x10FFFF && (number < 0xD800 || number > 0xDFFF))
                code = number;
        }
        if (code == 0) {
            out.append(value[i++]);
            continue;
        }
        out.append(QString::fromUcs4(&code, 1));
        i = semicolon + 1;
    }
    return out;
}

// Reads the tag that starts at text[start] == '<'; returns the position after it.
qsizetype readTag(QStringView text, qsizetype start, Tag& tag)
{
    qsizetype i = start + 1;
    const qsizetype n = text.size();
    if (i < n && text[i] == u'/') {
        tag.closing = true;
        ++i;
    }
    const qsizetype nameStart = i;
    while (i < n && (text[i].isLetterOrNumber()))
        ++i;
    tag.name = text.sliced(nameStart, i - nameStart);
    while (i < n) {
        while (i < n && (isSpace(text[i]) || text[i] == u'/'))
            ++i;
        if (i >= n || text[i] == u'>')
            break;
        const qsizetype attributeStart = i;
        while (i < n && !isSpace(text[i]) && text[i] != u'=' && text[i] != u'>' && text[i] != u'/')
            ++i;
        Attribute attribute { text.sliced(attributeStart, i - attributeStart), {} };
        if (attribute.name.isEmpty()) {
            ++i;
            continue;
        }
        while (i < n && isSpace(text[i]))
            ++i;
        if (i < n && text[i] == u'=') {
            ++i;
            while (i < n && isSpace(text[i]))
                ++i;
            qsizetype valueStart = i;
            qsizetype valueEnd;
            if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
                const QChar quote = text[i];
                valueStart = i + 1;
                valueEnd = text.indexOf(quote, valueStart);
                if (valueEnd < 0)
                    valueEnd = n;
                i = qMin(valueEnd + 1, n);
            } else {
                while (i < n && !isSpace(text[i]) && text[i] != u'>')
                    ++i;
                valueEnd = i;
            }
            attribute.value = decodeReferences(text.sliced(valueStart, valueEnd - valueStart));
        }
        tag.attributes.append(attribute);
    }
    return qMin(i + 1, n);
}

// m_levels is a stack of pointers to the lists that receive entries; m_opened records, for each
// open UL, whether it pushed a level. Entries are only appended to the innermost list, so the
// outer lists that the stacked pointers point into never grow while those pointers are held.
class Builder
{
public:
    Builder() { m_levels.append(&m_root); }

    void openList()
    {
        QList<HelpSitemapEntry>* level = m_levels.last();
        // The outermost list is the top level; an inner one holds the children of the item before it.
        const bool nests = !m_opened.isEmpty() && !level->isEmpty() && m_levels.size() < MaxDepth;
        if (nests)
            m_levels.append(&level->last().children);
        m_opened.append(nests);
    }

    void closeList()
    {
        // A closing UL pops only when its opening one pushed, so unbalanced or over-deep lists
        // never pop the root.
        if (!m_opened.isEmpty() && m_opened.takeLast())
            m_levels.removeLast();
    }

    void openObject()
    {
        // An OBJECT opened before the previous one was closed still commits that previous entry.
        closeObject();
        m_inObject = true;
    }

    void param(const QString& name, const QString& value)
    {
        if (!m_inObject)
            return;
        // The first Name names the entry; a later Name becomes the label of the next Local link.
        // Name "Print", Name "Setup", Local "a.htm" gives an entry "Print" with a link labelled
        // "Setup"; a Local with no pending label is labelled "Print".
        if (name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0) {
            if (m_entry.name.isEmpty())
                m_entry.name = value;
            else
                m_title = value;
        } else if (name.compare(QLatin1String("Local"), Qt::CaseInsensitive) == 0) {
            m_entry.links.append({ m_title.isEmpty() ? m_entry.name : m_title, value });
            m_title.clear();
        }
    }

    void closeObject()
    {
        if (!m_inObject)
            return;
        m_inObject = false;
        // Objects with neither a name nor a link are dropped, and the total count is capped at
        // MaxEntries.
        if ((!m_entry.name.isEmpty() || !m_entry.links.isEmpty()) && m_count < MaxEntries) {
            m_levels.last()->append(std::move(m_entry));
            ++m_count;
        }
        m_entry = {};
        m_title.clear();
    }

    // The level pointers point into m_root, so they are cleared before the root is moved out; an
    // object left unclosed is committed first.
    QList<HelpSitemapEntry> take()
    {
        closeObject();
        m_levels.clear();
        return std::move(m_root);
    }

private:
    QList<HelpSitemapEntry> m_root;
    QList<QList<HelpSitemapEntry>*> m_levels;
    QList<bool> m_opened;
    HelpSitemapEntry m_entry;
    QString m_title;
    bool m_inObject = false;
    int m_count = 0;
};

} // namespace

QList<HelpSitemapEntry> parse(QStringView text)
{
    Builder builder;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(u'<', pos);
        if (open < 0)
            break;
        // An unterminated comment ends the scan.
        if (text.sliced(open).startsWith(u"<!--")) {
            const qsizetype end = text.indexOf(u"-->", open + 4);
            pos = end < 0 ? text.size() : end + 3;
            continue;
        }
        Tag tag;
        pos = readTag(text, open, tag);
        if (tag.is(QLatin1StringView("UL"))) {
            if (tag.closing)
                builder.closeList();
            else
                builder.openList();
        } else if (tag.is(QLatin1StringView("OBJECT"))) {
            // Only objects of type "text/sitemap" start an entry; PARAMs of other objects are
            // ignored, because the builder is not inside an object.
            if (tag.closing)
                builder.closeObject();
            else if (tag.attribute(QLatin1StringView("type"))
                         .compare(QLatin1String("text/sitemap"), Qt::CaseInsensitive)
                == 0)
                builder.openObject();
        } else if (tag.is(QLatin1StringView("PARAM")) && !tag.closing) {
            builder.param(tag.attribute(QLatin1StringView("name")), tag.attribute(QLatin1StringView("value")));
        }
    }
    return builder.take();
}

// A leading UTF-8 byte order mark is dropped. The bytes are then decoded as strict UTF-8, and only
// if that reports an error are they decoded in the given code page.
QString decodeText(QByteArrayView bytes, const QByteArray& codePage)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return HelpText::decode(bytes, codePage);
}

} // namespace HelpSitemap
