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
    auto* Label2 = new QLabel(
        QStringLiteral(
            "'Backup' process will find and save all user package info and data for each device available in "
            "selected compiler to specified backup file. This option is usefull when you need to reinstall "
            "the compiler, you will not need to reinstall every single package manually as well. Just "
            "backup the packages and use 'Restore' process later to put packages back to the compiler."),
        this);
    Label2->setWordWrap(true);
    layout->addWidget(Label2);

    auto* grid = new QGridLayout;
    AdvComboBox1 = new QComboBox(this);
    AdvComboBox1->setObjectName(QStringLiteral("AdvComboBox1"));
    FileNameEdit = new QLineEdit(this);
    FileNameEdit->setObjectName(QStringLiteral("FileNameEdit"));
    FolderNameEdit = new QLineEdit(this);
    FolderNameEdit->setObjectName(QStringLiteral("FolderNameEdit"));
    AdvGlowButton2 = new QPushButton(QStringLiteral("Browse"), this);
    grid->addWidget(new QLabel(QStringLiteral("Compiler"), this), 0, 0);
    grid->addWidget(AdvComboBox1, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Backup file name"), this), 1, 0);
    grid->addWidget(FileNameEdit, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Backup folder"), this), 2, 0);
    grid->addWidget(FolderNameEdit, 2, 1);
    grid->addWidget(AdvGlowButton2, 2, 2);
    layout->addLayout(grid);

    auto* Label1
        = new QLabel(QStringLiteral("* Do not use Package Manager's temporary folders for backup files."), this);
    Label1->setStyleSheet(QStringLiteral("color: grey"));
    layout->addWidget(Label1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    AdvGlowButton1 = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(btnOK);
    buttons->addWidget(AdvGlowButton1);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(AdvGlowButton1, &QPushButton::clicked, this, &QDialog::reject);
    connect(AdvGlowButton2, &QPushButton::clicked, this, &BackupDialog::AdvGlowButton2Click);
}

void BackupDialog::FormShow(const QStringList& compilers, int index)
{
    AdvComboBox1->clear();
    AdvComboBox1->addItems(compilers);
    AdvComboBox1->setCurrentIndex(index);
}

void BackupDialog::AdvGlowButton2Click()
{
    const auto chosen = FileDialogs::run(
        { FileDialogs::Mode::Folder, QString(), FolderNameEdit->text(), QString(), QString() }, this);
    if (chosen && !chosen->isEmpty())
        FolderNameEdit->setText(chosen->first());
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
    QString message = validationMessage(FileNameEdit->text(), FolderNameEdit->text());
    // A folder that cannot be made would only fail the packer later.
    if (message.isEmpty())
        message = forceFolderMessage(FolderNameEdit->text());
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
