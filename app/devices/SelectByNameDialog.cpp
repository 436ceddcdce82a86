#include "app/devices/SelectByNameDialog.h"

#include "app/widgets/RadioGroup.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

SelectByNameDialog::SelectByNameDialog(QWidget* parent)
    : DeviceSearchDialog(QStringLiteral("Select devices by name"), QStringLiteral("Deselect devices by name"), nullptr,
        QStringLiteral("&Ok"), QStringLiteral("&Cancel"), parent)
    , m_name(new QLineEdit(this))
    , m_position(new QButtonGroup(this))
    , m_custom(new QLineEdit(QStringLiteral("1"), this))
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
    groups->addWidget(makeSelectDevicesGroup(QStringLiteral("with name"), QStringLiteral("without name")));
    auto* positionBox = MakeRadioGroup(QStringLiteral("Name position "),
        { QStringLiteral("start"), QStringLiteral("end"), QStringLiteral("any"), QStringLiteral("custom") }, m_position,
        this);
    positionBox->layout()->addWidget(m_custom);
    groups->addWidget(positionBox);
    layout->addLayout(groups);
    // Enter in the name edit does what Ok does: Ok is the default button.
    layout->addWidget(makeButtonBox());

    connect(m_position, &QButtonGroup::idToggled, this,
        [this](int, bool) { m_custom->setEnabled(m_position->checkedId() == int(NamePosition::Custom)); });
}

NameFilter SelectByNameDialog::Filter() const
{
    NameFilter filter;
    filter.Text = m_name->text();
    filter.With = Choice().With;
    filter.Position = NamePosition(m_position->checkedId());
    filter.CustomPosition = m_custom->text();
    return filter;
}

void SelectByNameDialog::RunSearch()
{
    ApplyNameFilter(package(), SelectMode(), Filter());
}
