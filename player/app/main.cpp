#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Orvane"));
    auto *label = new QLabel(QStringLiteral("Orvane"), &w);
    label->setAlignment(Qt::AlignCenter);
    w.setCentralWidget(label);
    w.resize(7300 / 15, 4000 / 15);
    w.show();
    return app.exec();
}
