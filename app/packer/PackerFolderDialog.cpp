/*
 * Gives the backup and extract dialogs their shared file-name and folder fields and the checks
 * that run when OK is pressed. The constructor only creates the edits and buttons; a subclass lays
 * them out with setContents and adds its own checks through inputMessage. OK goes through done(),
 * which calls ValidateInput: the subclass's checks come first, then forceFolderMessage creates the
 * folder. Any message shows an error box and keeps the dialog open. The static checks take their
 * texts from a FolderMessages, and the one given to the constructor is held by reference, so it
 * must outlive the dialog.
 */
#include "app/packer/PackerFolderDialog.h"

#include "app/FileDialogs.h"
#include "app/MessageBox.h"
#include "app/help/HelpTopics.h"
#include "model/CompilerInfo.h"
#include "model/FileHelpers.h"
#include "model/PackagesFolder.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// Members are set up in declaration order, and m_buttons is declared before the OK and Cancel
// buttons that are added to it.
PackerFolderDialog::PackerFolderDialog(const FolderMessages& Messages, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , m_messages(Messages)
    , m_fileNameEdit(new QLineEdit(this))
    , m_folderEdit(new QLineEdit(this))
    , m_browseFolderButton(new QPushButton(QStringLiteral("&Browse"), this))
    , m_buttons(new QDialogButtonBox(this))
    , m_okButton(m_buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole))
    , m_cancelButton(m_buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole))
{
    HelpTopics::setTopic(this, HelpTopics::Packer);
    m_fileNameEdit->setObjectName(QStringLiteral("fileNameEdit"));
    m_folderEdit->setObjectName(QStringLiteral("folderEdit"));
    // Enter in either edit presses OK; because Browse is not auto-default, it does not take over
    // Enter when it has the focus.
    m_okButton->setDefault(true);
    m_browseFolderButton->setAutoDefault(false);
    // A path too long for its box is still readable whole.
    for (QLineEdit* edit : { m_fileNameEdit, m_folderEdit })
        connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) { edit->setToolTip(text); });
    // QDialog::accept ends in the overridden done(), so the OK button cannot skip validation.
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_browseFolderButton, &QPushButton::clicked, this, &PackerFolderDialog::browseForFolder);
}

// Gives the dialog its layout, with Fields placed under the intro; until a subclass calls this,
// layout() is null.
void PackerFolderDialog::setContents(const QString& Intro, QGridLayout* Fields)
{
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(Intro, this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    layout->addLayout(Fields);
    // The note shows the same text as the temp-root error, so both always say the same thing.
    auto* note = new QLabel(QStringLiteral("* ") + QString::fromUtf8(m_messages.insideTempRoot), this);
    QPalette notePalette = note->palette();
    notePalette.setColor(QPalette::WindowText, Qt::gray);
    note->setPalette(notePalette);
    layout->addWidget(note);
    layout->addWidget(m_buttons);
}

QString PackerFolderDialog::fileName() const
{
    return m_fileNameEdit->text();
}

void PackerFolderDialog::setFileName(const QString& FileName)
{
    m_fileNameEdit->setText(FileName);
    // The box grows to show the whole path, up to most of the screen; the start of a longer one
    // stays in view, since the folder tells which package it is as much as the name does.
    const QScreen* screen = this->screen();
    // On a screen 1920 px wide the limit is 1280; a path 500 px wide asks for 516 and gets it,
    // while a 100 px name is raised to 200. Without a screen, 800 is the limit.
    const int limit = screen ? screen->availableGeometry().width() * 2 / 3 : 800;
    const int wanted = m_fileNameEdit->fontMetrics().horizontalAdvance(FileName) + 16;
    m_fileNameEdit->setMinimumWidth(qMin(qMax(wanted, 200), limit));
    m_fileNameEdit->setCursorPosition(0);
    // adjustSize runs only once setContents has given the dialog a layout.
    if (layout())
        adjustSize();
}

QString PackerFolderDialog::folder() const
{
    return m_folderEdit->text();
}

void PackerFolderDialog::browseForFolder()
{
    const auto chosen
        = FileDialogs::run({ FileDialogs::Mode::Folder, QString(), m_folderEdit->text(), QString(), QString() }, this);
    // Cancel, or an empty choice, leaves the typed folder as it is; otherwise the first chosen
    // entry is used.
    if (chosen && !chosen->isEmpty())
        m_folderEdit->setText(chosen->first());
}

QString PackerFolderDialog::folderMessage(const QString& Folder, const FolderMessages& Messages)
{
    // A folder of only spaces is not empty here, so it goes on to the IsValidPath check.
    if (Folder.isEmpty())
        return QString::fromUtf8(Messages.empty);
    if (!IsValidPath(Folder))
        return QString::fromUtf8(Messages.invalid);
    if (isInsideTempRoot(Folder))
        return QString::fromUtf8(Messages.insideTempRoot);
    return QString();
}

QString PackerFolderDialog::invalidCharactersMessage(const QString& lead)
{
    const QChar q = QLatin1Char('"');
    // Adds to lead the list of characters a name may not contain, each in single quotes and the
    // whole list in double quotes.
    return lead + q + QStringLiteral("'\\\\', '/', ':', '*', '?', '") + q + QStringLiteral("', '<', '>', '|'") + q;
}

bool PackerFolderDialog::isInsideTempRoot(const QString& Folder)
{
    // Trimming keeps surrounding spaces from hiding a temp-root path; a blank folder returns false
    // and is left to the empty check.
    return !Folder.trimmed().isEmpty() && IsWithinFolder(Folder.trimmed(), TempRootFolder);
}

QString PackerFolderDialog::forceFolderMessage(const QString& Folder)
{
    // A folder in a compiler's Packages folder is left to the packer, which refuses it and says
    // why: made here, it would stay there as a stray entry.
    if (GuardedPackagesFolders::registered().holding(RealLocation(Folder)))
        return QString();
    // mkpath also succeeds on a folder that already exists. The result is taken from isDir, so a
    // plain file with that name still fails.
    QDir().mkpath(Folder);
    if (QFileInfo(Folder).isDir())
        return QString();
    return QStringLiteral("Folder '") + Folder + QStringLiteral("' can not be created.");
}

int PackerFolderDialog::ValidateInput()
{
    // The subclass's checks run first, so no folder is created for input that is rejected anyway.
    QString message = inputMessage(m_fileNameEdit->text(), m_folderEdit->text());
    // A folder that cannot be made would only fail the packer later.
    if (message.isEmpty())
        message = forceFolderMessage(m_folderEdit->text());
    if (!message.isEmpty()) {
        MessageBox::error(message, this);
        return 1;
    }
    return 0;
}

void PackerFolderDialog::done(int result)
{
    // Only OK is checked; Cancel and Esc close the dialog at once. Returning without QDialog::done
    // keeps the dialog open after the error box.
    if (result == QDialog::Accepted && ValidateInput() != 0)
        return;
    QDialog::done(result);
}
