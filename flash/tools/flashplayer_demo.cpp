// Developer tool: the player widget with play, pause, seek and zoom.
#include "flash/flashplayer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

int main(int argc, char **argv)
{
    // Without a display it still starts, drawing off screen, instead of
    // aborting in the platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is picked when QApplication is built, so the offscreen fallback above
    // must be set before this line to take effect.
    QApplication app(argc, argv);
    QWidget w;
    w.setWindowTitle(QStringLiteral("flashplayer-demo"));
    // These widgets are created without parents. Adding them to the layouts installed on w
    // reparents them, so the window owns and deletes them when main returns.
    auto *player = new orv::FlashPlayer;
    auto *seek = new QSlider(Qt::Horizontal);
    auto *label = new QLabel;
    auto *play = new QPushButton(QStringLiteral("Play"));
    auto *pause = new QPushButton(QStringLiteral("Pause"));
    auto *zin = new QPushButton(QStringLiteral("Zoom +"));
    auto *zout = new QPushButton(QStringLiteral("Zoom -"));
    auto *all = new QPushButton(QStringLiteral("Show all"));
    auto *row = new QHBoxLayout;
    for (QWidget *b : {static_cast<QWidget *>(play), static_cast<QWidget *>(pause), static_cast<QWidget *>(zin),
                       static_cast<QWidget *>(zout), static_cast<QWidget *>(all), static_cast<QWidget *>(label)})
        row->addWidget(b);
    // Passing &w installs this column as the window's layout. The row of buttons is nested inside
    // it below.
    auto *col = new QVBoxLayout(&w);
    // Stretch factor 1 gives the player all spare height. The slider and the button row keep their
    // natural heights.
    col->addWidget(player, 1);
    col->addWidget(seek);
    col->addLayout(row);
    QObject::connect(play, &QPushButton::clicked, player, &orv::FlashPlayer::Play);
    QObject::connect(pause, &QPushButton::clicked, player, &orv::FlashPlayer::StopPlay);
    QObject::connect(zin, &QPushButton::clicked, player, [player] { player->Zoom(90); });
    QObject::connect(zout, &QPushButton::clicked, player, [player] { player->Zoom(110); });
    QObject::connect(all, &QPushButton::clicked, player, [player] { player->Zoom(0); });
    // sliderMoved fires only when the user drags the handle, not on setValue. Moving the slider
    // from frameChanged below therefore never seeks back into the player.
    QObject::connect(seek, &QSlider::sliderMoved, player, &orv::FlashPlayer::setFrameNum);
    QObject::connect(player, &orv::FlashPlayer::frameChanged, &w, [=](int f) {
        // The maximum is recomputed on every frame because the frame count is only known once a
        // movie is loaded. std::max keeps it at 0 when TotalFrames is 0.
        seek->setMaximum(std::max(0, player->TotalFrames() - 1));
        // While the user is dragging, the handle is left where they hold it rather than being
        // snapped to the playing frame.
        if (!seek->isSliderDown())
            seek->setValue(f);
        // f is zero-based and shown one-based, so frame 0 of a 10-frame movie reads "1 / 10".
        label->setText(QStringLiteral("%1 / %2").arg(f + 1).arg(player->TotalFrames()));
    });
    // The movie path is optional; without it the window opens with nothing loaded.
    if (argc > 1)
        player->setMovie(QString::fromLocal8Bit(argv[1]));
    w.resize(640, 520);
    w.show();
    return app.exec();
}
