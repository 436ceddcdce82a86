#pragma once

#include "app/devices/DeviceSearchDialog.h"
#include "app/devices/MemorySearch.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

// Selects or deselects devices by their program, data and EEPROM memory sizes. Created once: the
// ticks, operators, values and choices stay from one opening to the next.
class SelectByMemoryDialog : public DeviceSearchDialog
{
    Q_OBJECT
public:
    enum Row { ProgramRow = 0, DataRow = 1, EepromRow = 2 };

    explicit SelectByMemoryDialog(ProgressWindow* Progress, QWidget* parent = nullptr);

    // What the dialog's controls say now.
    MemoryFilter Filter() const;

    QCheckBox* TickBox(Row R) const { return m_rows[R].tick; }
    QComboBox* OperatorBox(Row R) const { return m_rows[R].op; }
    QLineEdit* ValueEdit(Row R) const { return m_rows[R].value; }

protected:
    void RunSearch() override;

private:
    struct RowControls
    {
        QCheckBox* tick = nullptr;
        QComboBox* op = nullptr;
        QLineEdit* value = nullptr;
    };

    QWidget* MakeRow(Row R, const QString& Caption);
    MemoryCriterion CriterionOf(Row R) const;

    RowControls m_rows[3];
};
