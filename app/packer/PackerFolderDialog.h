#pragma once

#include <QDialog>

class QDialogButtonBox;
class QGridLayout;
class QLineEdit;
class QPushButton;

// What the backup and extract dialogs share: a file name and a folder the packer writes into, the
// folder's Browse button, and OK (the default; Esc is Cancel) that closes the dialog only once the
// input passes its checks and the folder exists.
class PackerFolderDialog : public QDialog
{
    Q_OBJECT

public:
    // Messages of the folder checks, in the order they are made.
    struct FolderMessages
    {
        const char* empty;
        const char* invalid;
        // Also the note under the fields, after "* ".
        const char* insideTempRoot;
    };

    // 0 when the input is valid (the folder is then created), 1 after an error box.
    int ValidateInput();
    void done(int result) override;
    // The folder's Browse button: a folder dialog that starts at the folder typed so far.
    void browseForFolder();

    // The first failing check of Folder, empty when it passes.
    static QString folderMessage(const QString& Folder, const FolderMessages& Messages);
    static QString invalidCharactersMessage(const QString& lead);
    // Whether Folder is the root of the working folders or lies inside it: all of it is deleted
    // when the program ends.
    static bool isInsideTempRoot(const QString& Folder);
    // Creates Folder with its parents; the error box's text when it still does not exist.
    static QString forceFolderMessage(const QString& Folder);

    QString fileName() const;
    void setFileName(const QString& FileName);
    QString folder() const;

    QLineEdit* fileNameEdit() const { return m_fileNameEdit; }
    QLineEdit* folderEdit() const { return m_folderEdit; }
    QPushButton* browseFolderButton() const { return m_browseFolderButton; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

protected:
    PackerFolderDialog(const FolderMessages& Messages, QWidget* parent, Qt::WindowFlags flags);

    // The first failing check of the dialog's input, empty when it passes.
    virtual QString inputMessage(const QString& FileName, const QString& Folder) const = 0;
    // The intro text above Fields and the note below them, then the buttons.
    void setContents(const QString& Intro, QGridLayout* Fields);

private:
    const FolderMessages& m_messages;
    QLineEdit* m_fileNameEdit;
    QLineEdit* m_folderEdit;
    QPushButton* m_browseFolderButton;
    QDialogButtonBox* m_buttons;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
};
