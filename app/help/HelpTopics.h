#pragma once

#include <array>

class QWidget;

// The pages of the program's help file that belong to its windows: F1 in such a window opens its
// page (HelpService::TopicProperty); every other window opens the contents.
namespace HelpTopics {

inline constexpr char Wizard[] = "wizard.htm";
inline constexpr char WizardLibrarySteps[] = "wizard.htm#libraries";
inline constexpr char DeviceSearches[] = "reference.htm#searches";
inline constexpr char Dependencies[] = "reference.htm#libraries";
inline constexpr char Packer[] = "reference.htm#packer";
inline constexpr char Tips[] = "reference.htm#tips";
inline constexpr char HelpWindow[] = "reference.htm#helpwindow";

inline constexpr std::array<const char*, 7> All
    = { Wizard, WizardLibrarySteps, DeviceSearches, Dependencies, Packer, Tips, HelpWindow };

// Names Topic as Window's page.
void setTopic(QWidget* Window, const char* Topic);

} // namespace HelpTopics
