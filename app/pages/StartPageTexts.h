#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QUrl>

class QFontMetrics;
class SettingsFile;

// Texts of the start page's recent entries and of the status bar, in the markup the labels show.
namespace StartPageTexts {

QString recentNameHtml(const QString& FileName);
QString recentLocationHtml(const QString& Path);
QString recentDateHtml(const QDateTime& Time, const QLocale& Locale = QLocale());
// The day name, the month name and day, a comma, two blanks, the year, then the time with seconds.
QString recentDate(const QDateTime& Time, const QLocale& Locale = QLocale());
QString missingLocationHtml();
QString missingDateHtml();

// Text shortened with an ellipsis in the middle so that it fits Width pixels in the given font;
// the text itself when it already fits.
QString shortened(const QString& Text, const QFontMetrics& Metrics, int Width);

// A web address from the settings as the start page may open it: only http and https addresses;
// anything else (local files, scripts, other schemes) gives an invalid URL.
QUrl safeWebUrl(const QString& Text);

// A web address of the settings: "HomePage", "LibraryExchange", "ProductPage", "AboutWebAddress",
// the program's own address where the settings name none; empty for another key.
QString webAddress(const SettingsFile& Settings, const QString& Key);
// Writes the addresses the settings do not name yet, so the user finds where to change them.
void writeDefaultWebAddresses(SettingsFile& Settings);

// Status bar panels.
QString compilerPanelText(bool HasPackage, bool CompilerChosen, const QString& CompilerText);
QString modifiedPanelText(bool HasPackage, bool Modified);
QString errorPanelText(int ErrorCount);
QString packageNameCaption();
// Width of a fitted panel: the text's width plus 20 pixels, 0 for an empty text.
int fittedWidth(const QString& Text, const QFontMetrics& Metrics);

} // namespace StartPageTexts
