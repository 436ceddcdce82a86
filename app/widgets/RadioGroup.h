#pragma once

#include <QString>
#include <QStringList>

class QButtonGroup;
class QGroupBox;
class QWidget;

// A titled box of radio buttons, one per item, registered in Group with the item's index as id and
// the first item chosen: the Qt form of a radio group whose ItemIndex is Group->checkedId().
QGroupBox* MakeRadioGroup(const QString& Title, const QStringList& Items, QButtonGroup* Group, QWidget* parent);
