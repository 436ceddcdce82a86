#include "app/packer/ExtractDialog.h"

#include "app/MessageBox.h"
#include "app/packer/BackupDialog.h"
#include "model/FileHelpers.h"
#include "model/PackageFileFormat.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ExtractDialog::ExtractDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ExtractDialog"));
    setWindowTitle(QStringLiteral("Extract Package"));
    auto* layout = new QVBoxLayout(this);
    auto* intro
        = new QLabel(QStringLiteral("'Extract' process will copy all relevant package files (libraries, help and "
                                    "examples) to selected folder. Package will not be installed."),
            this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* grid = new QGridLayout;
    m_fileNameEdit = new QLineEdit(this);
    m_fileNameEdit->setObjectName(QStringLiteral("fileNameEdit"));
    m_folderEdit = new QLineEdit(this);
    m_folderEdit->setObjectName(QStringLiteral("folderEdit"));
    m_browseFileButton = new QPushButton(QStringLiteral("Browse"), this);
    m_browseFolderButton = new QPushButton(QStringLiteral("Browse"), this);
    grid->addWidget(new QLabel(QStringLiteral("Package file name"), this), 0, 0);
    grid->addWidget(m_fileNameEdit, 0, 1);
    grid->addWidget(m_browseFileButton, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Extract Folder"), this), 1, 0);
    grid->addWidget(m_folderEdit, 1, 1);
    grid->addWidget(m_browseFolderButton, 1, 2);
    layout->addLayout(grid);

    auto* note = new QLabel(QStringLiteral("* Do not use Package Manager's temporary folders for extraction."), this);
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
    connect(m_browseFileButton, &QPushButton::clicked, this, &ExtractDialog::AdvGlowButton3Click);
    connect(m_browseFolderButton, &QPushButton::clicked, this, &ExtractDialog::AdvGlowButton2Click);
}

void ExtractDialog::AdvGlowButton3Click()
{
    if (!PackageFileFormat::hasPackageExtension(m_openDialog.fileName()))
        m_openDialog.setFileName(QString());
    m_openDialog.setFilter(QStringLiteral("Package files (*.qpkg)|*.qpkg"));
    if (m_openDialog.execute(this)) {
        m_fileNameEdit->setText(m_openDialog.fileName());
        m_openDialog.setInitialDir(QFileInfo(m_openDialog.fileName()).absolutePath());
    }
}

void ExtractDialog::AdvGlowButton2Click()
{
    const auto chosen
        = FileDialogs::run({ FileDialogs::Mode::Folder, QString(), m_folderEdit->text(), QString(), QString() }, this);
    if (chosen && !chosen->isEmpty())
        m_folderEdit->setText(chosen->first());
}

QString ExtractDialog::validationMessage(const QString& packageFile, const QString& folder)
{
    if (packageFile.isEmpty())
        return QStringLiteral("Empty package file name.");
    const qsizetype slash = packageFile.lastIndexOf(QLatin1Char('/'));
    const QString filePath = slash < 0 ? QString() : packageFile.left(slash + 1);
    const QString fileName = packageFile.mid(slash + 1);
    if (!IsValidPath(filePath))
        return QStringLiteral("Invalid package file path.");
    if (!IsValidFileName(fileName))
        return BackupDialog::invalidCharactersMessage(
            QStringLiteral("Package file name can not contain elegal characters such as "));
    if (folder.isEmpty())
        return QStringLiteral("Empty extract folder path.");
    if (!IsValidPath(folder))
        return QStringLiteral("Invalid extract folder path.");
    if (BackupDialog::isInsideTempRoot(folder))
        return QStringLiteral("Do not use Package Manager's temporary folders for extraction.");
    return QString();
}

int ExtractDialog::ValidateInput()
{
    QString message = validationMessage(m_fileNameEdit->text(), m_folderEdit->text());
    if (message.isEmpty())
        message = BackupDialog::forceFolderMessage(m_folderEdit->text());
    if (!message.isEmpty()) {
        MessageBox::error(message, this);
        return 1;
    }
    return 0;
}

void ExtractDialog::done(int result)
{
    if (result == QDialog::Accepted && ValidateInput() != 0)
        return;
    QDialog::done(result);
}
