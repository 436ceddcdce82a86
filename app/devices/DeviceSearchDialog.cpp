/*
 * Provides the base of the device search dialogs: the constructor builds the shared buttons and
 * radio groups but no layout. Subclasses place these controls through the make helpers and supply
 * runSearch. SetPackage and SetSelectMode set the package and the title before each opening. Ok
 * runs the subclass's search through okClicked and only then closes the dialog.
 */
#include "app/devices/DeviceSearchDialog.h"

#include "app/MessageBox.h"
#include "app/devices/ProgressWindow.h"
#include "app/help/HelpTopics.h"
#include "app/widgets/RadioGroup.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <exception>

DeviceSearchDialog::DeviceSearchDialog(const QString& SelectCaption, const QString& DeselectCaption,
    ProgressWindow* Progress, const QString& OkText, const QString& CancelText, QWidget* parent)
    : QDialog(parent, Qt::Tool)
    , m_selectCaption(SelectCaption)
    , m_deselectCaption(DeselectCaption)
    , m_progressWindow(Progress)
    , m_selectDevicesGroup(new QButtonGroup(this))
    , m_optionsGroup(new QButtonGroup(this))
    , m_okButton(new QPushButton(OkText, this))
    , m_cancelButton(new QPushButton(CancelText, this))
{
    // The dialog is tied to the device searches help topic.
    HelpTopics::setTopic(this, HelpTopics::DeviceSearches);
    m_okButton->setDefault(true);
    // Ok goes to okClicked rather than straight to accept, so the search runs before the dialog
    // closes.
    connect(m_okButton, &QPushButton::clicked, this, &DeviceSearchDialog::okClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Until SetPackage is called, the dialog is in select mode and shows the select caption.
    SetSelectMode(true);
}

void DeviceSearchDialog::SetPackage(TLibraryPackage* Package, bool Select)
{
    m_package = Package;
    SetSelectMode(Select);
}

void DeviceSearchDialog::SetSelectMode(bool Select)
{
    m_selectMode = Select;
    setWindowTitle(Select ? m_selectCaption : m_deselectCaption);
}

SearchChoice DeviceSearchDialog::choice() const
{
    // Id 0 reads as "with" or "match ALL". Any other id, including the -1 that QButtonGroup gives
    // when no button is checked, reads as "without" or "match ANY".
    return SearchChoice { m_selectDevicesGroup->checkedId() == 0, m_optionsGroup->checkedId() == 0 };
}

QGroupBox* DeviceSearchDialog::makeSelectDevicesGroup(const QString& With, const QString& Without)
{
    return MakeRadioGroup(QStringLiteral("Select devices "), { With, Without }, m_selectDevicesGroup, this);
}

QGroupBox* DeviceSearchDialog::makeOptionsGroup()
{
    return MakeRadioGroup(
        QStringLiteral("Options "), { QStringLiteral("match ALL"), QStringLiteral("match ANY") }, m_optionsGroup, this);
}

QDialogButtonBox* DeviceSearchDialog::makeButtonBox(Qt::Orientation Orientation)
{
    auto* box = new QDialogButtonBox(Orientation, this);
    box->addButton(m_okButton, QDialogButtonBox::AcceptRole);
    box->addButton(m_cancelButton, QDialogButtonBox::RejectRole);
    return box;
}

// The search runs before the dialog closes; an error stops it and is shown over the dialog, and the
// dialog closes all the same.
void DeviceSearchDialog::okClicked()
{
    // The progress window is handed this dialog as its anchor before the walk starts.
    if (m_progressWindow)
        m_progressWindow->setAnchor(this);
    try {
        runSearch();
    } catch (const std::exception& error) {
        MessageBox::error(QString::fromStdString(error.what()), this);
    }
    // Reached after success and after a shown error alike.
    accept();
}
