/*
 * Connects the General Info fields to the current package. The line edits use textEdited, which
 * only user typing sends, so filling the fields writes nothing to the package. The name edit is
 * handled through an event filter: Escape puts the old name back, Enter applies a valid name, and
 * leaving the edit applies the text. m_nameTyped records a typed name that has not been applied
 * yet, and renaming emits packageRenamed.
 */
#include "app/pages/GeneralInfoPage.h"

#include "app/widgets/PackageInfoFields.h"
#include "model/FileHelpers.h"
#include "model/LibraryPackage.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

GeneralInfoPage::GeneralInfoPage(QWidget* parent)
    : QWidget(parent)
    , m_fields(new PackageInfoFields(PackageInfoFields::Style::Page, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_fields);

    // Only the user's edits reach the package: programmatic fills never mark it modified.
    connect(m_fields->authorEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_package)
            m_package->SetAuthor(text);
    });
    connect(m_fields->emailEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_package)
            m_package->SetEmail(text);
    });
    connect(m_fields->webPageEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_package)
            m_package->SetWebPage(text);
    });
    connect(m_fields->descriptionEdit(), &QPlainTextEdit::textChanged, this, [this] {
        if (m_package)
            m_package->SetDescription(descriptionFromEditor(m_fields->descriptionEdit()->toPlainText()));
    });
    // Only typing sets this; setPackage, Escape and applyPackageName clear it.
    connect(m_fields->packageNameEdit(), &QLineEdit::textEdited, this, [this] { m_nameTyped = true; });
    m_fields->packageNameEdit()->installEventFilter(this);
}

GeneralInfoPage::~GeneralInfoPage()
{
    // The filter is removed so that the edit, which is destroyed after this body runs, sends no
    // more events to the page.
    m_fields->packageNameEdit()->removeEventFilter(this);
}

QString GeneralInfoPage::descriptionFromEditor(const QString& Text)
{
    // "a\rb\r\nc" becomes "a\nb\nc", then "a\r\nb\r\nc". CR LF is replaced first, because
    // otherwise it would become two line breaks.
    QString result = Text;
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    result.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return result;
}

void GeneralInfoPage::setPackage(TLibraryPackage* Package)
{
    m_package = Package;
    // A newly shown package starts with no pending typed name.
    m_nameTyped = false;
    m_fields->fill(Package);
}

void GeneralInfoPage::edPackageNameKeyUp(int key)
{
    QLineEdit* name = m_fields->packageNameEdit();
    if (key == Qt::Key_Escape && m_package) {
        // Signals are blocked while the package's name is put back.
        const QSignalBlocker blocker(name);
        name->setText(m_package->Name);
        m_nameTyped = false;
    }
    m_fields->updateNameColour();
    // An invalid name stays in the edit as typed, with its colour updated, and is not applied.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && IsValidFileName(name->text()))
        applyPackageName();
}

void GeneralInfoPage::applyPackageName()
{
    if (!m_package)
        return;
    m_nameTyped = false;
    QLineEdit* name = m_fields->packageNameEdit();
    const QString text = name->text();
    // An emptied edit gets the current name back instead of renaming the package to nothing.
    if (text.isEmpty()) {
        const QSignalBlocker blocker(name);
        name->setText(m_package->Name);
        m_fields->updateNameColour();
        return;
    }
    // An unchanged name is not set again and sends no packageRenamed.
    if (text == m_package->Name)
        return;
    m_package->SetName(text);
    emit packageRenamed(m_package);
}

void GeneralInfoPage::applyTypedName()
{
    if (packageNameTyped())
        applyPackageName();
}

bool GeneralInfoPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_fields->packageNameEdit()) {
        // Escape belongs to the name here (it brings the old one back on release); passed on, it would
        // reach the window and stop a rebuild.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // The press is accepted and stopped here, but the release still reaches
            // edPackageNameKeyUp, which restores the name.
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyRelease)
            edPackageNameKeyUp(static_cast<QKeyEvent*>(event)->key());
        else if (event->type() == QEvent::FocusOut)
            applyPackageName();
    }
    return QWidget::eventFilter(watched, event);
}
