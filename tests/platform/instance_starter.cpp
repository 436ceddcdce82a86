#include "platform/InstanceChannel.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

// A start of the program cut down to its single-instance decision, cheap enough to be started many
// times at once. The start that becomes the program writes "program" to the file named by
// $PM_STARTER_TRACE, then every file it gets, its own first, one line each, and runs until it is ended.

namespace {

void trace(const QByteArray& line)
{
    QFile file(qEnvironmentVariable("PM_STARTER_TRACE"));
    // One short write in append mode: lines of several writers never mix.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        file.write(line + '\n');
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Waits long enough that a loaded machine never makes a start give up on the winner.
    InstanceStartTimeouts timeouts;
    timeouts.comeUpMs = 60000;
    timeouts.handOver.answerMs = 60000;
    SingleInstance instance;
    const QStringList parameters = QCoreApplication::arguments().mid(1);
    switch (instance.start(ChannelFolderForUser(), parameters, timeouts)) {
    case SingleInstance::Outcome::HandedOver:
        return 0;
    case SingleInstance::Outcome::Program:
        break;
    default:
        std::fprintf(stderr, "no single instance: %s\n", qPrintable(instance.problem()));
        return 2;
    }
    trace("program");
    for (const QString& parameter : parameters)
        trace(parameter.toUtf8());
    QObject::connect(&instance.server(), &InstanceServer::parametersReceived, [](const QStringList& received) {
        for (const QString& parameter : received)
            trace(parameter.toUtf8());
    });
    return app.exec();
}
