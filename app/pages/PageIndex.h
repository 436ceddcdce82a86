#pragma once

// The pages of the main window's page control, in tab order.
enum PageIndex : int {
    pgStart = 0,
    pgLog,
    pgGeneralInfo,
    pgDevices,
    pgExamples,
    pgLibraryFiles,
    pgHelpFiles,
    pgDefFiles,
    pgFilter
};
