#include "app/help/HelpBrowser.h"

#include "platform/HelpFile.h"
#include "platform/HelpText.h"

#include <QDesktopServices>
#include <QImage>
#include <QTextDocument>

namespace {

constexpr int MaxStyleSheetsPerPage = 16;
constexpr qint64 MaxBytesPerPage = 64 * 1024 * 1024;
// The text layout's time grows faster than the page; help pages are a small part of this.
constexpr qsizetype MaxPageSize = 2 * 1024 * 1024;

QString messagePage(const QString& text)
{
    return QStringLiteral("<html><body><p>%1</p></body></html>").arg(text.toHtmlEscaped());
}

// What a page gets for a resource it may not have or that cannot be read: an answer the text document
// takes as loaded. For an invalid answer, or a picture it cannot draw, it reads the address from the
// disk itself.
QVariant emptyResource(int type)
{
    switch (type) {
    case QTextDocument::ImageResource: {
        QImage blank(1, 1, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        return blank;
    }
    case QTextDocument::HtmlResource:
    case QTextDocument::StyleSheetResource:
    case QTextDocument::MarkdownResource:
        return QString();
    default:
        return QByteArray();
    }
}

// Not a bare number: that would be read as an IPv4 address.
QString hostName(int generation)
{
    return QStringLiteral("file%1").arg(generation);
}

} // namespace

HelpBrowser::HelpBrowser(QWidget* parent)
    : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("helpBrowser"));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &HelpBrowser::followLink);
}

HelpBrowser::~HelpBrowser() = default;

void HelpBrowser::setHelpFile(const std::shared_ptr<HelpFile>& file)
{
    m_file = file;
    ++m_generation;
    clearHistory();
    clear();
}

QUrl HelpBrowser::urlForPath(const QString& path) const
{
    const qsizetype hash = path.indexOf(QLatin1Char('#'));
    QUrl url;
    url.setScheme(QLatin1String(Scheme));
    url.setHost(hostName(m_generation));
    url.setPath(HelpFile::normalizedPath(path.left(hash < 0 ? path.size() : hash)), QUrl::DecodedMode);
    if (hash >= 0)
        url.setFragment(path.mid(hash + 1), QUrl::DecodedMode);
    return url;
}

QString HelpBrowser::pathOf(const QUrl& url) const
{
    if (url.scheme().compare(QLatin1String(Scheme), Qt::CaseInsensitive) != 0 || url.host() != hostName(m_generation))
        return QString();
    return HelpFile::normalizedPath(url.path(QUrl::FullyDecoded));
}

void HelpBrowser::showPath(const QString& path)
{
    const QUrl url = urlForPath(path);
    if (url != source())
        setSource(url, QTextDocument::HtmlResource);
}

void HelpBrowser::followLink(const QUrl& url)
{
    const QUrl target = url.isRelative() && source().isValid() ? source().resolved(url) : url;
    const QString scheme = target.scheme().toLower();
    if (scheme == QLatin1String(Scheme)) {
        if (!pathOf(target).isEmpty())
            setSource(target);
        return;
    }
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        QDesktopServices::openUrl(target);
    // Local files, scripts and links of any other kind would reach outside the help file: nothing.
}

std::optional<QByteArray> HelpBrowser::readResource(const QString& path)
{
    if (m_bytesLeft <= 0)
        return std::nullopt;
    std::optional<QByteArray> bytes = m_file->readObject(path);
    if (bytes)
        m_bytesLeft -= bytes->size();
    return bytes;
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name)
{
    // Never the base class: it would read local files.
    const QUrl base = source().isValid() ? source() : urlForPath(QStringLiteral("/"));
    const QString path = pathOf(name.isRelative() ? base.resolved(name) : name);
    if (path.isEmpty() || !m_file || !m_file->isOpen())
        return emptyResource(type);
    if (type == QTextDocument::HtmlResource) {
        // A new page: its pictures and style sheets start a new allowance.
        m_styleSheets = 0;
        m_bytesLeft = MaxBytesPerPage;
        const std::optional<QByteArray> page = m_file->readObject(path);
        if (!page)
            return messagePage(m_file->errorString());
        if (page->size() > MaxPageSize)
            return messagePage(tr("The topic %1 is too large to be shown.").arg(path));
        const QString text = HelpText::decodePage(*page, m_file->codePage());
        if (HelpText::nestsTooDeeply(text))
            return messagePage(tr("The topic %1 is nested too deeply to be shown.").arg(path));
        return text;
    }
    if (type == QTextDocument::StyleSheetResource && ++m_styleSheets > MaxStyleSheetsPerPage)
        return emptyResource(type);
    const std::optional<QByteArray> bytes = readResource(path);
    if (!bytes)
        return emptyResource(type);
    if (type == QTextDocument::StyleSheetResource)
        return HelpText::decodePage(*bytes, m_file->codePage());
    if (type == QTextDocument::ImageResource) {
        QImage picture;
        return picture.loadFromData(*bytes) ? QVariant(picture) : emptyResource(type);
    }
    return *bytes;
}
