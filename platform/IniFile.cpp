#include "platform/IniFile.h"

#include "platform/WholeFile.h"

#include <QDir>
#include <algorithm>
#include <string>

// Debian's SimpleIni keeps its member definitions behind this switch; this is the one source
// of the program that compiles them.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

struct IniFile::Data
{
    // Names without regard to case, one value per key, no multi-line values.
    CSimpleIniA ini { true, false, false };
    QString error;

    Data() { ini.SetQuotes(true); }
};

IniFile::IniFile()
    : d(std::make_unique<Data>())
{ }

IniFile::~IniFile() = default;

QString IniFile::userConfigFile(const QString& relativePath)
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(base)) {
        const QString home = qEnvironmentVariable("HOME");
        if (!QDir::isAbsolutePath(home))
            return QString();
        base = home + QStringLiteral("/.config");
    }
    return QDir::cleanPath(base + QLatin1Char('/') + relativePath);
}

bool IniFile::load(const QString& fileName)
{
    d->ini.Reset();
    // A pipe or device at the name would hold the start up (or never end): only a regular file is
    // read, anything else is as good as missing.
    QByteArray data;
    switch (ReadWholeFile(fileName, kMaxFileSize, data)) {
    case WholeFileStatus::Read:
    case WholeFileStatus::Short:
        return loadData(data);
    case WholeFileStatus::Missing:
    case WholeFileStatus::NotAFile:
    case WholeFileStatus::TooLarge:
    case WholeFileStatus::Failed:
        break;
    }
    return false;
}

const QString& IniFile::errorString() const
{
    return d->error;
}

bool IniFile::loadData(const QByteArray& data)
{
    d->ini.Reset();
    d->error.clear();
    if (data.size() > kMaxFileSize) {
        d->error = QStringLiteral("it is larger than %1 bytes").arg(kMaxFileSize);
        return false;
    }
    // The parser makes a map entry per section and key: many short lines cost far more than their
    // bytes. A CR LF pair counts twice, which only makes the bound stricter.
    const qint64 lineBreaks
        = std::count(data.cbegin(), data.cend(), '\n') + std::count(data.cbegin(), data.cend(), '\r');
    if (lineBreaks > kMaxLines) {
        d->error = QStringLiteral("it has more than %1 line breaks").arg(kMaxLines);
        return false;
    }
    if (d->ini.LoadData(data.constData(), size_t(data.size())) < 0) {
        d->ini.Reset();
        d->error = QStringLiteral("it is not an INI file");
        return false;
    }
    return true;
}

bool IniFile::hasSection(const QString& section) const
{
    return d->ini.GetSection(section.toUtf8().constData()) != nullptr;
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    return d->ini.GetValue(section.toUtf8().constData(), key.toUtf8().constData(), nullptr) != nullptr;
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const char* value = d->ini.GetValue(section.toUtf8().constData(), key.toUtf8().constData(), nullptr);
    return value ? QString::fromUtf8(value) : defaultValue;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    const QString text = ReadString(section, key, QString()).trimmed();
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : defaultValue;
}

bool IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // A line break would end the value and start a key of the text that follows it.
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')) || value.contains(QChar(0)))
        return false;
    return d->ini.SetValue(section.toUtf8().constData(), key.toUtf8().constData(), value.toUtf8().constData()) >= 0;
}

void IniFile::EraseSection(const QString& section)
{
    d->ini.Delete(section.toUtf8().constData(), nullptr);
}

bool IniFile::toText(QByteArray& text) const
{
    std::string saved;
    if (d->ini.Save(saved) < 0)
        return false;
    text = QByteArray(saved.data(), qsizetype(saved.size()));
    return true;
}
