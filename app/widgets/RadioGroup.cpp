/*
 * Builds a titled group box with one radio button per item, registers each button in the caller's
 * group with its item index as id, and checks the first button.
 */
#include "app/widgets/RadioGroup.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

QGroupBox* MakeRadioGroup(const QString& Title, const QStringList& Items, QButtonGroup* Group, QWidget* parent)
{
    auto* box = new QGroupBox(Title, parent);
    auto* layout = new QVBoxLayout(box);
    for (int i = 0; i < Items.size(); ++i) {
        auto* button = new QRadioButton(Items.at(i), box);
        Group->addButton(button, i);
        layout->addWidget(button);
    }
    // An empty list leaves no button checked, so checkedId() gives -1.
    if (!Items.isEmpty())
        Group->button(0)->setChecked(true);
    return box;
}
