#include "app/wizard/LibraryRunFiles.h"

#include "app/MessageBox.h"
#include "app/tree/PackageTree.h"
#include "model/FileHelpers.h"
#include "model/LibraryPackage.h"
#include "model/PackageFileFormat.h"
#include "model/PackagePath.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

LibraryRunFiles::LibraryRunFiles() = default;

LibraryRunFiles::~LibraryRunFiles() = default;

bool LibraryRunFiles::keep(const TLibraryPackage* Package, const QString& FileName, QWidget* Parent)
{
    const QString name = PackagePathFileName(FileName);
    const QString target = PackageFilePath(Package, QLatin1String(PackageFileFormat::UsesPrefix) + name);
    // Without a place in the package folder the add itself fails, with its own message.
    if (target.isEmpty())
        return true;
    // Only the content from before the run is worth restoring.
    for (const Entry& entry : std::as_const(m_entries)) {
        if (entry.target == target)
            return true;
    }
    const QFileInfo info(target);
    if (!info.exists()) {
        m_entries.append({ target, QString() });
        return true;
    }
    // Not a file the run could replace: copying into its place fails, with a message.
    if (!info.isFile())
        return true;

    QString cause;
    if (!m_folder) {
        // Inside the working folder: one file system with Uses, and removed with the package's folder
        // should a copy ever stay behind.
        auto folder = std::make_unique<QTemporaryDir>(Package->WorkFolder + QStringLiteral(".library-run-XXXXXX"));
        if (folder->isValid())
            m_folder = std::move(folder);
        else
            cause = folder->errorString();
    }
    QString kept;
    if (m_folder) {
        // A folder per entry keeps the file's own name for a user who has to look for it.
        const QString folder = m_folder->filePath(QString::number(m_entries.size()));
        kept = folder + QLatin1Char('/') + info.fileName();
        int code = CreateFolder(folder);
        if (code == 0)
            code = CopyFileReplacing(target, kept);
        cause = SystemErrorText(code);
    }
    if (!cause.isEmpty()) {
        MessageBox::error(QStringLiteral("Can not add file '") + name
                + QStringLiteral("': the package's file of that name could not be set aside to restore it "
                                 "if the library changes are discarded: ")
                + cause + QLatin1Char('.'),
            Parent);
        return false;
    }
    m_entries.append({ target, kept });
    return true;
}

void LibraryRunFiles::restore(QWidget* Parent)
{
    bool keptLeft = false;
    for (const Entry& entry : std::as_const(m_entries)) {
        const QString name = QFileInfo(entry.target).fileName();
        if (entry.kept.isEmpty()) {
            QFile added(entry.target);
            if (added.exists() && !added.remove()) {
                MessageBox::error(QStringLiteral("Can not remove file '") + name
                        + QStringLiteral("' added in the library steps: ") + added.errorString() + QLatin1Char('.'),
                    Parent);
            }
            continue;
        }
        const int code = CopyFileReplacing(entry.kept, entry.target);
        if (code != 0) {
            keptLeft = true;
            MessageBox::error(QStringLiteral("Can not restore file '") + name + QStringLiteral("': ")
                    + SystemErrorText(code) + QStringLiteral(".\r\nIts former content is kept in '") + entry.kept
                    + QStringLiteral("'."),
                Parent);
        }
    }
    if (keptLeft && m_folder)
        m_folder->setAutoRemove(false);
    forget();
}

void LibraryRunFiles::forget()
{
    m_entries.clear();
    m_folder.reset();
}
