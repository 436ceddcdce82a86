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
    void SetAnchor(QWidget* Anchor) { m_anchor = Anchor; }

    void Start(const QString& Caption) override;
    void Step(const QString& Device, int Position) override;
    bool Cancelled() const override { return m_cancelled; }
    void Finish() override;

    QLabel* DeviceLabel() const { return m_label; }
    QProgressBar* Bar() const { return m_bar; }
    QPushButton* CancelButton() const { return m_cancel; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CancelClicked();

    QLabel* m_label;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    QWidget* m_anchor = nullptr;
    bool m_cancelled = false;
    bool m_running = false;
};
