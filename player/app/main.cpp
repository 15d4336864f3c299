// The start routine: single instance, splash, the effect library check,
// the main window with everything the last run left, the first-run offer.
#include "platform/chinese.h"
#include "platform/filewrite.h"
#include "platform/webcache.h"
#include "player/app/form2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

using namespace orv;

namespace {

int signalPipe[2] = {-1, -1};
volatile sig_atomic_t windowReady = 0;

void onSignal(int)
{
    // Before the main window is made there is nothing to save; while it
    // loads, the signal waits in the pipe until it can be saved.
    if (!windowReady)
        ::_exit(0);
    const char c = 1;
    [[maybe_unused]] auto n = ::write(signalPipe[1], &c, 1);
}

QString instanceName(const ProgramFolder &folder)
{
    return QStringLiteral("orvane-%1-%2").arg(::getuid()).arg(qHash(folder.root()), 0, 16);
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    // The web page view (Qt WebEngine, opened later from a module) runs
    // only without its sandbox when the program runs as root.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    orv::installChineseQtTexts(app);
    // Ending by a signal (logout, kill) saves like the exit command; the
    // signal is noted at once and acted on when the window is there.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        struct sigaction sa = {};
        sa.sa_handler = onSignal;
        sigaction(SIGTERM, &sa, nullptr);
        sigaction(SIGINT, &sa, nullptr);
        sigaction(SIGHUP, &sa, nullptr);
    } else {
        signalPipe[0] = signalPipe[1] = -1;
    }
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    // A read-only DATA folder or a full disk is said once per file; the
    // program goes on with the values it holds.
    writes::setFailureHandler([](const QString &path) {
        QTimer::singleShot(0, qApp, [path] {
            QMessageBox::warning(QApplication::activeWindow(), QStringLiteral("Orvane 错误消息"),
                                 QStringLiteral("无法写入文件：\n") + QDir::toNativeSeparators(path)
                                     + QStringLiteral("\n请检查磁盘空间和该文件夹的写入权限。本次更改仅在程序运行期间有效。"));
        });
    });
    const ProgramFolder folder = ProgramFolder::current();
    // The interface style: the manifest file beside the program selects the
    // desktop's own look; without it the classic (Fusion) look is used.
    if (!QFile::exists(folder.path(u"\\Orvane.exe.manifest")))
        QApplication::setStyle(QStringLiteral("Fusion"));
    Options options(folder.path(u"\\DATA\\SETS.OVDATE"));
    // Every movie downloaded is kept in the program's web cache.
    FlashPlayer::setDownloadKeeper([](const QUrl &url, const QByteArray &bytes) { WebCache::keep(url, bytes); });

    // 1. One instance only, when the option says so.
    const QString name = instanceName(folder);
    if (records::read(options.file(), Sets::SingleInstance).isTicked()) {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(300)) {
            QMessageBox::information(nullptr, QStringLiteral("提示"), QStringLiteral("另一个程序实例正在运行中"));
            return 0;
        }
    }
    QLocalServer server;
    if (!server.listen(name) && server.serverError() == QAbstractSocket::AddressInUseError) {
        // A name left by a program that died is taken over; a live first
        // instance keeps its own.
        QLocalSocket probe;
        probe.connectToServer(name);
        if (!probe.waitForConnected(300)) {
            QLocalServer::removeServer(name);
            server.listen(name);
        }
    }

    // 2-3. The splash.
    std::unique_ptr<Form5> splash;
    if (records::read(options.file(), Sets::ShowLogo).isTicked()) {
        QPixmap picture;
        if (records::read(options.file(), Sets::CustomLogo).isTicked()) {
            const QString path = records::read(options.file(), Sets::CustomLogoPath).text();
            if (!picture.load(path)) {
                QMessageBox::information(nullptr, QString(), QStringLiteral("找不到启动画面文件 - ") + path
                                                                 + QStringLiteral("\n请到“工具→设置→程序启动”中重新设置！"));
            }
        }
        if (picture.isNull() || records::read(options.file(), Sets::CustomLogo).isTicked())
            splash = std::make_unique<Form5>(picture);
        else
            splash = std::make_unique<Form5>(picture);
        if (!picture.isNull() || !records::read(options.file(), Sets::CustomLogo).isTicked())
            splash->show();
    }

    // Loading step 2: the effect library must be there.
    if (!QFile::exists(folder.path(u"\\liborvane.so"))) {
        if (splash)
            splash->hide();
        QMessageBox::critical(nullptr, QStringLiteral("程序无法运行"),
                              QStringLiteral("找不到") + folder.root() + QStringLiteral("\\Orvane.Dll文件!\n请单击[确定]按钮退出程序。"));
        return 1;
    }

    windowReady = 1;
    Form2 w(folder, options);
    QStringList args = app.arguments().mid(1);
    // For the start-up benchmark: report the first painted movie frame and end.
    const bool timeFirstFrame = args.removeAll(QStringLiteral("--first-frame-time")) > 0;
    if (timeFirstFrame) {
        QObject::connect(w.mainPlayer(), &FlashPlayer::framePainted, &app, [&sinceStart, &w] {
            if (w.mainPlayer()->TotalFrames() <= 0)
                return;
            std::printf("first-frame-ms=%.1f\n", sinceStart.nsecsElapsed() / 1e6);
            std::fflush(stdout);
            ::_exit(0);
        });
    }
    const QString commandLine = args.join(QLatin1Char(' '));
    if (!w.loadState(commandLine))
        return 1;
    // Loading step 13: the options shown, the program's own splash again.
    if (options.ticked(Sets::ShowLogo) && !timeFirstFrame) {
        splash = std::make_unique<Form5>(Form5::builtInPicture());
        splash->show();
    }
    w.show();
    if (splash)
        splash->hide();

    // A signal that came while loading is taken now.
    if (signalPipe[0] >= 0) {
        auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &w, [&w] { w.saveAndExitNow(); });
    }

    // Loading step 25: the first run offers the setup wizard.
    if (QFile::exists(folder.path(u"\\Data\\FirstRun.dat"))) {
        QTimer::singleShot(0, &w, [&w] {
            if (QMessageBox::question(&w, QStringLiteral("欢迎使用Orvane！"),
                                      QStringLiteral("这是您第一次使用《Orvane》，需要打开“设置向导”进行个性化的初始设置吗？"),
                                      QMessageBox::Yes | QMessageBox::No)
                == QMessageBox::Yes)
                w.host().openWizard();
        });
    }
    return app.exec();
}
