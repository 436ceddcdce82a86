#include "app/devices/SelectByMemoryDialog.h"

#include "app/devices/ProgressWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <limits>

namespace {

constexpr QSize kClientSize(474, 229);
// How a row shares its width among the tick box, the operator box and the value edit.
constexpr int kTickStretch = 2;
constexpr int kOperatorStretch = 3;
constexpr int kValueStretch = 2;

} // namespace

SelectByMemoryDialog::SelectByMemoryDialog(ProgressWindow* Progress, QWidget* parent)
    : DeviceSearchDialog(QStringLiteral("Select devices by memory"), QStringLiteral("Deselect devices by memory"),
        Progress, QStringLiteral("OK"), QStringLiteral("Cancel"), parent)
{
    setObjectName(QStringLiteral("SelectByMemoryDialog"));
    resize(kClientSize);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeRow(ProgramRow, QStringLiteral("Program memory")));
    layout->addWidget(makeRow(DataRow, QStringLiteral("Data memory")));
    layout->addWidget(makeRow(EepromRow, QStringLiteral("EEPROM memory")));

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(makeSelectDevicesGroup(QStringLiteral("with memory"), QStringLiteral("without memory")));
    bottom->addWidget(makeOptionsGroup());
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(makeButtonBox(Qt::Vertical));
    bottom->addLayout(buttons);
    layout->addLayout(bottom);
}

QWidget* SelectByMemoryDialog::makeRow(Row R, const QString& Caption)
{
    auto* box = new QGroupBox(this);
    auto* row = new QHBoxLayout(box);
    RowControls& c = m_rows[R];
    c.tickBox = new QCheckBox(Caption, box);
    c.operatorBox = new QComboBox(box);
    c.operatorBox->addItems(SizeOperatorTexts());
    c.operatorBox->setCurrentIndex(0);
    c.valueEdit = new QLineEdit(QStringLiteral("0"), box);
    c.valueEdit->setAlignment(Qt::AlignRight);
    c.valueEdit->setValidator(
        new QIntValidator(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), c.valueEdit));
    c.operatorBox->setEnabled(false);
    c.valueEdit->setEnabled(false);
    row->addWidget(c.tickBox, kTickStretch);
    row->addWidget(c.operatorBox, kOperatorStretch);
    row->addWidget(c.valueEdit, kValueStretch);
    row->addWidget(new QLabel(QStringLiteral("bytes"), box));
    connect(c.tickBox, &QCheckBox::toggled, this, [c](bool Ticked) {
        c.operatorBox->setEnabled(Ticked);
        c.valueEdit->setEnabled(Ticked);
    });
    return box;
}

MemoryCriterion SelectByMemoryDialog::criterionOf(Row R) const
{
    const RowControls& c = m_rows[R];
    return MemoryCriterion { c.tickBox->isChecked(), c.operatorBox->currentIndex(), c.valueEdit->text() };
}

MemoryFilter SelectByMemoryDialog::filter() const
{
    MemoryFilter filter;
    filter.Program = criterionOf(ProgramRow);
    filter.Data = criterionOf(DataRow);
    filter.Eeprom = criterionOf(EepromRow);
    filter.Choice = choice();
    return filter;
}

void SelectByMemoryDialog::runSearch()
{
    ApplyMemoryFilter(package(), SelectMode(), *progressWindow(), filter());
}
