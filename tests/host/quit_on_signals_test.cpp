// SIGTERM and SIGINT end the program through its event loop: in this process, a value left in a
// settings object is on disk once the loop has quit; the real program, signalled, exits with 0.

#include "host/quit_on_signals.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

using namespace vesk::host;

namespace {

// Whether `pid` has a handler of its own for `signal` (the caught mask in /proc).
bool catches(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return false;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (mask >> (signal - 1)) & 1;
        }
    }
    return false;
}

} // namespace

TEST(QuitOnSignals, ASignalQuitsTheLoopAndTheSettingsReachTheirFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    for (const int signal : {SIGTERM, SIGINT}) {
        int exitCode = -1;
        {
            const QuitOnSignals quitOnSignals;
            QSettings settings(file, QSettings::IniFormat);
            // Set just before the signal and never synced by hand.
            settings.setValue(QStringLiteral("last"), signal);
            QTimer::singleShot(0, [signal] { ::raise(signal); });
            QTimer::singleShot(5000, [] { QCoreApplication::exit(3); });
            exitCode = QCoreApplication::exec();
        }
        EXPECT_EQ(exitCode, 0) << "signal " << signal;
        EXPECT_EQ(QSettings(file, QSettings::IniFormat).value(QStringLiteral("last")).toInt(),
                  signal);
    }
}

TEST(QuitOnSignals, TheProgramSignalledExitsNormally)
{
    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/vesk-control");
    ASSERT_TRUE(QFile::exists(program)) << "build the program first";
    for (const int signal : {SIGTERM, SIGINT}) {
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.path());
        environment.insert(QStringLiteral("VESK_REDUCE_MOTION"), QStringLiteral("1"));
        // The toolkit's graphics plug-ins are unloaded before the leak check, which then reports
        // their allocations from unnamed modules that no suppression can name; the exit code is
        // what this test reads.
        const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, {});
        ASSERT_TRUE(process.waitForStarted(10000));

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!catches(process.processId(), signal) &&
               std::chrono::steady_clock::now() < deadline &&
               process.state() == QProcess::Running) {
            QThread::msleep(20);
        }
        ASSERT_TRUE(catches(process.processId(), signal)) << "the program never took the signal";
        // Let it get into its window before the signal arrives.
        QThread::msleep(1500);
        ::kill(pid_t(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "signal " << signal;
        EXPECT_EQ(process.exitCode(), 0) << "signal " << signal;
    }
}
