#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// The contents (.hhc) and keyword index (.hhk) of a help file: HTML lists whose items are
// <OBJECT type="text/sitemap"> elements with Name and Local parameters.

struct HelpLink
{
    QString title;
    QString local;
    friend bool operator==(const HelpLink&, const HelpLink&) = default;
};

struct HelpSitemapEntry
{
    QString name;
    // An index keyword can lead to several topics, each a Name/Local pair after the keyword's Name.
    QList<HelpLink> links;
    QList<HelpSitemapEntry> children;

    QString local() const { return links.isEmpty() ? QString() : links.first().local; }
    friend bool operator==(const HelpSitemapEntry&, const HelpSitemapEntry&) = default;
};

namespace HelpSitemap {

// Lists nested deeper are added to the deepest level kept, so a hostile file cannot make the
// tree (and the recursion over it) arbitrarily deep.
constexpr int MaxDepth = 32;
constexpr int MaxEntries = 100000;

// Tolerant of tag soup: tags and parameter names in any case, missing </LI> and </OBJECT>, quoted or
// bare values, character references in values.
QList<HelpSitemapEntry> parse(QStringView text);

// Sitemaps are UTF-8 when they decode as such, else in the code page of the file's language
// (a codec name; the Western Windows code page when empty or unknown).
QString decodeText(QByteArrayView bytes, const QByteArray& codePage = QByteArray());

} // namespace HelpSitemap
