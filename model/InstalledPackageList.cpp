#include "model/InstalledPackageList.h"

#include "model/FileHelpers.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>

namespace {

// A count far beyond any real installation is not trusted to drive the loop.
constexpr int kMaxPackageCount = 100000;

QString entryIgnoringCase(const QString& folder, const QString& name)
{
    if (QFileInfo::exists(folder + name))
        return name;
    const QStringList found = QDir(folder).entryList(
        { name }, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QString& entry : found) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return name;
}

} // namespace

namespace InstalledPackageList {

QString fileName(const QString& InstallFolder)
{
    if (InstallFolder.isEmpty())
        return QString();
    QString folder = InstallFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    folder += entryIgnoringCase(folder, QStringLiteral("Packages")) + QLatin1Char('/');
    return folder + entryIgnoringCase(folder, QStringLiteral("packages.ini"));
}

QStringList read(const QString& FileName)
{
    QStringList names;
    if (FileName.isEmpty())
        return names;
    IniFile ini;
    ini.load(FileName);
    const int count
        = qMin(ini.ReadInteger(QStringLiteral("PackageCount"), QStringLiteral("Value"), 0), kMaxPackageCount);
    for (int k = 1; k <= count; ++k) {
        const QString name
            = ini.ReadString(QStringLiteral("Packages"), QStringLiteral("Package") + QString::number(k), QString());
        if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    }
    return names;
}

QByteArray content(const QStringList& Names)
{
    QByteArray text = "[PackageCount]\r\nValue=" + QByteArray::number(Names.size()) + "\r\n[Packages]\r\n";
    for (qsizetype k = 0; k < Names.size(); ++k)
        text += "Package" + QByteArray::number(k + 1) + '=' + Names.at(k).toUtf8() + "\r\n";
    return text;
}

bool write(const QString& FileName, const QStringList& Names, QString& Error)
{
    const QByteArray text = content(Names);
    QDir().mkpath(QFileInfo(FileName).absolutePath());
    QSaveFile file(FileName);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        const int error = errno;
        Error = QStringLiteral("Cannot write %1: %2").arg(FileName, DeviceErrorText(file, error));
        return false;
    }
    return true;
}

} // namespace InstalledPackageList
