/*
 * Builds the extract dialog on the shared packer folder dialog, with its own Browse button and
 * file dialog for the package file. Its input is checked in order: the package file's path, then
 * its name, then the extract folder.
 */
#include "app/packer/ExtractDialog.h"

#include "model/FileHelpers.h"
#include "model/PackageFileFormat.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const PackerFolderDialog::FolderMessages kFolderMessages = {
    "Empty extract folder path.",
    "Invalid extract folder path.",
    "Do not use Package Manager's temporary folders for extraction.",
};

} // namespace

ExtractDialog::ExtractDialog(QWidget* parent)
    : PackerFolderDialog(kFolderMessages, parent, Qt::WindowFlags())
{
    setObjectName(QStringLiteral("ExtractDialog"));
    setWindowTitle(QStringLiteral("Extract Package"));
    auto* grid = new QGridLayout;
    auto* browseFile = new QPushButton(QStringLiteral("B&rowse"), this);
    // Without this, the Browse button could become the default button and take the Enter key that
    // should accept the dialog.
    browseFile->setAutoDefault(false);
    grid->addWidget(new QLabel(QStringLiteral("Package file name"), this), 0, 0);
    grid->addWidget(fileNameEdit(), 0, 1);
    grid->addWidget(browseFile, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Extract Folder"), this), 1, 0);
    grid->addWidget(folderEdit(), 1, 1);
    grid->addWidget(browseFolderButton(), 1, 2);
    setContents(QStringLiteral("'Extract' process will copy all relevant package files (libraries, help and "
                               "examples) to selected folder. Package will not be installed."),
        grid);
    connect(browseFile, &QPushButton::clicked, this, &ExtractDialog::browseForPackageFile);
}

void ExtractDialog::browseForPackageFile()
{
    // A remembered name that is not a package file is cleared, so the dialog does not start on it.
    if (!PackageFileFormat::hasPackageExtension(m_openDialog.fileName()))
        m_openDialog.setFileName(QString());
    m_openDialog.setFilter(QStringLiteral("Package files (*.qpkg)|*.qpkg"));
    if (m_openDialog.execute(this)) {
        setFileName(m_openDialog.fileName());
        // The next browse starts in the folder of the file just chosen.
        m_openDialog.setInitialDir(QFileInfo(m_openDialog.fileName()).absolutePath());
    }
}

QString ExtractDialog::validationMessage(const QString& packageFile, const QString& folder)
{
    if (packageFile.isEmpty())
        return QStringLiteral("Empty package file name.");
    // Splits at the last slash. For 'C:/pk/a.qpkg' slash is 5, the path is 'C:/pk/' and the name
    // is 'a.qpkg'. With no slash, slash is -1, the path is empty and mid(0) keeps the whole text
    // as the name.
    const qsizetype slash = packageFile.lastIndexOf(QLatin1Char('/'));
    const QString filePath = slash < 0 ? QString() : packageFile.left(slash + 1);
    const QString fileName = packageFile.mid(slash + 1);
    if (!IsValidPath(filePath))
        return QStringLiteral("Invalid package file path.");
    if (!IsValidFileName(fileName))
        return invalidCharactersMessage(
            QStringLiteral("Package file name can not contain illegal characters such as "));
    return folderMessage(folder, kFolderMessages);
}

QString ExtractDialog::inputMessage(const QString& FileName, const QString& Folder) const
{
    return validationMessage(FileName, Folder);
}
