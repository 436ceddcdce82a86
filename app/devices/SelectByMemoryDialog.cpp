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

SelectByMemoryDialog::SelectByMemoryDialog(ProgressWindow* Progress, QWidget* parent)
    : DeviceSearchDialog(QStringLiteral("Select devices by memory"), QStringLiteral("Deselect devices by memory"),
        Progress, QStringLiteral("OK"), QStringLiteral("Cancel"), parent)
{
    setObjectName(QStringLiteral("SelectByMemoryDialog"));
    resize(474, 229);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeRow(ProgramRow, QStringLiteral("Program memory")));
    layout->addWidget(MakeRow(DataRow, QStringLiteral("Data memory")));
    layout->addWidget(MakeRow(EepromRow, QStringLiteral("EEPROM memory")));

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(makeSelectDevicesGroup(QStringLiteral("with memory"), QStringLiteral("without memory")));
    bottom->addWidget(makeOptionsGroup());
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(makeButtonBox(Qt::Vertical));
    bottom->addLayout(buttons);
    layout->addLayout(bottom);
}

QWidget* SelectByMemoryDialog::MakeRow(Row R, const QString& Caption)
{
    auto* box = new QGroupBox(this);
    auto* row = new QHBoxLayout(box);
    RowControls& c = m_rows[R];
    c.tick = new QCheckBox(Caption, box);
    c.op = new QComboBox(box);
    c.op->addItems(SizeOperatorTexts());
    c.op->setCurrentIndex(0);
    c.value = new QLineEdit(QStringLiteral("0"), box);
    c.value->setAlignment(Qt::AlignRight);
    c.value->setValidator(new QIntValidator(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), c.value));
    c.op->setEnabled(false);
    c.value->setEnabled(false);
    row->addWidget(c.tick, 2);
    row->addWidget(c.op, 3);
    row->addWidget(c.value, 2);
    row->addWidget(new QLabel(QStringLiteral("bytes"), box));
    connect(c.tick, &QCheckBox::toggled, this, [c](bool Ticked) {
        c.op->setEnabled(Ticked);
        c.value->setEnabled(Ticked);
    });
    return box;
}

MemoryCriterion SelectByMemoryDialog::CriterionOf(Row R) const
{
    const RowControls& c = m_rows[R];
    return MemoryCriterion { c.tick->isChecked(), c.op->currentIndex(), c.value->text() };
}

MemoryFilter SelectByMemoryDialog::Filter() const
{
    MemoryFilter filter;
    filter.Program = CriterionOf(ProgramRow);
    filter.Data = CriterionOf(DataRow);
    filter.Eeprom = CriterionOf(EepromRow);
    filter.Choice = Choice();
    return filter;
}

void SelectByMemoryDialog::RunSearch()
{
    ApplyMemoryFilter(package(), SelectMode(), *progressWindow(), Filter());
}
