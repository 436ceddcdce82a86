#include "app/ProgramStart.h"

#include "app/MainWindow.h"
#include "app/MessageBox.h"
#include "app/widgets/AppStyle.h"

#include <QApplication>

int RunProgram(QApplication& app, const InstanceStartTimeouts& timeouts)
{
    QApplication::setStyle(new AppStyle);
    MainWindow::SetApplicationNames();

    // Decided before any window exists, so that of starts at the same moment only one shows one.
    SingleInstance instance;
    const SingleInstance::Outcome outcome
        = instance.start(ChannelFolderForUser(), QCoreApplication::arguments().mid(1), timeouts);
    switch (outcome) {
    case SingleInstance::Outcome::HandedOver:
        return 0;
    case SingleInstance::Outcome::NoAnswer:
        MessageBox::error(QStringLiteral("The running Package Manager does not respond."));
        return 1;
    case SingleInstance::Outcome::Refused:
        MessageBox::error(QStringLiteral("The running Package Manager did not take the files."));
        return 1;
    case SingleInstance::Outcome::ChannelFailed:
        MessageBox::error(
            QStringLiteral("Package Manager cannot take files from later starts.\r\n") + instance.problem());
        break;
    case SingleInstance::Outcome::Program:
    case SingleInstance::Outcome::NoSafeFolder:
        break;
    }

    MainWindow window;
    if (instance.server().isListening())
        window.AttachInstanceServer(&instance.server());
    window.show();
    // After the package of the command line, whose opening may have begun the log anew.
    if (outcome == SingleInstance::Outcome::NoSafeFolder)
        window.AddLogLine(instance.problem(), 0);
    // For the start-up benchmark (bench/bench_startup.cpp): end once the window has been shown and
    // painted, without closing it, so no settings are written and no shutdown is timed.
    if (qEnvironmentVariableIsSet("PM_QUIT_AFTER_SHOW")) {
        QCoreApplication::processEvents();
        return 0;
    }
    return app.exec();
}
