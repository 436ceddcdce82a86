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
    NameFilter filter() const;

    QLineEdit* nameEdit() const { return m_nameEdit; }
    QButtonGroup* namePositionGroup() const { return m_namePositionGroup; }
    QLineEdit* customPositionEdit() const { return m_customPositionEdit; }

protected:
    void runSearch() override;

private:
    QLineEdit* m_nameEdit;
    QButtonGroup* m_namePositionGroup;
    QLineEdit* m_customPositionEdit;
};
