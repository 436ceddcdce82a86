#pragma once

#include "app/FileDialogs.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// Asks for a package file and the folder to extract it into.
class ExtractDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ExtractDialog(QWidget* parent = nullptr);

    // 0 when the input is valid (the folder is then created), 1 after an error box.
    int ValidateInput();
    // The first failing check's message, empty when the input is valid.
    static QString validationMessage(const QString& packageFile, const QString& folder);

    QLineEdit* m_fileNameEdit = nullptr;
    QLineEdit* m_folderEdit = nullptr;
    QPushButton* m_browseFileButton = nullptr;
    QPushButton* m_browseFolderButton = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    FileDialog m_openDialog { FileDialogs::Mode::OpenFiles };

    void done(int result) override;
    void AdvGlowButton3Click();
    void AdvGlowButton2Click();
};
