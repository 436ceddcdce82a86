#include "app/MainWindow.h"
#include "platform/InstanceChannel.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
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
    return app.exec();
}
