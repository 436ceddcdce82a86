#pragma once

#include "app/devices/DeviceSearchWalk.h"

#include <QDialog>

class QButtonGroup;
class QDialogButtonBox;
class QGroupBox;
class QPushButton;
class ProgressWindow;
class TLibraryPackage;

// What the four device search dialogs share: the package and the mode a search runs with, the
// caption of each mode, the "Select devices " and "Options " groups, and Ok, which runs the search
// before the dialog closes. Each dialog is created once, so its controls keep what the user chose.
class DeviceSearchDialog : public QDialog
{
    Q_OBJECT
public:
    // Stores the package and sets the mode.
    virtual void SetPackage(TLibraryPackage* Package, bool Select);
    // Select True: the matching devices are added to the library; False: they are removed.
    void SetSelectMode(bool Select);
    bool SelectMode() const { return m_selectMode; }

    // "with" / "without" and "match ALL" / "match ANY" as the groups say now (the by-name dialog shows
    // no options group).
    SearchChoice choice() const;

    QButtonGroup* selectDevicesGroup() const { return m_selectDevicesGroup; }
    QButtonGroup* optionsGroup() const { return m_optionsGroup; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

protected:
    // Progress: the window a walk over the devices shows; null for a search that shows none.
    DeviceSearchDialog(const QString& SelectCaption, const QString& DeselectCaption, ProgressWindow* Progress,
        const QString& OkText, const QString& CancelText, QWidget* parent);

    // The "Select devices " group with its items "with ..." and "without ...", "with" chosen.
    QGroupBox* makeSelectDevicesGroup(const QString& With, const QString& Without);
    // The "Options " group: "match ALL" (chosen) and "match ANY".
    QGroupBox* makeOptionsGroup();
    // Ok, the default button, and Cancel.
    QDialogButtonBox* makeButtonBox(Qt::Orientation Orientation = Qt::Horizontal);

    // The search itself, run when Ok is pressed; it may throw to report an error.
    virtual void runSearch() = 0;

    TLibraryPackage* package() const { return m_package; }
    ProgressWindow* progressWindow() const { return m_progressWindow; }

private:
    void okClicked();

    QString m_selectCaption;
    QString m_deselectCaption;
    ProgressWindow* m_progressWindow;
    TLibraryPackage* m_package = nullptr;
    bool m_selectMode = true;
    QButtonGroup* m_selectDevicesGroup;
    QButtonGroup* m_optionsGroup;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
};
