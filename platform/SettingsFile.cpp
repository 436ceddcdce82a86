#include "platform/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
// The reader's members are templates: this file instantiates the ones it uses, as IniFile.cpp does
// for its own, so neither depends on the other being linked.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>
#include <string>

struct SettingsFile::Data
{
    // Names without regard to case, one value per key, no multi-line values.
    CSimpleIniA ini { true, false, false };

    Data() { ini.SetQuotes(true); }
};

SettingsFile::SettingsFile()
    : d(std::make_unique<Data>())
{ }

SettingsFile::~SettingsFile() = default;

QString SettingsFile::defaultFileName()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(base)) {
        const QString home = qEnvironmentVariable("HOME");
        if (!QDir::isAbsolutePath(home))
            return QString();
        base = home + QStringLiteral("/.config");
    }
    return QDir::cleanPath(base + QStringLiteral("/Tessmark/Package Manager/settings.ini"));
}

namespace {

SettingsFile::Location& overriddenLocation()
{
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

bool SettingsFile::load(const QString& fileName)
{
    d->ini.Reset();
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return false;
    const QByteArray data = file.read(kMaxFileSize + 1);
    if (data.size() > kMaxFileSize)
        return false;
    if (d->ini.LoadData(data.constData(), size_t(data.size())) < 0) {
        d->ini.Reset();
        return false;
    }
    return true;
}

bool SettingsFile::save(const QString& fileName) const
{
    if (fileName.isEmpty() || !QDir().mkpath(QFileInfo(fileName).absolutePath()))
        return false;
    std::string text;
    if (d->ini.Save(text) < 0)
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(text.data(), qint64(text.size())) != qint64(text.size())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString SettingsFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const char* value = d->ini.GetValue(section.toUtf8().constData(), key.toUtf8().constData(), nullptr);
    return value ? QString::fromUtf8(value) : defaultValue;
}

int SettingsFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    const QString text = ReadString(section, key, QString()).trimmed();
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : defaultValue;
}

bool SettingsFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    const QString text = ReadString(section, key, QString()).trimmed().toUpper();
    if (text == QLatin1String("TRUE") || text == QLatin1String("YES") || text == QLatin1String("Y"))
        return true;
    if (text == QLatin1String("FALSE") || text == QLatin1String("NO") || text == QLatin1String("N"))
        return false;
    return defaultValue;
}

bool SettingsFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // A line break would end the value and start a key of the text that follows it.
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')) || value.contains(QChar(0)))
        return false;
    return d->ini.SetValue(section.toUtf8().constData(), key.toUtf8().constData(), value.toUtf8().constData()) >= 0;
}

void SettingsFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void SettingsFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("True") : QStringLiteral("False"));
}

void SettingsFile::EraseSection(const QString& section)
{
    d->ini.Delete(section.toUtf8().constData(), nullptr);
}

bool SettingsFile::hasKey(const QString& section, const QString& key) const
{
    return d->ini.GetValue(section.toUtf8().constData(), key.toUtf8().constData(), nullptr) != nullptr;
}
