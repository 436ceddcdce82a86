/*
 * Builds the six package fields in two columns, with labelled fields on the left and the
 * description on the right, spaced according to Style. fill loads them from a package with their
 * change signals blocked, and updateNameColour marks a name that is no valid file name. Embedding
 * code reaches the fields through the accessors and connects their signals itself; the object
 * names set here identify each field.
 */
#include "app/widgets/PackageInfoFields.h"

#include "model/FileHelpers.h"
#include "model/LibraryPackage.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

PackageInfoFields::PackageInfoFields(Style style, QWidget* parent)
    : QWidget(parent)
    , m_compilerList(new QComboBox(this))
    , m_packageNameEdit(new QLineEdit(this))
    , m_authorEdit(new QLineEdit(this))
    , m_emailEdit(new QLineEdit(this))
    , m_webPageEdit(new QLineEdit(this))
    , m_descriptionEdit(new QPlainTextEdit(this))
{
    // Page style adds margins, wider spacing, minimum field widths and a 1:2 column split. Wizard
    // keeps the layout defaults and splits 1:1.
    const bool page = style == Style::Page;
    auto* layout = new QHBoxLayout(this);
    if (page) {
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(16);
    }
    auto* left = new QVBoxLayout;
    left->setSpacing(page ? 4 : 2);
    // Each field gets an object name and a label placed above it in the left column.
    auto field = [&](const char* label, QWidget* w, const char* name) {
        w->setObjectName(QString::fromUtf8(name));
        left->addWidget(new QLabel(QString::fromUtf8(label), this));
        left->addWidget(w);
        if (page) {
            // Room for a usual e-mail or web address; the column grows with the window from there.
            w->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 36);
            left->addSpacing(6);
        }
    };
    field("Target compiler:", m_compilerList, "compilerList");
    field("Package name:", m_packageNameEdit, "packageNameEdit");
    field("Author:", m_authorEdit, "authorEdit");
    field("Contact email address:", m_emailEdit, "emailEdit");
    field("Web page:", m_webPageEdit, "webPageEdit");
    // The stretch keeps the fields packed at the top when the column is taller than they need.
    left->addStretch(1);
    layout->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Package description:"), this));
    m_descriptionEdit->setObjectName(QStringLiteral("descriptionEdit"));
    if (page)
        m_descriptionEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    right->addWidget(m_descriptionEdit, 1);
    layout->addLayout(right, page ? 2 : 1);
}

void PackageInfoFields::fill(const TLibraryPackage* Package)
{
    // The blockers last until the method returns, so setting the texts below emits no edit signals
    // that an embedder could take as user edits.
    const QSignalBlocker b0(m_compilerList);
    const QSignalBlocker b1(m_packageNameEdit);
    const QSignalBlocker b2(m_authorEdit);
    const QSignalBlocker b3(m_emailEdit);
    const QSignalBlocker b4(m_webPageEdit);
    const QSignalBlocker b5(m_descriptionEdit);
    if (!Package) {
        m_compilerList->setCurrentIndex(-1);
        m_packageNameEdit->clear();
        m_authorEdit->clear();
        m_emailEdit->clear();
        m_webPageEdit->clear();
        m_descriptionEdit->clear();
    } else {
        const QString compiler = Package->GetCompilerName();
        m_compilerList->setCurrentIndex(
            compiler.isEmpty() ? -1 : m_compilerList->findText(compiler, Qt::MatchFixedString));
        m_packageNameEdit->setText(Package->Name);
        m_authorEdit->setText(Package->Author);
        m_emailEdit->setText(Package->Email);
        m_webPageEdit->setText(Package->WebPage);
        m_descriptionEdit->setPlainText(
            QString(Package->Description).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
    // Called here because the blocked signals cannot trigger it; an emptied name is checked too.
    updateNameColour();
}

void PackageInfoFields::updateNameColour()
{
    QPalette pal = m_packageNameEdit->palette();
    pal.setColor(
        QPalette::Text, IsValidFileName(m_packageNameEdit->text()) ? palette().color(QPalette::Text) : QColor(Qt::red));
    m_packageNameEdit->setPalette(pal);
}
