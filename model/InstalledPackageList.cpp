/*
 * Reads and writes the INI list of installed package names in an install folder's Packages
 * subfolder. fileName finds the file, matching folder and file names without regard to case. read
 * parses it through IniFile and namesOf, and write builds the text with content and hands it to
 * WriteWholeFile. The strict read loads the bytes itself with ReadWholeFile, so each failure has a
 * stated cause.
 */
#include "model/InstalledPackageList.h"

#include "model/FileHelpers.h"
#include "platform/IniFile.h"
#include "platform/WholeFile.h"
#include "platform/WholeFileWriter.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A count far beyond any real installation is not trusted to drive the loop.
constexpr int kMaxPackageCount = 100000;

QString entryIgnoringCase(const QString& folder, const QString& name)
{
    // The exact spelling is tried first, so a folder listing is needed only when it is absent.
    if (QFileInfo::exists(folder + name))
        return name;
    // The name is used as the listing's only filter; the loop then keeps the first entry equal to
    // it apart from letter case.
    const QStringList found = QDir(folder).entryList(
        { name }, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QString& entry : found) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    // With no match the name keeps its given spelling, so a file still to be created gets that
    // name.
    return name;
}

QStringList namesOf(const IniFile& ini)
{
    QStringList names;
    // Only the keys Package1 to PackageN are read, with N taken from the count, so any extra keys
    // are ignored.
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
    return folder + entryIgnoringCase(folder, QLatin1String(ListName));
}

QStringList read(const QString& FileName)
{
    IniFile ini;
    // An empty file name loads nothing and gives an empty list.
    if (!FileName.isEmpty())
        ini.load(FileName);
    return namesOf(ini);
}

bool read(const QString& FileName, QStringList& Names, QString& Error)
{
    Names.clear();
    QByteArray data;
    int errorNumber = 0;
    QString cause;
    // A missing file counts as success with no names, unlike every other status.
    switch (ReadWholeFile(FileName, IniFile::kMaxFileSize, data, &errorNumber)) {
    case WholeFileStatus::Missing:
        return true;
    case WholeFileStatus::NotAFile:
        cause = QStringLiteral("it is not a regular file");
        break;
    case WholeFileStatus::TooLarge:
        cause = QStringLiteral("it is larger than %1 bytes").arg(IniFile::kMaxFileSize);
        break;
    case WholeFileStatus::Short:
        cause = QStringLiteral("it changed while it was read");
        break;
    case WholeFileStatus::Failed:
        cause = SystemErrorText(errorNumber);
        break;
    case WholeFileStatus::Read:
        break;
    }
    // The parser stops at a NUL: the names after it would be lost without a word.
    if (cause.isEmpty() && data.contains('\0'))
        cause = QStringLiteral("it holds a NUL byte");
    IniFile ini;
    if (cause.isEmpty() && !ini.loadData(data))
        cause = ini.errorString();
    if (!cause.isEmpty()) {
        Error = QStringLiteral("Cannot read the list of installed packages %1: %2.").arg(FileName, cause);
        return false;
    }
    Names = namesOf(ini);
    return true;
}

QByteArray content(const QStringList& Names)
{
    // Lines end with CRLF. For the names a and b the text is [PackageCount], Value=2, [Packages],
    // Package1=a and Package2=b.
    QByteArray text = "[PackageCount]\r\nValue=" + QByteArray::number(Names.size()) + "\r\n[Packages]\r\n";
    for (qsizetype k = 0; k < Names.size(); ++k)
        text += "Package" + QByteArray::number(k + 1) + '=' + Names.at(k).toUtf8() + "\r\n";
    return text;
}

bool write(const QString& FileName, const QStringList& Names, QString& Error)
{
    const QByteArray text = content(Names);
    // The Packages folder is created first, since the list may be the first file in it.
    QDir().mkpath(QFileInfo(FileName).absolutePath());
    return WriteWholeFile(FileName, text, Error);
}

} // namespace InstalledPackageList
