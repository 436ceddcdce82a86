#pragma once

#include "app/devices/DeviceSearchDialog.h"

class QLineEdit;

// Selects or deselects the devices whose names hold a text at a chosen position. Created once, so
// the text and the choices stay from one opening to the next.
class SelectByNameDialog : public DeviceSearchDialog
{
    Q_OBJECT
public:
    explicit SelectByNameDialog(QWidget* parent = nullptr);

    // The filter as the controls now say.
    NameFilter Filter() const;

    QLineEdit* NameEdit() const { return m_name; }
    QButtonGroup* NamePositionGroup() const { return m_position; }
    QLineEdit* CustomPositionEdit() const { return m_custom; }

protected:
    void RunSearch() override;

private:
    QLineEdit* m_name;
    QButtonGroup* m_position;
    QLineEdit* m_custom;
};
