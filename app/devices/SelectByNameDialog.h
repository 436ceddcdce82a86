#pragma once

#include "app/devices/DeviceSearchWalk.h"

#include <QDialog>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class TLibraryPackage;

// Selects or deselects the devices whose names hold a text at a chosen position. Created once, so
// the text and the choices stay from one opening to the next.
class SelectByNameDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SelectByNameDialog(QWidget* parent = nullptr);

    void SetPackage(TLibraryPackage* Package, bool Select);
    void SetSelectMode(bool Select);
    bool SelectMode() const { return m_selectMode; }

    // The filter as the controls now say.
    NameFilter Filter() const;

    QLineEdit* NameEdit() const { return m_name; }
    QButtonGroup* SelectDevicesGroup() const { return m_with; }
    QButtonGroup* NamePositionGroup() const { return m_position; }
    QLineEdit* CustomPositionEdit() const { return m_custom; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

private:
    void OkClicked();

    TLibraryPackage* m_package = nullptr;
    bool m_selectMode = true;
    QLineEdit* m_name;
    QButtonGroup* m_with;
    QButtonGroup* m_position;
    QLineEdit* m_custom;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
