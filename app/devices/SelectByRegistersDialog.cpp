#include "app/devices/SelectByRegistersDialog.h"

#include "app/MessageBox.h"
#include "app/devices/ProgressWindow.h"
#include "app/devices/RegisterSearch.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

SelectByRegistersDialog::SelectByRegistersDialog(ProgressWindow* Progress, QWidget* parent)
    : DeviceSearchDialog(QStringLiteral("Select devices by registers"), QStringLiteral("Deselect devices by registers"),
        Progress, QStringLiteral("Ok"), QStringLiteral("Cancel"), parent)
    , m_memo(new QPlainTextEdit(this))
    , m_clear(new QPushButton(QStringLiteral("Clear"), this))
{
    setObjectName(QStringLiteral("SelectByRegistersDialog"));
    resize(342, 335);

    auto* layout = new QVBoxLayout(this);
    auto* memoBox = new QGroupBox(QStringLiteral("Register List "), this);
    auto* memoLayout = new QVBoxLayout(memoBox);
    m_memo->setToolTip(QStringLiteral("Enter one register name per line"));
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->installEventFilter(this);
    memoLayout->addWidget(m_memo);
    layout->addWidget(memoBox);

    auto* groups = new QHBoxLayout;
    groups->addWidget(makeSelectDevicesGroup(QStringLiteral("with registers"), QStringLiteral("without registers")));
    groups->addWidget(makeOptionsGroup());
    layout->addLayout(groups);

    QDialogButtonBox* buttons = makeButtonBox();
    buttons->addButton(m_clear, QDialogButtonBox::ResetRole);
    layout->addWidget(buttons);

    connect(m_clear, &QPushButton::clicked, m_memo, &QPlainTextEdit::clear);
}

// Enter makes a new line in the list, so the list's own key for Ok is Ctrl+Enter.
bool SelectByRegistersDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_memo && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
            OkButton()->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SelectByRegistersDialog::WarnSkipped()
{
    progressWindow()->hide();
    MessageBox::warning(SkippedDevicesWarning(), MessageBox::Buttons::Ok, this);
    progressWindow()->show();
}

void SelectByRegistersDialog::RunSearch()
{
    const QStringList names = CleanRegisterLines(m_memo->toPlainText().split(QLatin1Char('\n')));
    m_memo->setPlainText(names.join(QLatin1Char('\n')));
    ApplyRegisterFilter(package(), SelectMode(), *progressWindow(), names, Choice(), [this] { WarnSkipped(); });
}
