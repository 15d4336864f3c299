#pragma once
// The snapshot history of the picture editors: the picture drawing began
// with (FullBak.bmp), ten earlier states (Bak0.bmp newest ... Bak9.bmp) and
// the live picture parked while an older one is browsed (NowBak.bmp), all
// BMP files in the program's data folder. Drawing, the filters and the
// texture text keep their undo through it.
#include <QImage>
#include <QString>
#include <functional>

namespace orv {

class SnapshotHistory {
public:
    // resolve: the file for a name in the data folder ("Bak0.bmp"), found
    // without regard to case.
    explicit SnapshotHistory(std::function<QString(const QString &name)> resolve);

    static constexpr int kRing = 10;

    // Entering drawing mode: the ring emptied, the frame kept as FullBak.
    void begin(const QImage &frame);
    // Leaving drawing mode: every snapshot file goes.
    void end();
    // Delete Bak0 ... Bak9.
    void clear();
    // Pressing on the surface: a parked live picture is given up.
    void startEdit();
    // After an edit: `before` becomes Bak0, older ones move down, Bak9 goes.
    void push(const QImage &before);
    // Undo: Bak0 comes back (null when the ring is empty) and the ring
    // moves up.
    QImage pop();
    // Thumbnail k: 0 the live picture (NowBak, once parked), 1..9 Bak0..Bak8.
    // The live picture is parked on the first look back. Null: nothing there.
    QImage browse(int k, const QImage &live);
    // "复原": the frame drawing began with.
    QImage full() const;
    // What thumbnail k (1..9) shows: Bak(k-1), null when absent.
    QImage thumbnail(int k) const;
    bool has(int index) const; // Bak(index) exists
    bool parked() const;       // NowBak exists

private:
    QString bak(int i) const;
    std::function<QString(const QString &)> resolve_;
};

} // namespace orv
