#pragma once

#include <QString>
#include <QtGlobal>

class TLibrary;
class TLibraryPackage;

// The steps of the package wizard: 0 to 5 build the package, 6 to 13 one library of it.
enum WizardStepId : quint8 {
    wsWelcome = 0,
    wsGeneralInfo = 1,
    wsLibraries = 2,
    wsHelp = 3,
    wsExamples = 4,
    wsEnd = 5,
    wsLibraryWelcome = 6,
    wsLibraryName = 7,
    wsMainFiles = 8,
    wsOtherFiles = 9,
    wsLibraryDevices = 10,
    wsDependency = 11,
    wsLibraryEnd = 12,
    wsDeviceList = 13,
};

constexpr int WizardStepCount = 14;

// The pages of the wizard's pager, in pager order.
enum WizardPage { wpBeginEnd = 0, wpGeneral, wpAddRemove, wpLibraryName, wpLibraryDevices, wpViewDevices };

// What a step shows; the texts are the wizard's own, word for word.
struct WizardStep
{
    WizardPage page;
    const char* title; // header title; empty when the header is hidden
    const char* image; // picture in front of the title, or null
    bool backEnabled;
    const char* nextCaption;
    const char* treeCaption; // the top-level group of the step's tree, or null for an empty tree
};

const WizardStep& wizardStep(int Step);
bool IsLibraryStep(int Step);

// The header's markup of a step (empty for the end step, whose header is hidden).
QString WizardHeaderMarkup(int Step);
// The welcome and end texts of the steps on the begin/end page, and their left indent.
QString WizardTextMarkup(int Step);
int WizardTextIndent(int Step);

// Messages of the checks made before a step is left forward.
QString PackageNameInvalidMessage();

// Step 1: the name box's text and whether the package has a compiler; empty when it passes.
QString ValidateGeneralInfo(const QString& NameText, bool HasCompiler);

// The library of Package other than the ones at Current and Backup (-1 for none) that bears
// Name; null when there is none. Every library is looked at, not only the first of that name.
TLibrary* OtherLibraryNamed(const TLibraryPackage* Package, const QString& Name, int Current, int Backup);

// The check of a step before it is left forward, for the package steps and the library steps;
// NameText is the text of the package name box in step 1 and of the library name box in step 7.
// Empty when the step may be left.
QString ValidateWizardStep(int Step, const TLibraryPackage* Package, const QString& NameText, int EditLibraryIndex);

// Extensions accepted for the library's main files (Main True) and other files.
bool AcceptedLibraryFileExtension(
    const QString& LowerExt, const QString& SourceExt, const QString& LibraryExt, bool Main);

// A Windows colour value (0x00BBGGRR) as red, green and blue.
quint32 RgbFromWindowsColour(quint32 Colour);
