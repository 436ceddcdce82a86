#pragma once

#include "app/devices/DeviceSearchDialog.h"
#include "app/devices/MemorySearch.h"

class QCheckBox;
class QGridLayout;
class QComboBox;
class QLineEdit;

// Selects or deselects devices by their program, data and EEPROM memory sizes. Created once: the
// ticks, operators, values and choices stay from one opening to the next.
class SelectByMemoryDialog : public DeviceSearchDialog
{
    Q_OBJECT
public:
    enum Row { ProgramRow = 0, DataRow = 1, EepromRow = 2 };
    static constexpr int RowCount = 3;

    explicit SelectByMemoryDialog(ProgressWindow* Progress, QWidget* parent = nullptr);

    // What the dialog's controls say now.
    MemoryFilter filter() const;

    QCheckBox* tickBox(Row R) const { return m_rows[R].tickBox; }
    QComboBox* operatorBox(Row R) const { return m_rows[R].operatorBox; }
    QLineEdit* valueEdit(Row R) const { return m_rows[R].valueEdit; }

protected:
    void runSearch() override;

private:
    struct RowControls
    {
        QCheckBox* tickBox = nullptr;
        QComboBox* operatorBox = nullptr;
        QLineEdit* valueEdit = nullptr;
        QGridLayout* grid = nullptr;
    };

    QWidget* makeRow(Row R, const QString& Caption);
    void alignRows();
    MemoryCriterion criterionOf(Row R) const;

    RowControls m_rows[RowCount];
};
