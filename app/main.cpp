#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Package Manager"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Package Manager"));
    window.show();
    return app.exec();
}
