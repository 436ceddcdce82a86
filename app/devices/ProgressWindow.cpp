#include "app/devices/ProgressWindow.h"

#include "app/help/HelpTopics.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>

namespace {

// The window's fixed layout, in pixels.
constexpr QSize kClientSize(247, 73);
constexpr QRect kDeviceLabelRect(16, 6, 215, 17);
constexpr QRect kProgressBarRect(16, 25, 213, 18);
constexpr QRect kCancelButtonRect(81, 49, 78, 18);

} // namespace

ProgressWindow::ProgressWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
    , m_deviceLabel(new QLabel(this))
    , m_progressBar(new QProgressBar(this))
    , m_cancelButton(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("ProgressWindow"));
    // Were it to take the activation, the window manager would hand it to some other window when it
    // hides (the help window, say) and keep it there against the program's own requests.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    HelpTopics::setTopic(this, HelpTopics::DeviceSearches);
    setWindowTitle(QStringLiteral("Progress"));
    setFixedSize(kClientSize);
    m_deviceLabel->setGeometry(kDeviceLabelRect);
    m_progressBar->setGeometry(kProgressBarRect);
    m_progressBar->setRange(0, BarMaximum);
    m_progressBar->setTextVisible(false);
    m_progressBar->setStyleSheet(
        QStringLiteral("QProgressBar { border: 1px solid gray; }"
                       "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                       "stop:0 #00FF00, stop:1 #B3FFB3); }"));
    m_cancelButton->setGeometry(kCancelButtonRect);
    connect(m_cancelButton, &QPushButton::clicked, this, &ProgressWindow::cancelClicked);
    // The window never has the keyboard, so Escape cancels from the window that has it.
    new QShortcut(QKeySequence::Cancel, this, this, &ProgressWindow::cancelClicked, Qt::ApplicationShortcut);
}

void ProgressWindow::Start(const QString& Caption)
{
    setWindowTitle(Caption);
    m_deviceLabel->clear();
    m_progressBar->setValue(0);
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
    m_deviceLabel->setText(Device);
    m_progressBar->setValue(Position);
    QCoreApplication::processEvents();
}

void ProgressWindow::Finish()
{
    m_running = false;
    hide();
    // The window it covered goes on taking the keyboard (the window system may activate none).
    if (m_anchor && m_anchor->isVisible())
        m_anchor->activateWindow();
}

void ProgressWindow::cancelClicked()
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
