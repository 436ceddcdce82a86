#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;

// Asks for the compiler, file name and folder of a package backup.
class BackupDialog : public QDialog
{
    Q_OBJECT

public:
    explicit BackupDialog(QWidget* parent = nullptr);

    // Takes the main window's compiler box items and selection (-1 for none) before showing.
    void FormShow(const QStringList& compilers, int index);
    // 0 when the input is valid (the folder is then created), 1 after an error box.
    int ValidateInput();
    // The first failing check's message, empty when the input is valid.
    static QString validationMessage(const QString& fileName, const QString& folder);
    static QString invalidCharactersMessage(const QString& lead);
    // Whether Folder is the root of the working folders or lies inside it: all of it is deleted
    // when the program ends.
    static bool isInsideTempRoot(const QString& Folder);
    // Creates Folder with its parents; the error box's text when it still does not exist.
    static QString forceFolderMessage(const QString& Folder);

    QComboBox* m_compilerBox = nullptr;
    QLineEdit* m_fileNameEdit = nullptr;
    QLineEdit* m_folderEdit = nullptr;
    QPushButton* m_browseButton = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;

    void done(int result) override;

private:
    void AdvGlowButton2Click();
};
