/*
 * Builds the backup dialog on the shared packer folder dialog, with a compiler box above the file
 * name and folder fields. Its input is checked in a fixed order: the file name, then its
 * characters, then the folder. FormShow must be called before each showing to fill the compiler
 * box, and compilerName reads the choice back.
 */
#include "app/packer/BackupDialog.h"

#include "model/FileHelpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The same three folder texts go both to the base class and to folderMessage, so the dialog and
// the static check word folder problems alike.
const PackerFolderDialog::FolderMessages kFolderMessages = {
    "Package folder path cannot be empty. Please select folder for your package backup.",
    "Project folder path you have entered is not valid",
    "Do not use Package Manager's temporary folders for backup files.",
};

} // namespace

BackupDialog::BackupDialog(QWidget* parent)
    : PackerFolderDialog(kFolderMessages, parent, Qt::Tool)
{
    setObjectName(QStringLiteral("BackupDialog"));
    setWindowTitle(QStringLiteral("Backup packages"));
    auto* grid = new QGridLayout;
    m_compilerBox = new QComboBox(this);
    m_compilerBox->setObjectName(QStringLiteral("compilerBox"));
    grid->addWidget(new QLabel(QStringLiteral("Compiler"), this), 0, 0);
    // The compiler box and the file name field span columns 1 and 2, so they end where the folder
    // row's Browse button does.
    grid->addWidget(m_compilerBox, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Backup file name"), this), 1, 0);
    grid->addWidget(fileNameEdit(), 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Backup folder"), this), 2, 0);
    grid->addWidget(folderEdit(), 2, 1);
    grid->addWidget(browseFolderButton(), 2, 2);
    setContents(QStringLiteral(
                    "'Backup' process will find and save all user package info and data for each device available in "
                    "selected compiler to specified backup file. This option is useful when you need to reinstall "
                    "the compiler, you will not need to reinstall every single package manually as well. Just "
                    "backup the packages and use 'Restore' process later to put packages back to the compiler."),
        grid);
}

void BackupDialog::FormShow(const QStringList& compilers, int index)
{
    // The box is refilled on every call, so a compiler list that changed since the last showing is
    // picked up; an index of -1 leaves nothing selected.
    m_compilerBox->clear();
    m_compilerBox->addItems(compilers);
    m_compilerBox->setCurrentIndex(index);
}

QString BackupDialog::compilerName() const
{
    return m_compilerBox->currentText();
}

QString BackupDialog::validationMessage(const QString& fileName, const QString& folder)
{
    if (fileName.isEmpty())
        return QStringLiteral(
            "Package backup name can not be left blank. Please enter valid Package backup name to continue.");
    if (!IsValidFileName(fileName))
        return invalidCharactersMessage(QStringLiteral("File name can not contain illegal characters such as "));
    return folderMessage(folder, kFolderMessages);
}

// Sends the dialog's own check through the static rules, so both give the same message.
QString BackupDialog::inputMessage(const QString& FileName, const QString& Folder) const
{
    return validationMessage(FileName, Folder);
}
