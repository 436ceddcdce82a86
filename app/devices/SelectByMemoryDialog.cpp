#include "app/devices/SelectByMemoryDialog.h"

#include "app/MessageBox.h"
#include "app/devices/ProgressWindow.h"
#include "app/widgets/RadioGroup.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <limits>

SelectByMemoryDialog::SelectByMemoryDialog(ProgressWindow* Progress, QWidget* parent)
    : QDialog(parent, Qt::Tool)
    , m_progress(Progress)
    , m_with(new QButtonGroup(this))
    , m_options(new QButtonGroup(this))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("SelectByMemoryDialog"));
    resize(474, 229);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeRow(ProgramRow, QStringLiteral("Program memory")));
    layout->addWidget(MakeRow(DataRow, QStringLiteral("Data memory")));
    layout->addWidget(MakeRow(EepromRow, QStringLiteral("EEPROM memory")));

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(MakeRadioGroup(QStringLiteral("Select devices "),
        { QStringLiteral("with memory"), QStringLiteral("without memory") }, m_with, this));
    bottom->addWidget(MakeRadioGroup(
        QStringLiteral("Options "), { QStringLiteral("match ALL"), QStringLiteral("match ANY") }, m_options, this));
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    bottom->addLayout(buttons);
    layout->addLayout(bottom);

    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &SelectByMemoryDialog::OkClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    SetSelectMode(true);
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

void SelectByMemoryDialog::SetPackage(TLibraryPackage* Package, bool Select)
{
    m_package = Package;
    SetSelectMode(Select);
}

void SelectByMemoryDialog::SetSelectMode(bool Select)
{
    m_selectMode = Select;
    setWindowTitle(Select ? QStringLiteral("Select devices by memory") : QStringLiteral("Deselect devices by memory"));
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
    filter.Choice = SearchChoice { m_with->checkedId() == 0, m_options->checkedId() == 0 };
    return filter;
}

void SelectByMemoryDialog::OkClicked()
{
    m_progress->SetAnchor(this);
    try {
        ApplyMemoryFilter(m_package, m_selectMode, *m_progress, Filter());
    } catch (const std::exception& error) {
        MessageBox::error(QString::fromStdString(error.what()), this);
    }
    accept();
}
