/*
 * Finds and saves the settings file: location() gives the name set through setLocation(), or the
 * default under the user's config folder while that name is empty. save() refuses an empty name or
 * a non-regular node, creates the folder, turns the INI content into text with toText(), and hands
 * it to WriteWholeFile, which replaces the file only when every byte got there.
 */
#include "platform/SettingsFile.h"

#include "platform/WholeFileWriter.h"

#include <QDir>
#include <QFileInfo>

QString SettingsFile::defaultFileName()
{
    return userConfigFile(QStringLiteral("Tessmark/Package Manager/settings.ini"));
}

namespace {

SettingsFile::Location& overriddenLocation()
{
    // Function-local static; an empty name in it means no override is set.
    static SettingsFile::Location location;
    return location;
}

} // namespace

SettingsFile::Location SettingsFile::location()
{
    const Location& overridden = overriddenLocation();
    if (!overridden.fileName.isEmpty())
        return overridden;
    return Location { defaultFileName(), true };
}

void SettingsFile::setLocation(const Location& location)
{
    overriddenLocation() = location;
}

bool SettingsFile::save(const QString& fileName)
{
    m_errorString.clear();
    if (fileName.isEmpty()) {
        m_errorString = QStringLiteral("No settings file");
        return false;
    }
    // The save would put a regular file in the place of whatever is there.
    const QFileInfo existing(fileName);
    // QFileInfo follows links, so a link to a regular file passes while one to a folder is
    // refused; the writer checks the node again before the rename.
    if (existing.exists() && !existing.isFile()) {
        m_errorString = QStringLiteral("Settings not saved: %1 is not a regular file").arg(fileName);
        return false;
    }
    if (!QDir().mkpath(existing.absolutePath())) {
        m_errorString = QStringLiteral("Cannot create the folder %1").arg(existing.absolutePath());
        return false;
    }
    QByteArray text;
    if (!toText(text)) {
        m_errorString = QStringLiteral("Settings not saved: they cannot be written as text");
        return false;
    }
    return WriteWholeFile(fileName, text, m_errorString);
}

bool SettingsFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    // A missing key reads as "", which matches no word and so gives the default.
    const QString text = ReadString(section, key, QString()).trimmed().toUpper();
    if (text == QLatin1String("TRUE") || text == QLatin1String("YES") || text == QLatin1String("Y"))
        return true;
    if (text == QLatin1String("FALSE") || text == QLatin1String("NO") || text == QLatin1String("N"))
        return false;
    return defaultValue;
}

void SettingsFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void SettingsFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("True") : QStringLiteral("False"));
}
