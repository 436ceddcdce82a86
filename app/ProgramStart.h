#pragma once

#include "platform/InstanceChannel.h"

class QApplication;

// The program from its start to its end: decides whether this start is the program or hands its
// parameters to the running one, then shows the main window and runs it. Returns the exit code.
int RunProgram(QApplication& app, const InstanceStartTimeouts& timeouts = {});
