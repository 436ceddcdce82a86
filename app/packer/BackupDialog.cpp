#include "app/packer/BackupDialog.h"

#include "app/FileDialogs.h"
#include "app/MessageBox.h"
#include "model/CompilerInfo.h"
#include "model/FileHelpers.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

BackupDialog::BackupDialog(QWidget* parent)
    : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("BackupDialog"));
    setWindowTitle(QStringLiteral("Backup packages"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral(
            "'Backup' process will find and save all user package info and data for each device available in "
            "selected compiler to specified backup file. This option is usefull when you need to reinstall "
            "the compiler, you will not need to reinstall every single package manually as well. Just "
            "backup the packages and use 'Restore' process later to put packages back to the compiler."),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* grid = new QGridLayout;
    m_compilerBox = new QComboBox(this);
    m_compilerBox->setObjectName(QStringLiteral("compilerBox"));
    m_fileNameEdit = new QLineEdit(this);
    m_fileNameEdit->setObjectName(QStringLiteral("fileNameEdit"));
    m_folderEdit = new QLineEdit(this);
    m_folderEdit->setObjectName(QStringLiteral("folderEdit"));
    m_browseButton = new QPushButton(QStringLiteral("Browse"), this);
    grid->addWidget(new QLabel(QStringLiteral("Compiler"), this), 0, 0);
    grid->addWidget(m_compilerBox, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Backup file name"), this), 1, 0);
    grid->addWidget(m_fileNameEdit, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Backup folder"), this), 2, 0);
    grid->addWidget(m_folderEdit, 2, 1);
    grid->addWidget(m_browseButton, 2, 2);
    layout->addLayout(grid);

    auto* note = new QLabel(QStringLiteral("* Do not use Package Manager's temporary folders for backup files."), this);
    note->setStyleSheet(QStringLiteral("color: grey"));
    layout->addWidget(note);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);

    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_browseButton, &QPushButton::clicked, this, &BackupDialog::AdvGlowButton2Click);
}

void BackupDialog::FormShow(const QStringList& compilers, int index)
{
    m_compilerBox->clear();
    m_compilerBox->addItems(compilers);
    m_compilerBox->setCurrentIndex(index);
}

void BackupDialog::AdvGlowButton2Click()
{
    const auto chosen
        = FileDialogs::run({ FileDialogs::Mode::Folder, QString(), m_folderEdit->text(), QString(), QString() }, this);
    if (chosen && !chosen->isEmpty())
        m_folderEdit->setText(chosen->first());
}

QString BackupDialog::invalidCharactersMessage(const QString& lead)
{
    const QChar q = QLatin1Char('"');
    return lead + q + QStringLiteral("'\\\\', '/', ':', '*', '?', '") + q + QStringLiteral("', '<', '>', '|'") + q;
}

bool BackupDialog::isInsideTempRoot(const QString& Folder)
{
    if (TempRootFolder.isEmpty() || Folder.trimmed().isEmpty())
        return false;
    const QString folder = QDir::cleanPath(Folder.trimmed()) + QLatin1Char('/');
    for (const QString& root : { QDir::cleanPath(TempRootFolder), QDir(TempRootFolder).canonicalPath() }) {
        if (!root.isEmpty() && folder.startsWith(root + QLatin1Char('/')))
            return true;
    }
    const QString canonical = QFileInfo(Folder.trimmed()).canonicalFilePath();
    const QString canonicalRoot = QDir(TempRootFolder).canonicalPath();
    return !canonical.isEmpty() && !canonicalRoot.isEmpty()
        && (canonical + QLatin1Char('/')).startsWith(canonicalRoot + QLatin1Char('/'));
}

QString BackupDialog::forceFolderMessage(const QString& Folder)
{
    QDir().mkpath(Folder);
    if (QFileInfo(Folder).isDir())
        return QString();
    return QStringLiteral("Folder '") + Folder + QStringLiteral("' can not be created.");
}

QString BackupDialog::validationMessage(const QString& fileName, const QString& folder)
{
    if (fileName.isEmpty())
        return QStringLiteral(
            "Package backup name can not be left blank. Please enter valid Package backup name to continue.");
    if (!IsValidFileName(fileName))
        return invalidCharactersMessage(QStringLiteral("File name can not contain elegal characters such as "));
    if (folder.isEmpty())
        return QStringLiteral("Package folder path cannot be empty. Please select folder for your package backup.");
    if (!IsValidPath(folder))
        return QStringLiteral("Project folder path you have entered is not valid");
    if (isInsideTempRoot(folder))
        return QStringLiteral("Do not use Package Manager's temporary folders for backup files.");
    return QString();
}

int BackupDialog::ValidateInput()
{
    QString message = validationMessage(m_fileNameEdit->text(), m_folderEdit->text());
    // A folder that cannot be made would only fail the packer later.
    if (message.isEmpty())
        message = forceFolderMessage(m_folderEdit->text());
    if (!message.isEmpty()) {
        MessageBox::error(message, this);
        return 1;
    }
    return 0;
}

void BackupDialog::done(int result)
{
    if (result == QDialog::Accepted && ValidateInput() != 0)
        return;
    QDialog::done(result);
}
