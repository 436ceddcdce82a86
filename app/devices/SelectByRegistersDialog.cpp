/*
 * Builds the register search dialog: a list of register names, one per line, the with/without and
 * options groups, and a button box with an extra Clear button that empties the list. An event
 * filter on the list turns Ctrl+Enter into a click on Ok. runSearch cleans the typed lines, writes
 * them back and passes them, the choice and the progress window to ApplyRegisterFilter, along with
 * a callback that shows the skipped-devices warning.
 */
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

namespace {

constexpr QSize kClientSize(342, 335);

} // namespace

SelectByRegistersDialog::SelectByRegistersDialog(ProgressWindow* Progress, QWidget* parent)
    : DeviceSearchDialog(QStringLiteral("Select devices by registers"), QStringLiteral("Deselect devices by registers"),
        Progress, QStringLiteral("Ok"), QStringLiteral("Cancel"), parent)
    , m_registerEdit(new QPlainTextEdit(this))
    , m_clearButton(new QPushButton(QStringLiteral("Clear"), this))
{
    setObjectName(QStringLiteral("SelectByRegistersDialog"));
    resize(kClientSize);

    auto* layout = new QVBoxLayout(this);
    auto* memoBox = new QGroupBox(QStringLiteral("Register List "), this);
    auto* memoLayout = new QVBoxLayout(memoBox);
    m_registerEdit->setToolTip(QStringLiteral("Enter one register name per line"));
    // Without wrapping, each visible line is one register name.
    m_registerEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The dialog sees the list's key presses before the list does, which lets eventFilter catch
    // Ctrl+Enter.
    m_registerEdit->installEventFilter(this);
    memoLayout->addWidget(m_registerEdit);
    layout->addWidget(memoBox);

    auto* groups = new QHBoxLayout;
    groups->addWidget(makeSelectDevicesGroup(QStringLiteral("with registers"), QStringLiteral("without registers")));
    groups->addWidget(makeOptionsGroup());
    layout->addLayout(groups);

    QDialogButtonBox* buttons = makeButtonBox();
    // Clear is only connected to emptying the list; the reset role places it among the dialog's
    // buttons but resets no other control.
    buttons->addButton(m_clearButton, QDialogButtonBox::ResetRole);
    layout->addWidget(buttons);

    connect(m_clearButton, &QPushButton::clicked, m_registerEdit, &QPlainTextEdit::clear);
}

// Enter makes a new line in the list, so the list's own key for Ok is Ctrl+Enter.
bool SelectByRegistersDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_registerEdit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
            // A click takes the same path as pressing Ok. Returning true keeps the list from also
            // inserting a new line.
            okButton()->click();
            return true;
        }
    }
    // Plain Enter and every other event go on as usual, so Enter still breaks a line.
    return QDialog::eventFilter(watched, event);
}

void SelectByRegistersDialog::warnSkipped()
{
    // The progress window is hidden while the warning is up and brought back afterwards, so the
    // warning does not sit behind it.
    progressWindow()->hide();
    MessageBox::warning(SkippedDevicesWarning(), MessageBox::Buttons::Ok, this);
    progressWindow()->show();
}

void SelectByRegistersDialog::runSearch()
{
    // The lines returned by CleanRegisterLines are both searched and written back, so the list
    // shows exactly the names that were used.
    const QStringList names = CleanRegisterLines(m_registerEdit->toPlainText().split(QLatin1Char('\n')));
    m_registerEdit->setPlainText(names.join(QLatin1Char('\n')));
    ApplyRegisterFilter(package(), SelectMode(), *progressWindow(), names, choice(), [this] { warnSkipped(); });
}
