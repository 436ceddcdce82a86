#include "app/MainWindow.h"
#include "app/widgets/AppStyle.h"
#include "platform/InstanceChannel.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(new AppStyle);
    MainWindow::SetApplicationNames();

    // A second start hands its parameters to the running instance and ends.
    const QString channel = InstanceServerName();
    if (HandOverToInstance(channel, QCoreApplication::arguments().mid(1)).tookOver)
        return 0;

    MainWindow window;
    InstanceServer server;
    server.listen(channel);
    window.AttachInstanceServer(&server);
    window.show();
    // For the start-up benchmark (bench/bench_startup.cpp): end once the window has been shown and
    // painted, without closing it, so no settings are written and no shutdown is timed.
    if (qEnvironmentVariableIsSet("PM_QUIT_AFTER_SHOW")) {
        QCoreApplication::processEvents();
        return 0;
    }
    return app.exec();
}
