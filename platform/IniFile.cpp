#include "platform/IniFile.h"

#include <QFile>

// Debian's SimpleIni keeps its member definitions behind this switch; this is the one source
// of the program that compiles them.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

struct IniFile::Data
{
    // Names without regard to case, one value per key, no multi-line values.
    CSimpleIniA ini { true, false, false };

    Data() { ini.SetQuotes(true); }
};

IniFile::IniFile()
    : d(std::make_unique<Data>())
{ }

IniFile::~IniFile() = default;

bool IniFile::load(const QString& fileName)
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

bool IniFile::hasSection(const QString& section) const
{
    return d->ini.GetSection(section.toUtf8().constData()) != nullptr;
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
