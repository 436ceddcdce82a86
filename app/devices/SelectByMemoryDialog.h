#pragma once

#include "app/devices/MemorySearch.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class ProgressWindow;
class TLibraryPackage;

// Selects or deselects devices by their program, data and EEPROM memory sizes. Created once: the
// ticks, operators, values and choices stay from one opening to the next.
class SelectByMemoryDialog : public QDialog
{
    Q_OBJECT
public:
    enum Row { ProgramRow = 0, DataRow = 1, EepromRow = 2 };

    explicit SelectByMemoryDialog(ProgressWindow* Progress, QWidget* parent = nullptr);

    void SetPackage(TLibraryPackage* Package, bool Select);
    void SetSelectMode(bool Select);
    bool SelectMode() const { return m_selectMode; }

    // What the dialog's controls say now.
    MemoryFilter Filter() const;

    QCheckBox* TickBox(Row R) const { return m_rows[R].tick; }
    QComboBox* OperatorBox(Row R) const { return m_rows[R].op; }
    QLineEdit* ValueEdit(Row R) const { return m_rows[R].value; }
    QButtonGroup* SelectDevicesGroup() const { return m_with; }
    QButtonGroup* OptionsGroup() const { return m_options; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

private:
    struct RowControls
    {
        QCheckBox* tick = nullptr;
        QComboBox* op = nullptr;
        QLineEdit* value = nullptr;
    };

    QWidget* MakeRow(Row R, const QString& Caption);
    MemoryCriterion CriterionOf(Row R) const;
    void OkClicked();

    ProgressWindow* m_progress;
    TLibraryPackage* m_package = nullptr;
    bool m_selectMode = true;
    RowControls m_rows[3];
    QButtonGroup* m_with;
    QButtonGroup* m_options;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
