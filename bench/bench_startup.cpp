#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

// Program start to the main window shown, beside a bare Qt Widgets program that shows one
// QMainWindow: both are started as child processes, offscreen, each ending once its window has been
// shown and the events that brings handled (the program does so when PM_QUIT_AFTER_SHOW is set,
// see app/main.cpp).
// The program starts with settings that turn the tip of the day off, in folders of its own (no
// instance of the user's to hand over to, no recent packages). Prints the medians and their ratio.
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DPM_BUILD_BENCH=ON
//   cmake --build build-rel --target packagemanager bench_startup && build-rel/bin/bench_startup [runs]
// The bare program is this one, started with --bare.
namespace {

int runBare(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(860, 560);
    window.show();
    QCoreApplication::processEvents();
    return 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Wall time of one start in milliseconds; negative when the child failed.
double timeStart(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? ms : -1;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--bare") == 0)
        return runBare(argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(3, QByteArray(argv[1]).toInt()) : 21;
    const QString self = QCoreApplication::applicationFilePath();
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/packagemanager");
    if (!QFileInfo(program).isExecutable()) {
        std::fprintf(stderr, "%s not found: build the packagemanager target too\n", qPrintable(program));
        return 1;
    }

    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PM_QUIT_AFTER_SHOW"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    // The runtime folder is in memory on a desktop (a tmpfs under /run/user), so it is put in memory
    // here too where the machine has one; QTemporaryDir makes it private, as the instance channel
    // wants its folder.
    const bool memoryFolder = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
    QTemporaryDir runtime(
        memoryFolder ? QStringLiteral("/dev/shm/bench_startup-XXXXXX") : home.filePath(QStringLiteral("run-XXXXXX")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    const QString settingsFolder = home.filePath(QStringLiteral("config/Tessmark/Package Manager"));
    QDir().mkpath(settingsFolder);
    QFile settings(settingsFolder + QStringLiteral("/settings.ini"));
    if (!settings.open(QIODevice::WriteOnly) || settings.write("[ShowToolTip]\nShowOnStartup=False\n") < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(settings.fileName()));
        return 1;
    }
    settings.close();

    // One start of each first, so neither pays for a cold disk cache in the figures.
    timeStart(self, { QStringLiteral("--bare") }, env);
    timeStart(program, {}, env);
    std::vector<double> bare;
    std::vector<double> full;
    std::vector<double> pairRatios;
    for (int i = 0; i < runs; ++i) {
        // Interleaved, so a change in the machine's load falls on both alike.
        const double b = timeStart(self, { QStringLiteral("--bare") }, env);
        const double f = timeStart(program, {}, env);
        if (b < 0 || f < 0) {
            std::fprintf(stderr, "a start failed (bare %.1f, program %.1f)\n", b, f);
            return 1;
        }
        bare.push_back(b);
        full.push_back(f);
        pairRatios.push_back(f / b);
    }
    const double bareMedian = median(bare);
    const double fullMedian = median(full);
    std::printf("runs: %d each\n", runs);
    std::printf("bare QMainWindow shown:       %8.2f ms (median)\n", bareMedian);
    std::printf("program's main window shown:  %8.2f ms (median)\n", fullMedian);
    std::printf("ratio program / bare:         %8.2f\n", fullMedian / bareMedian);
    // On a machine whose speed drifts, the ratio within each pair of neighbouring starts is steadier.
    std::printf("median ratio of paired starts: %7.2f\n", median(pairRatios));
    return 0;
}
