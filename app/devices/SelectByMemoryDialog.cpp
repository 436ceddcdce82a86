#include "app/devices/SelectByMemoryDialog.h"

#include "app/devices/ProgressWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <limits>

namespace {

constexpr QSize kClientSize(474, 229);
// The columns of a row: the tick box, the operator box, the value edit and the unit. The stretches say how
// a row shares the width its columns do not need.
enum Column { TickColumn, OperatorColumn, ValueColumn, UnitColumn, ColumnCount };
constexpr int kColumnStretch[ColumnCount] = { 2, 3, 2, 0 };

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
    alignRows();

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
    RowControls& c = m_rows[R];
    c.grid = new QGridLayout(box);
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
    c.grid->addWidget(c.tickBox, 0, TickColumn);
    c.grid->addWidget(c.operatorBox, 0, OperatorColumn);
    c.grid->addWidget(c.valueEdit, 0, ValueColumn);
    c.grid->addWidget(new QLabel(QStringLiteral("bytes"), box), 0, UnitColumn);
    connect(c.tickBox, &QCheckBox::toggled, this, [c](bool Ticked) {
        c.operatorBox->setEnabled(Ticked);
        c.valueEdit->setEnabled(Ticked);
    });
    return box;
}

void SelectByMemoryDialog::alignRows()
{
    // Each row sits in a group box of its own, yet the rows read as one table: every row's grid gets the
    // widest minimum of each column and the same stretches, so equal widths place the columns alike.
    for (int column = 0; column < ColumnCount; ++column) {
        int widest = 0;
        for (const RowControls& c : m_rows) {
            // The captions are shown whole; the boxes and edits may be narrower than they would like, so
            // the dialog keeps its size.
            if (QLayoutItem* item = c.grid->itemAtPosition(0, column)) {
                const bool caption = column == TickColumn || column == UnitColumn;
                widest = qMax(widest, caption ? item->sizeHint().width() : item->minimumSize().width());
            }
        }
        for (const RowControls& c : m_rows) {
            c.grid->setColumnMinimumWidth(column, widest);
            c.grid->setColumnStretch(column, kColumnStretch[column]);
        }
    }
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
