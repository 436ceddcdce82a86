/*
 * Builds the name search dialog from a name edit, the base class's with/without group, a group of
 * position radio buttons with an edit for a custom position, and the button box. filter() reads
 * those controls into a NameFilter, and runSearch hands that filter, the package and the select
 * mode to ApplyNameFilter. No progress window is passed to the base class.
 */
#include "app/devices/SelectByNameDialog.h"

#include "app/widgets/RadioGroup.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr QSize kClientSize(257, 209);
// The custom position is plain text of at most three characters; ApplyNameFilter receives it as
// typed.
constexpr int kCustomPositionDigits = 3;

} // namespace

SelectByNameDialog::SelectByNameDialog(QWidget* parent)
    : DeviceSearchDialog(QStringLiteral("Select devices by name"), QStringLiteral("Deselect devices by name"), nullptr,
        QStringLiteral("&Ok"), QStringLiteral("&Cancel"), parent)
    , m_nameEdit(new QLineEdit(this))
    , m_namePositionGroup(new QButtonGroup(this))
    , m_customPositionEdit(new QLineEdit(QStringLiteral("1"), this))
{
    setObjectName(QStringLiteral("SelectByNameDialog"));
    resize(kClientSize);
    m_customPositionEdit->setMaxLength(kCustomPositionDigits);
    // Starts disabled; the idToggled handler below enables it only while the custom button is
    // checked.
    m_customPositionEdit->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Name: "), this));
    nameRow->addWidget(m_nameEdit);
    layout->addLayout(nameRow);

    auto* groups = new QHBoxLayout;
    groups->addWidget(makeSelectDevicesGroup(QStringLiteral("with name"), QStringLiteral("without name")));
    auto* positionBox = MakeRadioGroup(QStringLiteral("Name position "),
        { QStringLiteral("start"), QStringLiteral("end"), QStringLiteral("any"), QStringLiteral("custom") },
        m_namePositionGroup, this);
    positionBox->layout()->addWidget(m_customPositionEdit);
    groups->addWidget(positionBox);
    layout->addLayout(groups);
    // Enter in the name edit does what Ok does: Ok is the default button.
    layout->addWidget(makeButtonBox());

    // idToggled fires for the button turned off as well as the one turned on, so the handler reads
    // checkedId rather than the toggled id and ends in the final state either way.
    connect(m_namePositionGroup, &QButtonGroup::idToggled, this, [this](int, bool) {
        m_customPositionEdit->setEnabled(m_namePositionGroup->checkedId() == int(NamePosition::Custom));
    });
}

NameFilter SelectByNameDialog::filter() const
{
    NameFilter filter;
    filter.Text = m_nameEdit->text();
    // Only the with/without part of the base class's choice belongs to a name filter.
    filter.With = choice().With;
    // Takes the radio ids as NamePosition values, as the custom test in the constructor does.
    filter.Position = NamePosition(m_namePositionGroup->checkedId());
    filter.CustomPosition = m_customPositionEdit->text();
    return filter;
}

void SelectByNameDialog::runSearch()
{
    ApplyNameFilter(package(), SelectMode(), filter());
}
