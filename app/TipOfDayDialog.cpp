/*
 * Shows one tip at a time from the fixed list that tips() returns, in a label that nextTip
 * advances in a cycle. The Next Tip button calls nextTip; Close has the accept role, so the button
 * box's accepted signal closes the dialog. The startup checkbox starts checked, and its state is
 * only read and set through showOnStartup and setShowOnStartup, so the caller loads and stores it.
 */
#include "app/TipOfDayDialog.h"

#include "app/help/HelpTopics.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TipOfDayDialog::TipOfDayDialog(QWidget* parent)
    : QDialog(parent)
    , m_tip(new QLabel(this))
    , m_showOnStartup(new QCheckBox(QStringLiteral("&Show Tips on Startup"), this))
    , m_buttons(new QDialogButtonBox(this))
    , m_next(m_buttons->addButton(QStringLiteral("&Next Tip"), QDialogButtonBox::ActionRole))
    , m_close(m_buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::AcceptRole))
{
    setObjectName(QStringLiteral("tipOfDay"));
    HelpTopics::setTopic(this, HelpTopics::Tips);
    setWindowTitle(QStringLiteral("Tips and Tricks"));
    resize(420, 240);
    auto* header = new QLabel(QStringLiteral("Did you know..."), this);
    QFont font = header->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 4);
    header->setFont(font);
    m_tip->setWordWrap(true);
    // Plain text keeps the quotes and any markup-like text in a tip from being read as rich text.
    m_tip->setTextFormat(Qt::PlainText);
    m_tip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_showOnStartup->setChecked(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    // Stretch 1 gives the tip all spare height, so the header and the button row keep their
    // natural size.
    layout->addWidget(m_tip, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_showOnStartup);
    // The stretch gives the button box the row's spare width and leaves the checkbox at its
    // natural size on the left.
    buttons->addWidget(m_buttons, 1);
    layout->addLayout(buttons);

    // Enter closes the dialog through the default Close button.
    m_close->setDefault(true);
    // Next Tip stays in the dialog; only Close ends it.
    m_next->setAutoDefault(false);
    connect(m_next, &QPushButton::clicked, this, [this] { nextTip(); });
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // The first tip, index 0, is shown before any click.
    m_tip->setText(currentTipText());
}

QStringList TipOfDayDialog::tips()
{
    // The list is built anew on each call; currentTipText and nextTip both go through it, so its
    // length sets the cycle.
    return {
        QStringLiteral("The first step in creating a package is to choose the target compiler from the list."),
        QStringLiteral("You can add library files to the package by clicking \"Add files...\" in the toolbar."),
        QStringLiteral("Each library file can be specifically assigned to a group of MCU devices. You can use search "
                       "tools to select groups of MCUs."),
        QStringLiteral("It is recommended to add as much help files to the package as possible. Help files make it "
                       "easier to users to learn about the package features."),
        QStringLiteral("The Package Manager makes it possible to add example files to the package. Right click the "
                       "\"Examples\" icon in the list and choose \"Add folder...\". Example files will be installed "
                       "on user's machine and will be linked to all libraries in the package."),
    };
}

bool TipOfDayDialog::showOnStartup() const
{
    return m_showOnStartup->isChecked();
}

void TipOfDayDialog::setShowOnStartup(bool Show)
{
    m_showOnStartup->setChecked(Show);
}

QString TipOfDayDialog::currentTipText() const
{
    // value() gives an empty string for an index outside the list.
    return tips().value(m_current);
}

void TipOfDayDialog::nextTip()
{
    // With five tips, index 4 is followed by 5 % 5 = 0, the first tip.
    m_current = (m_current + 1) % int(tips().size());
    m_tip->setText(currentTipText());
}
