#pragma once

#include "app/FileDialogs.h"
#include "app/packer/PackerFolderDialog.h"

// Asks for a package file and the folder to extract it into.
class ExtractDialog : public PackerFolderDialog
{
    Q_OBJECT

public:
    explicit ExtractDialog(QWidget* parent = nullptr);

    // The first failing check's message, empty when the input is valid.
    static QString validationMessage(const QString& packageFile, const QString& folder);

    // The package file's Browse button: package files only, starting where the last one was found.
    void browseForPackageFile();
    FileDialog& openDialog() { return m_openDialog; }

protected:
    QString inputMessage(const QString& FileName, const QString& Folder) const override;

private:
    FileDialog m_openDialog { FileDialogs::Mode::OpenFiles };
};
