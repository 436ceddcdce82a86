#pragma once

#include "app/ActionRules.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSplitter;
class QToolButton;
class DeviceSearches;
class TLibraryPackage;
enum class DeviceSearchKind;

// The Devices page: the current library's devices as a multi-column check list, the filter
// buttons bound to the select or deselect family of device actions, and the list commands.
class DevicesPage : public QWidget
{
    Q_OBJECT

public:
    // Actions gives the window's action of an id; the page runs the device actions itself, the
    // searches through Searches (none: the search actions do nothing here).
    DevicesPage(std::function<QAction*(ActionId)> Actions, DeviceSearches* Searches, QWidget* parent = nullptr);

    // The package the page shows and changes; null empties the list.
    void setPackage(TLibraryPackage* Package);
    TLibraryPackage* package() const { return m_package; }

    // Refills the check list (only the selected devices when that box is ticked) and the caption.
    void Refill();
    void UpdateDeviceListCaption();
    void FitDeviceColumns();
    int columnCount() const { return m_columns; }

    // "Device List (3/120)": the library's and the compiler's device counts.
    static QString deviceListCaption(TLibraryPackage* Package);

    QListWidget* deviceList() const { return m_deviceList; }
    QCheckBox* onlySelectedBox() const { return m_onlySelectedBox; }
    QCheckBox* selectDeselectBox() const { return m_selectDeselectBox; }
    QGroupBox* deviceListGroup() const { return m_deviceListGroup; }
    const QList<QToolButton*>& filterButtons() const { return m_filterButtons; }
    QPushButton* copyButton() const { return m_copyButton; }
    QPushButton* pasteButton() const { return m_pasteButton; }
    QPushButton* appendButton() const { return m_appendButton; }
    QPushButton* refreshButton() const { return m_refreshButton; }
    QPushButton* rebuildAllButton() const { return m_rebuildAllButton; }
    QPushButton* rebuildMissingButton() const { return m_rebuildMissingButton; }
    QWidget* bottomPanel() const { return m_bottomPanel; }

signals:
    // A device list of the package was changed from this page.
    void devicesChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void selectDeselectClicked();
    void onlySelectedClicked();
    void deviceItemChanged(QListWidgetItem* item);
    void selectAll(bool select);
    void runSearch(DeviceSearchKind kind, bool select);
    void afterChange();

    std::function<QAction*(ActionId)> m_actions;
    DeviceSearches* m_searches;
    TLibraryPackage* m_package = nullptr;
    QSplitter* m_splitter = nullptr;
    QListWidget* m_deviceList = nullptr;
    QWidget* m_bottomPanel = nullptr;
    QGroupBox* m_filterGroup = nullptr;
    QCheckBox* m_selectDeselectBox = nullptr;
    QList<QToolButton*> m_filterButtons;
    QGroupBox* m_deviceListGroup = nullptr;
    QCheckBox* m_onlySelectedBox = nullptr;
    QPushButton* m_copyButton = nullptr;
    QPushButton* m_pasteButton = nullptr;
    QPushButton* m_appendButton = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QPushButton* m_rebuildAllButton = nullptr;
    QPushButton* m_rebuildMissingButton = nullptr;
    int m_columns = 1;
};
