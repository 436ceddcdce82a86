#include "app/devices/ProgressWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

ProgressWindow::ProgressWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
    , m_label(new QLabel(this))
    , m_bar(new QProgressBar(this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("ProgressWindow"));
    setWindowTitle(QStringLiteral("Progress"));
    setFixedSize(247, 73);
    m_label->setGeometry(16, 6, 215, 17);
    m_bar->setGeometry(16, 25, 213, 18);
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_bar->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid gray; }"
                                        "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                        "stop:0 #00FF00, stop:1 #B3FFB3); }"));
    m_cancel->setGeometry(81, 49, 78, 18);
    connect(m_cancel, &QPushButton::clicked, this, &ProgressWindow::CancelClicked);
}

void ProgressWindow::Start(const QString& Caption)
{
    setWindowTitle(Caption);
    m_label->clear();
    m_bar->setValue(0);
    if (m_anchor) {
        const QRect a = m_anchor->geometry();
        move(a.left() + (a.width() - width()) / 2, a.top() + (a.height() - height()) / 2);
    }
    m_cancelled = false;
    m_running = true;
    setWindowModality(Qt::ApplicationModal);
    show();
}

void ProgressWindow::Step(const QString& Device, int Position)
{
    m_label->setText(Device);
    m_bar->setValue(Position);
    QCoreApplication::processEvents();
}

void ProgressWindow::Finish()
{
    m_running = false;
    hide();
}

void ProgressWindow::CancelClicked()
{
    m_cancelled = true;
    close();
}

void ProgressWindow::closeEvent(QCloseEvent* event)
{
    if (m_running)
        m_cancelled = true;
    m_running = false;
    event->accept();
}
