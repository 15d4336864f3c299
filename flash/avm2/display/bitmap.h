#pragma once
// The pixels of a BitmapData, shared with the fills that show them: they
// live while any of them does, and count against the movie's budget until
// then or until disposed of.
#include "flash/avm2/display/runtime.h"

#include <QImage>

namespace orv::flash::avm2 {

class BitmapDataObject : public Object {
public:
    struct Budget {
        std::shared_ptr<qint64> total;
        qint64 bytes = 0;
    };
    std::shared_ptr<QImage> image; // premultiplied; emptied by dispose
    bool transparent = true;
    std::shared_ptr<Budget> counted;
    void release();
};

// Pixels for an object, kept within the player's limits (8191 a side,
// 16,777,215 in all, and the movie's budget).
bool attachPixels(Vm &vm, BitmapDataObject *o, QImage image, bool transparent);
Value newBitmapData(Vm &vm, QImage image, bool transparent = true);
// The per-pixel methods (bitmapops.cpp) on the BitmapData class.
void installBitmapDataOps(ClassBuilder &b);
// A Bitmap shows its pixels as a picture-filled rectangle of its own.
void showPixels(DisplayNode *n);

} // namespace orv::flash::avm2
