/*
 * Holds the table of the fourteen wizard steps and the functions that turn a step number into what
 * the wizard shows and checks. kSteps is indexed by WizardStepId, so wizardStep, the markup
 * builders and ValidateWizardStep all look a step up by its number. The header and body texts are
 * HTML built with small paragraph and font helpers. ValidateWizardStep returns an empty string
 * when a step may be left forward and the message to show otherwise. It shares OtherLibraryNamed
 * with the name box's live check.
 */
#include "app/wizard/PackageWizardSteps.h"

#include "app/compiler/CompilerSelection.h"
#include "model/FileHelpers.h"
#include "model/LibraryPackage.h"

namespace {

// Package steps carry the blue ball and library steps the red one, as the welcome text explains.
const char* const kBlue = "blue_ball.gif";
const char* const kRed = "red_ball.gif";

// Entry order must match WizardStepId, because entry i describes step i. The device list view
// comes last at 13 even though it is reached from the devices step. The two welcome steps disable
// Back. The package end step has an empty title, which hides its header.
const WizardStep kSteps[WizardStepCount] = {
    { wpBeginEnd, "Welcome to New Package Wizard", nullptr, false, "Next", nullptr },
    { wpGeneral, "General Info", kBlue, true, "Next", nullptr },
    { wpAddRemove, "Add/Remove Library", kBlue, true, "Next", "Libraries" },
    { wpAddRemove, "Add/Remove Help", kBlue, true, "Next", "Help" },
    { wpAddRemove, "Add/Remove Examples", kBlue, true, "Next", "Examples" },
    { wpBeginEnd, "", nullptr, true, "Finish", nullptr },
    { wpBeginEnd, "Welcome to New Library Wizard", nullptr, false, "Next", nullptr },
    { wpLibraryName, "Library Name", kRed, true, "Next", nullptr },
    { wpAddRemove, "Library: Main Files", kRed, true, "Next", "Main Files" },
    { wpAddRemove, "Library: Other Files", kRed, true, "Next", "Other Files" },
    { wpLibraryDevices, "Library: Devices", kRed, true, "Next", nullptr },
    { wpAddRemove, "Library: Dependency", kRed, true, "Next", "Dependency" },
    { wpBeginEnd, "New Library Wizard End", nullptr, true, "Save Library", nullptr },
    { wpViewDevices, "Library: Device List", kRed, true, "Next", nullptr },
};

QString paragraph(const char* align, const QString& body)
{
    return QStringLiteral("<P align=\"") + QLatin1String(align) + QStringLiteral("\">") + body + QStringLiteral("</P>");
}

QString size10(const QString& text)
{
    return QStringLiteral("<FONT size=\"10\">") + text + QStringLiteral("</FONT>");
}

} // namespace

const WizardStep& wizardStep(int Step)
{
    // Clamps out-of-range steps to the ends of the table, so -3 reads step 0 and 20 reads step 13.
    return kSteps[qBound(0, Step, WizardStepCount - 1)];
}

bool IsLibraryStep(int Step)
{
    // Covers steps 6 to 13 inclusive, so the device list view counts as a library step.
    return Step >= wsLibraryWelcome && Step <= wsDeviceList;
}

QString WizardHeaderMarkup(int Step)
{
    const WizardStep& s = wizardStep(Step);
    const QString title = QString::fromUtf8(s.title);
    // Only the package end step has an empty title, and its header markup is empty.
    if (title.isEmpty())
        return {};
    QString body;
    if (s.image)
        body = QStringLiteral("<IMG src=\"") + QLatin1String(s.image) + QStringLiteral("\" align=\"middle\">");
    // The general info title carries its blank inside the font tag; the others put it after the image.
    if (Step == wsGeneralInfo)
        body += QStringLiteral("<B><FONT size=\"14\"> ") + title + QStringLiteral("</FONT></B>");
    else
        body += (s.image ? QStringLiteral(" ") : QString()) + QStringLiteral("<B><FONT size=\"14\">") + title
            + QStringLiteral("</FONT></B>");
    // Example: step 2 gives a centred paragraph with the blue ball image, a blank, and the bold
    // title Add/Remove Library at size 14.
    return paragraph("center", body);
}

QString WizardTextMarkup(int Step)
{
    // Only steps 0, 5, 6 and 12 have body text; every other step gets an empty string.
    switch (Step) {
    case wsWelcome:
        return paragraph("left",
            size10(QStringLiteral("Library package is redistributable binary file designed for easier exchange, "
                                  "distribution and storage of libraries.<BR>"
                                  "Each package consists of three main sections: libraries, help and examples.<BR>"
                                  "This wizard will guide you step-by-step through the process of making new "
                                  "library package.<BR><BR>"
                                  "&nbsp;&nbsp;<IMG src=\"blue_ball.gif\"> Blue dot marks package configuration "
                                  "steps.<BR>"
                                  "&nbsp;&nbsp;<IMG src=\"red_ball.gif\"> Red dot marks individual library "
                                  "configuration steps.")));
    case wsEnd:
        return paragraph("center", size10(QStringLiteral("New package successfully created.")));
    case wsLibraryWelcome:
        return paragraph("center",
            size10(
                QStringLiteral("This wizard will guide you step-by-step through the process of making new library.")));
    case wsLibraryEnd:
        return paragraph("center", size10(QStringLiteral("New library successfully created.")));
    default:
        return {};
    }
}

int WizardTextIndent(int Step)
{
    // 25 for the library welcome text, 30 for the others.
    return Step == wsLibraryWelcome ? 25 : 30;
}

QString PackageNameInvalidMessage()
{
    return QStringLiteral("Invalid package name.\r\nPackage name must not contain these characters: "
                          "'\\', '/', ':', '*', '?', '\"', '<', '>', '|'.");
}

QString ValidateGeneralInfo(const QString& NameText, bool HasCompiler)
{
    // Checks run in order and the first failure is returned: an empty name, then characters not
    // allowed in a file name, then a missing compiler.
    if (NameText.isEmpty())
        return QStringLiteral("Package name empty.");
    if (!IsValidFileName(NameText))
        return PackageNameInvalidMessage();
    if (!HasCompiler)
        return QStringLiteral("Invalid compiler name.");
    return {};
}

TLibrary* OtherLibraryNamed(const TLibraryPackage* Package, const QString& Name, int Current, int Backup)
{
    if (!Package)
        return nullptr;
    // Names compare ignoring case, and the first match outside Current and Backup is returned.
    for (size_t i = 0; i < Package->Libraries.size(); ++i) {
        if (int(i) == Current || int(i) == Backup)
            continue;
        if (Package->Libraries[i]->Name.compare(Name, Qt::CaseInsensitive) == 0)
            return Package->Libraries[i].get();
    }
    return nullptr;
}

QString ValidateWizardStep(int Step, const TLibraryPackage* Package, const QString& NameText, int EditLibraryIndex)
{
    // Without a package every step passes.
    if (!Package)
        return {};
    const int current = Package->CurrentLibrary;
    // The library is null when CurrentLibrary is out of range, and the file and device checks
    // count a null library as failing.
    const TLibrary* library = current >= 0 && current < int(Package->Libraries.size())
        ? Package->Libraries[size_t(current)].get()
        : nullptr;
    switch (Step) {
    case wsGeneralInfo:
        return ValidateGeneralInfo(NameText, !Package->GetCompilerName().isEmpty());
    case wsLibraries:
        return Package->Libraries.empty() ? QStringLiteral("Package must contain at least one library.") : QString();
    case wsLibraryName: {
        if (NameText.isEmpty())
            return QStringLiteral("Invalid library name.");
        // During an edit the backup copy at the end of the list bears the old name on purpose.
        const int backup = EditLibraryIndex >= 0 ? int(Package->Libraries.size()) - 1 : -1;
        if (OtherLibraryNamed(Package, NameText, current, backup))
            return QStringLiteral("Library with specified name already exists.");
        return {};
    }
    // Both file steps check the library's whole file list, not just their own group. The main
    // files step therefore passes as soon as any file is present.
    case wsMainFiles:
    case wsOtherFiles:
        return !library || library->Files.isEmpty() ? QStringLiteral("Library must contain at least one library file.")
                                                    : QString();
    case wsLibraryDevices:
    case wsDeviceList:
        return !library || library->Devices.isEmpty() ? QStringLiteral("Library device list can not be empty.")
                                                      : QString();
    default:
        return {};
    }
}

bool AcceptedLibraryFileExtension(
    const QString& LowerExt, const QString& SourceExt, const QString& LibraryExt, bool Main)
{
    // An empty extension is rejected first, so an extensionless file can't match when the
    // compiler's source or library extension is also empty.
    if (LowerExt.isEmpty())
        return false;
    // LowerExt must already be lower case; the compiler's extensions are lowered here.
    if (LowerExt == SourceExt.toLower() || LowerExt == LibraryExt.toLower())
        return true;
    // The header extension belonging to the source extension is accepted only in the other files
    // group.
    return !Main && LowerExt == HeaderExtensionFor(SourceExt);
}

quint32 RgbFromWindowsColour(quint32 Colour)
{
    // Swaps the red and blue bytes and drops the top byte. Example: 0x00FF8000 gives r 0x00, g
    // 0x80 and b 0xFF, and returns 0x000080FF.
    const quint32 r = Colour & 0xff;
    const quint32 g = (Colour >> 8) & 0xff;
    const quint32 b = (Colour >> 16) & 0xff;
    return (r << 16) | (g << 8) | b;
}
