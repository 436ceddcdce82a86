/*
 * Builds the texts the start page and status bar show, shortens texts to a pixel width, filters
 * web addresses and reads them from the settings. Each markup builder escapes the text it inserts,
 * so a file name containing "<" or "&" shows as written. The web addresses come from the "Links"
 * section of the settings, with a built-in table giving the key names and their defaults. All
 * functions are free of state apart from that table.
 */
#include "app/pages/StartPageTexts.h"

#include "platform/SettingsFile.h"

#include <QFontMetrics>

namespace StartPageTexts {

QString recentNameHtml(const QString& FileName)
{
    return QStringLiteral("<FONT color=\"#0000FF\"><B><FONT face=\"Tahoma\" size = \"12\">") + FileName.toHtmlEscaped()
        + QStringLiteral("</FONT></B></FONT>");
}

QString recentLocationHtml(const QString& Path)
{
    return QStringLiteral("<FONT face=\"Tahoma\" size = \"10\">") + Path.toHtmlEscaped() + QStringLiteral("</FONT>");
}

QString recentDate(const QDateTime& Time, const QLocale& Locale)
{
    // The locale supplies the day and month names; "HH" gives a 24-hour clock.
    return Locale.toString(Time, QStringLiteral("dddd, MMMM d,  yyyy HH:mm:ss"));
}

QString recentDateHtml(const QDateTime& Time, const QLocale& Locale)
{
    return QStringLiteral("<FONT face=\"Tahoma\" size = \"10\">") + recentDate(Time, Locale).toHtmlEscaped()
        + QStringLiteral("</FONT>");
}

QString missingLocationHtml()
{
    return QStringLiteral("<FONT color=\"#FF0000\"><B><FONT face=\"Tahoma\" size = \"10\">Project name not valid or "
                          "project does not exist</FONT></B></FONT>");
}

QString missingDateHtml()
{
    return QStringLiteral("<FONT color=\"#FF0000\" face=\"Tahoma\" size = \"10\">Not accessible</FONT>");
}

QString shortened(const QString& Text, const QFontMetrics& Metrics, int Width)
{
    // An ellipsis replaces the middle, so a long path keeps its start and its file name; a
    // negative width is treated as 0.
    if (Metrics.horizontalAdvance(Text) <= Width)
        return Text;
    return Metrics.elidedText(Text, Qt::ElideMiddle, qMax(0, Width));
}

QUrl safeWebUrl(const QString& Text)
{
    // Blank text, after trimming, gives an invalid URL.
    const QString trimmed = Text.trimmed();
    if (trimmed.isEmpty())
        return QUrl();
    const QUrl url = QUrl::fromUserInput(trimmed);
    const QString scheme = url.scheme().toLower();
    // An http address without a host is refused as well.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return QUrl();
    return url;
}

QString compilerPanelText(bool HasPackage, bool CompilerChosen, const QString& CompilerText)
{
    // No package: an empty panel. Package without a chosen compiler: the prompt. Otherwise the
    // compiler's text after the caption.
    if (!HasPackage)
        return QString();
    if (!CompilerChosen)
        return QStringLiteral("Please select target compiler.");
    return QStringLiteral("Target compiler: ") + CompilerText;
}

QString modifiedPanelText(bool HasPackage, bool Modified)
{
    return HasPackage && Modified ? QStringLiteral("Modified") : QString();
}

QString errorPanelText(int ErrorCount)
{
    return ErrorCount > 0 ? QStringLiteral("Error(s) occured") : QString();
}

QString packageNameCaption()
{
    return QStringLiteral("Package name: ");
}

int fittedWidth(const QString& Text, const QFontMetrics& Metrics)
{
    // A text 80 pixels wide gives 100; an empty text gives 0, so its panel collapses.
    return Text.isEmpty() ? 0 : Metrics.horizontalAdvance(Text) + 20;
}

} // namespace StartPageTexts

namespace {

const QString kLinkSection = QStringLiteral("Links");

// One key of the "Links" section and the address used while the settings have none.
struct WebLink
{
    const char* key;
    const char* address;
};

// The addresses the start page and the About box offer until the settings name others.
const WebLink kWebLinks[] = {
    { "HomePage", "https://www.tessmark.example/" },
    { "LibraryExchange", "https://www.cratebay.example/" },
    { "ProductPage", "https://www.tessmark.example/package-manager/" },
    { "AboutWebAddress", "www.tessmark.example" },
};

} // namespace

QString StartPageTexts::webAddress(const SettingsFile& Settings, const QString& Key)
{
    // The key matches case-insensitively, but the settings are read with Key as given; an unknown
    // key gives an empty string without reading them.
    for (const WebLink& link : kWebLinks) {
        if (Key.compare(QLatin1String(link.key), Qt::CaseInsensitive) == 0)
            return Settings.ReadString(kLinkSection, Key, QString::fromLatin1(link.address)).trimmed();
    }
    return QString();
}

void StartPageTexts::writeDefaultWebAddresses(SettingsFile& Settings)
{
    // Only missing keys are written, so addresses the user has changed stay; new keys are spelt as
    // in the table.
    for (const WebLink& link : kWebLinks) {
        const QString key = QString::fromLatin1(link.key);
        if (!Settings.hasKey(kLinkSection, key))
            Settings.WriteString(kLinkSection, key, QString::fromLatin1(link.address));
    }
}
