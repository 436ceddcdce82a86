#include "app/packer/ExtractDialog.h"

#include "app/MessageBox.h"
#include "app/packer/BackupDialog.h"
#include "model/FileHelpers.h"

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
    auto* Label2
        = new QLabel(QStringLiteral("'Extract' process will copy all relevant package files (libraries, help and "
                                    "examples) to selected folder. Package will not be installed."),
            this);
    Label2->setWordWrap(true);
    layout->addWidget(Label2);

    auto* grid = new QGridLayout;
    FileNameEdit = new QLineEdit(this);
    FileNameEdit->setObjectName(QStringLiteral("FileNameEdit"));
    FolderNameEdit = new QLineEdit(this);
    FolderNameEdit->setObjectName(QStringLiteral("FolderNameEdit"));
    AdvGlowButton3 = new QPushButton(QStringLiteral("Browse"), this);
    AdvGlowButton2 = new QPushButton(QStringLiteral("Browse"), this);
    grid->addWidget(new QLabel(QStringLiteral("Package file name"), this), 0, 0);
    grid->addWidget(FileNameEdit, 0, 1);
    grid->addWidget(AdvGlowButton3, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Extract Folder"), this), 1, 0);
    grid->addWidget(FolderNameEdit, 1, 1);
    grid->addWidget(AdvGlowButton2, 1, 2);
    layout->addLayout(grid);

    auto* Label1 = new QLabel(QStringLiteral("* Do not use Package Manager's temporary folders for extraction."), this);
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
    connect(AdvGlowButton3, &QPushButton::clicked, this, &ExtractDialog::AdvGlowButton3Click);
    connect(AdvGlowButton2, &QPushButton::clicked, this, &ExtractDialog::AdvGlowButton2Click);
}

void ExtractDialog::AdvGlowButton3Click()
{
    if (!OpenDialog1.fileName().endsWith(QStringLiteral(".qpkg"), Qt::CaseInsensitive))
        OpenDialog1.setFileName(QString());
    OpenDialog1.setFilter(QStringLiteral("Package files (*.qpkg)|*.qpkg"));
    if (OpenDialog1.execute(this)) {
        FileNameEdit->setText(OpenDialog1.fileName());
        OpenDialog1.setInitialDir(QFileInfo(OpenDialog1.fileName()).absolutePath());
    }
}

void ExtractDialog::AdvGlowButton2Click()
{
    const auto chosen = FileDialogs::run(
        { FileDialogs::Mode::Folder, QString(), FolderNameEdit->text(), QString(), QString() }, this);
    if (chosen && !chosen->isEmpty())
        FolderNameEdit->setText(chosen->first());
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
    QString message = validationMessage(FileNameEdit->text(), FolderNameEdit->text());
    if (message.isEmpty())
        message = BackupDialog::forceFolderMessage(FolderNameEdit->text());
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
