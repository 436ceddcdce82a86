#pragma once

#include "app/packer/PackerFolderDialog.h"

#include <QStringList>

class QComboBox;

// Asks for the compiler, file name and folder of a package backup.
class BackupDialog : public PackerFolderDialog
{
    Q_OBJECT

public:
    explicit BackupDialog(QWidget* parent = nullptr);

    // Takes the main window's compiler box items and selection (-1 for none) before showing.
    void FormShow(const QStringList& compilers, int index);
    // The first failing check's message, empty when the input is valid.
    static QString validationMessage(const QString& fileName, const QString& folder);

    QString compilerName() const;
    QComboBox* compilerBox() const { return m_compilerBox; }

protected:
    QString inputMessage(const QString& FileName, const QString& Folder) const override;

private:
    QComboBox* m_compilerBox = nullptr;
};
