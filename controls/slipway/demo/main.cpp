// A window for looking at the control: horizontal and vertical, flat and 3D,
// short and disabled instances, with a running list of their events.
#include "controls/slipway/propertypages.h"
#include "controls/slipway/vozevorazu.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

using Slipway::VozevoRazu;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Slipway 控件演示"));
    auto *grid = new QGridLayout(&window);
    auto *log = new QPlainTextEdit;
    log->setReadOnly(true);
    // Keeps only the newest 500 lines, so a held button that keeps repeating cannot grow the log
    // without bound.
    log->setMaximumBlockCount(500);

    // Builds one bar from the control's numeric style and appearance codes and fixes its size. It
    // returns the bar and its value label unparented; both become children of the window once they
    // are added to a layout.
    auto add = [&](const QString &name, int style, int appearance, QSize size) {
        auto *bar = new VozevoRazu;
        bar->setObjectName(name);
        bar->setStyle(style);
        bar->setAppearance(appearance);
        bar->setFixedSize(size);
        auto *value = new QLabel(QStringLiteral("0"));
        // Captures name, bar and label by value so it outlives add. It updates the label before
        // logging a line such as "水平 3D: Change  Value=5".
        auto say = [log, name, bar, value](const QString &what) {
            value->setText(QString::number(bar->Value()));
            log->appendPlainText(QStringLiteral("%1: %2  Value=%3").arg(name, what).arg(bar->Value()));
        };
        // Using the bar as the context ties each connection's lifetime to the bar.
        QObject::connect(bar, &VozevoRazu::Change, bar, [say] { say(QStringLiteral("Change")); });
        QObject::connect(bar, &VozevoRazu::Scroll, bar, [say] { say(QStringLiteral("Scroll")); });
        QObject::connect(bar, &VozevoRazu::KeyDown, bar, [say](short code, short shift) {
            say(QStringLiteral("KeyDown(%1, %2)").arg(code).arg(shift));
        });
        QObject::connect(bar, &VozevoRazu::KeyPress, bar, [say](short ascii) {
            say(QStringLiteral("KeyPress(%1)").arg(ascii));
        });
        QObject::connect(bar, &VozevoRazu::KeyUp, bar, [say](short code, short shift) {
            say(QStringLiteral("KeyUp(%1, %2)").arg(code).arg(shift));
        });
        return std::pair{bar, value};
    };

    auto [h3d, h3dValue] = add(QStringLiteral("水平 3D"), 0, 1, QSize(242, 27));
    auto [hflat, hflatValue] = add(QStringLiteral("水平 平面"), 0, 0, QSize(242, 20));
    // A larger MaxChange makes each step from the track bigger.
    hflat->setMaxChange(25);
    // Only 30 pixels long, so it shows how the layout handles a small length.
    auto [hshort, hshortValue] = add(QStringLiteral("水平 短"), 0, 1, QSize(30, 20));
    auto [hoff, hoffValue] = add(QStringLiteral("水平 禁用"), 0, 1, QSize(242, 20));
    // Runs after add, so any Change that setValue emits already reaches this label and the log.
    // Disabling comes afterwards and keeps the value.
    hoff->setValue(40);
    hoff->setEnabledProperty(false);
    auto [v3d, v3dValue] = add(QStringLiteral("竖直 3D"), 1, 1, QSize(20, 200));
    v3d->setMax(10);
    v3d->setMaxChange(3);
    auto [vflat, vflatValue] = add(QStringLiteral("竖直 平面"), 1, 0, QSize(20, 200));
    // Set after add, because setAppearance inside it resets the colours. Values put red in the low
    // byte: 0xC08040 has red 0x40 and blue 0xC0.
    vflat->setScrollColor(0xF0E0D0);
    vflat->setGuideColor(0xC08040);
    vflat->setForeColor(0xFFFFFF);
    vflat->setMaxChange(20);
    auto [vmid, vmidValue] = add(QStringLiteral("竖直 40"), 1, 1, QSize(20, 40));

    int row = 0;
    for (auto [bar, value] : {std::pair{h3d, h3dValue}, {hflat, hflatValue}, {hshort, hshortValue}, {hoff, hoffValue}}) {
        grid->addWidget(new QLabel(bar->objectName()), row, 0);
        grid->addWidget(bar, row, 1);
        grid->addWidget(value, row, 2);
        ++row;
    }
    auto *verticals = new QHBoxLayout;
    for (auto [bar, value] : {std::pair{v3d, v3dValue}, {vflat, vflatValue}, {vmid, vmidValue}}) {
        auto *column = new QVBoxLayout;
        column->addWidget(new QLabel(bar->objectName()));
        column->addWidget(bar, 0, Qt::AlignHCenter | Qt::AlignTop);
        column->addWidget(value);
        column->addStretch();
        verticals->addLayout(column);
    }
    auto *pages = new QPushButton(QStringLiteral("属性页..."));
    // h3d is a structured binding, which a lambda cannot capture before C++20, so an init-capture
    // copies it.
    QObject::connect(pages, &QPushButton::clicked, &window, [h3d = h3d] {
        // Writes straight through setProperty with no undo stack, unlike the Designer task menu.
        Slipway::PropertyDialog dialog(h3d, [h3d](const char *name, const QVariant &v) { h3d->setProperty(name, v); },
                                       h3d->window());
        dialog.exec();
    });
    verticals->addWidget(pages, 0, Qt::AlignTop);
    // The vertical bars and the button share one row spanning three columns. The row++ leaves the
    // next row free for the log.
    grid->addLayout(verticals, row++, 0, 1, 3);
    grid->addWidget(log, row, 0, 1, 3);
    window.resize(460, 560);
    window.show();
    return app.exec();
}
