#pragma once

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class TLibraryPackage;

// A package's descriptive fields as the General Info page and the wizard show them: the target
// compiler box, name, author, contact email address, web page and description. Filling them changes
// nothing; whoever embeds them decides how the user's edits reach the package.
class PackageInfoFields : public QWidget
{
    Q_OBJECT

public:
    // The page keeps the fields in a narrow column beside a wider description; the wizard gives
    // both halves the same width.
    enum class Style { Page, Wizard };

    explicit PackageInfoFields(Style style, QWidget* parent = nullptr);

    // Shows Package's compiler, name, author, email address, web page and description (CR LF
    // breaks shown as lines), or empties every field for null, with the fields' signals blocked.
    // The compiler box shows -1 when the package's compiler is not in it.
    void fill(const TLibraryPackage* Package);
    // The name is shown red while it is no valid file name.
    void updateNameColour();

    QComboBox* compilerList() const { return m_compilerList; }
    QLineEdit* packageNameEdit() const { return m_packageNameEdit; }
    QLineEdit* authorEdit() const { return m_authorEdit; }
    QLineEdit* emailEdit() const { return m_emailEdit; }
    QLineEdit* webPageEdit() const { return m_webPageEdit; }
    QPlainTextEdit* descriptionEdit() const { return m_descriptionEdit; }

private:
    QComboBox* m_compilerList;
    QLineEdit* m_packageNameEdit;
    QLineEdit* m_authorEdit;
    QLineEdit* m_emailEdit;
    QLineEdit* m_webPageEdit;
    QPlainTextEdit* m_descriptionEdit;
};
