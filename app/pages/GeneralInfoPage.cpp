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
    cbCompilerList = new QComboBox(this);
    field("Target compiler:", cbCompilerList, "cbCompilerList");
    edPackageName = new QLineEdit(this);
    field("Package name:", edPackageName, "edPackageName");
    edAuthor = new QLineEdit(this);
    field("Author:", edAuthor, "edAuthor");
    edEmailAddress = new QLineEdit(this);
    field("Contact email address:", edEmailAddress, "edEmailAddress");
    edWebPage = new QLineEdit(this);
    field("Web page:", edWebPage, "edWebPage");
    left->addStretch(1);
    layout->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Package description:"), this));
    mPackageDescription = new QPlainTextEdit(this);
    mPackageDescription->setObjectName(QStringLiteral("mPackageDescription"));
    mPackageDescription->setMaximumWidth(450);
    mPackageDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    right->addWidget(mPackageDescription, 1);
    layout->addLayout(right, 2);

    // Only the user's edits reach the package: programmatic fills never mark it modified.
    connect(edAuthor, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_package)
            m_package->SetAuthor(text);
    });
    connect(edEmailAddress, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_package)
            m_package->SetEmail(text);
    });
    connect(edWebPage, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_package)
            m_package->SetWebPage(text);
    });
    connect(mPackageDescription, &QPlainTextEdit::textChanged, this, [this] {
        if (m_package)
            m_package->SetDescription(descriptionFromEditor(mPackageDescription->toPlainText()));
    });
    edPackageName->installEventFilter(this);
}

GeneralInfoPage::~GeneralInfoPage()
{
    edPackageName->removeEventFilter(this);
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
    const QSignalBlocker b0(cbCompilerList);
    const QSignalBlocker b1(edPackageName);
    const QSignalBlocker b2(edAuthor);
    const QSignalBlocker b3(edEmailAddress);
    const QSignalBlocker b4(edWebPage);
    const QSignalBlocker b5(mPackageDescription);
    if (!Package) {
        cbCompilerList->setCurrentIndex(-1);
        edPackageName->clear();
        edAuthor->clear();
        edEmailAddress->clear();
        edWebPage->clear();
        mPackageDescription->clear();
        updateNameColour();
        return;
    }
    cbCompilerList->setCurrentIndex(cbCompilerList->findText(Package->GetCompilerName(), Qt::MatchFixedString));
    edPackageName->setText(Package->Name);
    edAuthor->setText(Package->Author);
    edEmailAddress->setText(Package->Email);
    edWebPage->setText(Package->WebPage);
    mPackageDescription->setPlainText(
        QString(Package->Description).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    updateNameColour();
}

void GeneralInfoPage::updateNameColour()
{
    QPalette pal = edPackageName->palette();
    pal.setColor(
        QPalette::Text, IsValidFileName(edPackageName->text()) ? palette().color(QPalette::Text) : QColor(Qt::red));
    edPackageName->setPalette(pal);
}

void GeneralInfoPage::edPackageNameKeyUp(int key)
{
    if (key == Qt::Key_Escape && m_package) {
        const QSignalBlocker blocker(edPackageName);
        edPackageName->setText(m_package->Name);
    }
    updateNameColour();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && IsValidFileName(edPackageName->text()))
        applyPackageName();
}

void GeneralInfoPage::applyPackageName()
{
    if (!m_package)
        return;
    const QString text = edPackageName->text();
    if (text.isEmpty()) {
        const QSignalBlocker blocker(edPackageName);
        edPackageName->setText(m_package->Name);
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
    if (watched == edPackageName) {
        if (event->type() == QEvent::KeyRelease)
            edPackageNameKeyUp(static_cast<QKeyEvent*>(event)->key());
        else if (event->type() == QEvent::FocusOut)
            applyPackageName();
    }
    return QWidget::eventFilter(watched, event);
}
