#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QtGlobal>

// How the pages of a help file become text: a page names its own character set, and a page that
// names none is in the code page of the file's language (its locale record).
namespace HelpText {

// The Windows code page of a locale (language) identifier, as a codec name; the Western one for
// languages without a code page of their own and for unknown identifiers.
QByteArray codePageForLocale(quint32 locale);

// The character set a page declares by its byte-order mark or a <meta> tag near its start; empty
// when it declares none.
QByteArray declaredCharset(QByteArrayView page);

// The page's text in its declared character set, else in fallback, else in the Western code page.
QString decodePage(QByteArrayView page, const QByteArray& fallback);

// Bytes as text in the named codec, or in the Western code page when that codec is unknown here.
QString decode(QByteArrayView bytes, const QByteArray& codec);

// How deeply a page's elements nest: all elements that nest (not those that close themselves, such
// as <br>, <img>, <p> and <li>), and tables within tables, whose layout takes time that doubles with
// every level. Unclosed elements count as open, so the numbers are an upper bound.
struct PageNesting
{
    int elements = 0;
    int tables = 0;
};
PageNesting nestingOf(QStringView page);

// Pages beyond these are not handed to the text layout: a few hundred bytes of nested tables would
// keep it busy for hours. The program's own pages stay far below them.
constexpr int MaxElementNesting = 500;
constexpr int MaxTableNesting = 8;
bool nestsTooDeeply(QStringView page);

} // namespace HelpText
