#include "app/pages/GeneralInfoPage.h"

#include "model/FileHelpers.h"
#include "model/LibraryPackage.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

GeneralInfoPage::GeneralInfoPage(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(16);
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    auto field = [&](const char* label, QWidget* w, const char* name) {
        w->setObjectName(QString::fromUtf8(name));
        w->setMaximumWidth(204);
        left->addWidget(new QLabel(QString::fromUtf8(label), this));
        left->addWidget(w);
        left->addSpacing(6);
    };
    m_compilerList = new QComboBox(this);
    field("Target compiler:", m_compilerList, "compilerList");
    m_packageNameEdit = new QLineEdit(this);
    field("Package name:", m_packageNameEdit, "packageNameEdit");
    m_authorEdit = new QLineEdit(this);
    field("Author:", m_authorEdit, "authorEdit");
    m_emailEdit = new QLineEdit(this);
    field("Contact email address:", m_emailEdit, "emailEdit");
    m_webPageEdit = new QLineEdit(this);
    field("Web page:", m_webPageEdit, "webPageEdit");
    left->addStretch(1);
    layout->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Package description:"), this));
    m_descriptionEdit = new QPlainTextEdit(this);
    m_descriptionEdit->setObjectName(QStringLiteral("descriptionEdit"));
    m_descriptionEdit->setMaximumWidth(450);
    m_descriptionEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    right->addWidget(m_descriptionEdit, 1);
    layout->addLayout(right, 2);

    // Only the user's edits reach the package: programmatic fills never mark it modified.
    connect(m_authorEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_package)
            m_package->SetAuthor(text);
    });
    connect(m_emailEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_package)
            m_package->SetEmail(text);
    });
    connect(m_webPageEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_package)
            m_package->SetWebPage(text);
    });
    connect(m_descriptionEdit, &QPlainTextEdit::textChanged, this, [this] {
        if (m_package)
            m_package->SetDescription(descriptionFromEditor(m_descriptionEdit->toPlainText()));
    });
    m_packageNameEdit->installEventFilter(this);
}

GeneralInfoPage::~GeneralInfoPage()
{
    m_packageNameEdit->removeEventFilter(this);
}

QString GeneralInfoPage::descriptionFromEditor(const QString& Text)
{
    QString result = Text;
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    result.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return result;
}

void GeneralInfoPage::setPackage(TLibraryPackage* Package)
{
    m_package = Package;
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
        updateNameColour();
        return;
    }
    m_compilerList->setCurrentIndex(m_compilerList->findText(Package->GetCompilerName(), Qt::MatchFixedString));
    m_packageNameEdit->setText(Package->Name);
    m_authorEdit->setText(Package->Author);
    m_emailEdit->setText(Package->Email);
    m_webPageEdit->setText(Package->WebPage);
    m_descriptionEdit->setPlainText(
        QString(Package->Description).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    updateNameColour();
}

void GeneralInfoPage::updateNameColour()
{
    QPalette pal = m_packageNameEdit->palette();
    pal.setColor(
        QPalette::Text, IsValidFileName(m_packageNameEdit->text()) ? palette().color(QPalette::Text) : QColor(Qt::red));
    m_packageNameEdit->setPalette(pal);
}

void GeneralInfoPage::edPackageNameKeyUp(int key)
{
    if (key == Qt::Key_Escape && m_package) {
        const QSignalBlocker blocker(m_packageNameEdit);
        m_packageNameEdit->setText(m_package->Name);
    }
    updateNameColour();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && IsValidFileName(m_packageNameEdit->text()))
        applyPackageName();
}

void GeneralInfoPage::applyPackageName()
{
    if (!m_package)
        return;
    const QString text = m_packageNameEdit->text();
    if (text.isEmpty()) {
        const QSignalBlocker blocker(m_packageNameEdit);
        m_packageNameEdit->setText(m_package->Name);
        updateNameColour();
        return;
    }
    if (text == m_package->Name)
        return;
    m_package->SetName(text);
    emit packageRenamed(m_package);
}

bool GeneralInfoPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_packageNameEdit) {
        if (event->type() == QEvent::KeyRelease)
            edPackageNameKeyUp(static_cast<QKeyEvent*>(event)->key());
        else if (event->type() == QEvent::FocusOut)
            applyPackageName();
    }
    return QWidget::eventFilter(watched, event);
}
