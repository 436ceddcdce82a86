#include "app/devices/SelectByNameDialog.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QGroupBox* RadioGroup(const QString& Title, const QStringList& Items, QButtonGroup* Group, QWidget* parent)
{
    auto* box = new QGroupBox(Title, parent);
    auto* layout = new QVBoxLayout(box);
    for (int i = 0; i < Items.size(); ++i) {
        auto* button = new QRadioButton(Items.at(i), box);
        Group->addButton(button, i);
        layout->addWidget(button);
    }
    Group->button(0)->setChecked(true);
    return box;
}

} // namespace

SelectByNameDialog::SelectByNameDialog(QWidget* parent)
    : QDialog(parent, Qt::Tool)
    , m_name(new QLineEdit(this))
    , m_with(new QButtonGroup(this))
    , m_position(new QButtonGroup(this))
    , m_custom(new QLineEdit(QStringLiteral("1"), this))
    , m_ok(new QPushButton(QStringLiteral("&Ok"), this))
    , m_cancel(new QPushButton(QStringLiteral("&Cancel"), this))
{
    setObjectName(QStringLiteral("SelectByNameDialog"));
    resize(257, 209);
    m_custom->setMaxLength(3);
    m_custom->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Name: "), this));
    nameRow->addWidget(m_name);
    layout->addLayout(nameRow);

    auto* groups = new QHBoxLayout;
    groups->addWidget(RadioGroup(QStringLiteral("Select devices "),
        { QStringLiteral("with name"), QStringLiteral("without name") }, m_with, this));
    auto* positionBox = RadioGroup(QStringLiteral("Name position "),
        { QStringLiteral("start"), QStringLiteral("end"), QStringLiteral("any"), QStringLiteral("custom") }, m_position,
        this);
    positionBox->layout()->addWidget(m_custom);
    groups->addWidget(positionBox);
    layout->addLayout(groups);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    // Enter in the name edit does what Ok does.
    m_ok->setDefault(true);
    connect(m_position, &QButtonGroup::idToggled, this,
        [this](int, bool) { m_custom->setEnabled(m_position->checkedId() == int(NamePosition::Custom)); });
    connect(m_ok, &QPushButton::clicked, this, &SelectByNameDialog::OkClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    SetSelectMode(true);
}

void SelectByNameDialog::SetPackage(TLibraryPackage* Package, bool Select)
{
    m_package = Package;
    SetSelectMode(Select);
}

void SelectByNameDialog::SetSelectMode(bool Select)
{
    m_selectMode = Select;
    setWindowTitle(Select ? QStringLiteral("Select devices by name") : QStringLiteral("Deselect devices by name"));
}

NameFilter SelectByNameDialog::Filter() const
{
    NameFilter filter;
    filter.Text = m_name->text();
    filter.With = m_with->checkedId() == 0;
    filter.Position = NamePosition(m_position->checkedId());
    filter.CustomPosition = m_custom->text();
    return filter;
}

void SelectByNameDialog::OkClicked()
{
    ApplyNameFilter(m_package, m_selectMode, Filter());
    accept();
}
