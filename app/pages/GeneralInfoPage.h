#pragma once

#include <QWidget>

class PackageInfoFields;
class TLibraryPackage;

// The General Info page: target compiler box and the package's descriptive fields. Filling the
// page never changes the package; only the user's edits reach its setters.
class GeneralInfoPage : public QWidget
{
    Q_OBJECT

public:
    explicit GeneralInfoPage(QWidget* parent = nullptr);
    ~GeneralInfoPage() override;

    // Fills the fields from Package, or empties them for null. The compiler box is set to the
    // package's compiler product name (-1 when that compiler is not in the box).
    void setPackage(TLibraryPackage* Package);
    TLibraryPackage* package() const { return m_package; }

    // Package-description line breaks as the package keeps them (CR LF).
    static QString descriptionFromEditor(const QString& Text);
    // Esc puts the package name back; Enter (valid name) and leaving the edit apply the text.
    void applyPackageName();
    // Whether the name edit holds a name the user typed that is not applied yet.
    bool packageNameTyped() const { return m_package && m_nameTyped; }
    // Applies a typed name as leaving the edit does. A shortcut or a toolbar button leaves the focus
    // in the edit, so every command that reads the package calls this first.
    void applyTypedName();

    PackageInfoFields* fields() const { return m_fields; }

signals:
    // The package was renamed from the name edit; the tree shows the new name.
    void packageRenamed(TLibraryPackage* Package);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void edPackageNameKeyUp(int key);

    TLibraryPackage* m_package = nullptr;
    PackageInfoFields* m_fields;
    bool m_nameTyped = false;
};
