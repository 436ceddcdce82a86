#include "app/devices/SelectByRegistersDialog.h"

#include "app/MessageBox.h"
#include "app/devices/ProgressWindow.h"
#include "app/devices/RegisterSearch.h"
#include "app/widgets/RadioGroup.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

SelectByRegistersDialog::SelectByRegistersDialog(ProgressWindow* Progress, QWidget* parent)
    : QDialog(parent, Qt::Tool)
    , m_progress(Progress)
    , m_memo(new QPlainTextEdit(this))
    , m_with(new QButtonGroup(this))
    , m_options(new QButtonGroup(this))
    , m_clear(new QPushButton(QStringLiteral("Clear"), this))
    , m_ok(new QPushButton(QStringLiteral("Ok"), this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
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
    groups->addWidget(MakeRadioGroup(QStringLiteral("Select devices "),
        { QStringLiteral("with registers"), QStringLiteral("without registers") }, m_with, this));
    groups->addWidget(MakeRadioGroup(
        QStringLiteral("Options "), { QStringLiteral("match ALL"), QStringLiteral("match ANY") }, m_options, this));
    layout->addLayout(groups);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_clear);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    m_ok->setDefault(true);
    connect(m_clear, &QPushButton::clicked, m_memo, &QPlainTextEdit::clear);
    connect(m_ok, &QPushButton::clicked, this, &SelectByRegistersDialog::OkClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    SetSelectMode(true);
}

void SelectByRegistersDialog::SetPackage(TLibraryPackage* Package, bool Select)
{
    m_package = Package;
    SetSelectMode(Select);
}

void SelectByRegistersDialog::SetSelectMode(bool Select)
{
    m_selectMode = Select;
    setWindowTitle(
        Select ? QStringLiteral("Select devices by registers") : QStringLiteral("Deselect devices by registers"));
}

SearchChoice SelectByRegistersDialog::Choice() const
{
    return SearchChoice { m_with->checkedId() == 0, m_options->checkedId() == 0 };
}

// Enter makes a new line in the list, so the list's own key for Ok is Ctrl+Enter.
bool SelectByRegistersDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_memo && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
            m_ok->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SelectByRegistersDialog::WarnSkipped()
{
    m_progress->hide();
    MessageBox::warning(SkippedDevicesWarning(), MessageBox::Buttons::Ok, this);
    m_progress->show();
}

void SelectByRegistersDialog::OkClicked()
{
    const QStringList names = CleanRegisterLines(m_memo->toPlainText().split(QLatin1Char('\n')));
    m_memo->setPlainText(names.join(QLatin1Char('\n')));
    m_progress->SetAnchor(this);
    try {
        ApplyRegisterFilter(m_package, m_selectMode, *m_progress, names, Choice(), [this] { WarnSkipped(); });
    } catch (const std::exception& error) {
        MessageBox::error(QString::fromStdString(error.what()), this);
    }
    accept();
}
