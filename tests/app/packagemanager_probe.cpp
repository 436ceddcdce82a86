#include "app/MessageBox.h"
#include "app/ProgramStart.h"

#include <QApplication>
#include <cstdio>

// The program as its tests start it: the real start, with the waits shortened through the environment,
// and message boxes written to the standard error (as "message box: <text>") and answered at once.

namespace {

class BoxPrinter : public MessageBox::Handler
{
public:
    MessageBox::Answer answer(const MessageBox::Request& request) override
    {
        std::fprintf(stderr, "message box: %s\n", qPrintable(request.text));
        std::fflush(stderr);
        return request.buttons == MessageBox::Buttons::Ok ? MessageBox::Answer::Ok : MessageBox::Answer::Cancel;
    }
};

int fromEnvironment(const char* name, int otherwise)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : otherwise;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    BoxPrinter boxes;
    MessageBox::setHandler(&boxes);
    InstanceStartTimeouts timeouts;
    timeouts.comeUpMs = fromEnvironment("PM_PROBE_COME_UP_MS", timeouts.comeUpMs);
    timeouts.handOver.answerMs = fromEnvironment("PM_PROBE_ANSWER_MS", timeouts.handOver.answerMs);
    return RunProgram(app, timeouts);
}
