#pragma once

#include "app/devices/DeviceSearchWalk.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// The always-on-top window a device walk shows: the device being examined, a bar and Cancel. While
// it is shown it is modal for the application, so no second search starts inside a running one;
// closing it counts as Cancel.
class ProgressWindow : public QWidget, public ISearchProgress
{
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget* parent = nullptr);

    // The window Start centres itself over; null centres nothing.
    void setAnchor(QWidget* Anchor) { m_anchor = Anchor; }

    void Start(const QString& Caption) override;
    void Step(const QString& Device, int Position) override;
    bool Cancelled() const override { return m_cancelled; }
    void Finish() override;

    QLabel* deviceLabel() const { return m_deviceLabel; }
    QProgressBar* progressBar() const { return m_progressBar; }
    QPushButton* cancelButton() const { return m_cancelButton; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void cancelClicked();

    QLabel* m_deviceLabel;
    QProgressBar* m_progressBar;
    QPushButton* m_cancelButton;
    QWidget* m_anchor = nullptr;
    bool m_cancelled = false;
    bool m_running = false;
};
