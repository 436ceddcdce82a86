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

    QLineEdit* FileNameEdit = nullptr;
    QLineEdit* FolderNameEdit = nullptr;
    QPushButton* AdvGlowButton3 = nullptr;
    QPushButton* AdvGlowButton2 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* AdvGlowButton1 = nullptr;
    FileDialog OpenDialog1 { FileDialogs::Mode::OpenFiles };

    void done(int result) override;
    void AdvGlowButton3Click();
    void AdvGlowButton2Click();
};
