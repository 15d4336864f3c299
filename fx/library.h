#pragma once
// The effect operations as the player reaches them: liborvane.so opened
// from the program folder at start and its fx functions looked up, so the
// program runs its own companion library and never a copy built into it.
#include "fx/orvane.h"

#include <QString>
#include <memory>

namespace orv::fx {

struct Table {
    decltype(&fxAlphaBlend) alphaBlend = nullptr;
    decltype(&fxAmbientLight) ambientLight = nullptr;
    decltype(&fxBlur) blur = nullptr;
    decltype(&fxBrightness) brightness = nullptr;
    decltype(&fxEmboss) emboss = nullptr;
    decltype(&fxEngrave) engrave = nullptr;
    decltype(&fxGamma) gamma = nullptr;
    decltype(&fxGreyscale) greyscale = nullptr;
    decltype(&fxGridelines) gridelines = nullptr;
    decltype(&fxHue) hue = nullptr;
    decltype(&fxInversion) inversion = nullptr;
    decltype(&fxInvert) invert = nullptr;
    decltype(&fxLight) light = nullptr;
    decltype(&fxMirror) mirror = nullptr;
    decltype(&fxMosaic) mosaic = nullptr;
    decltype(&fxReduceColors) reduceColors = nullptr;
    decltype(&fxRelief) relief = nullptr;
    decltype(&fxReplaceColors) replaceColors = nullptr;
    decltype(&fxSaturation) saturation = nullptr;
    decltype(&fxScanlines) scanlines = nullptr;
    decltype(&fxTone) tone = nullptr;
};

class Library {
public:
    ~Library();
    // Opens the library at `path` and finds every operation; null (with the
    // reason in `error`) when the file is missing or lacks one.
    static std::unique_ptr<Library> open(const QString &path, QString *error = nullptr);
    const Table &table() const { return table_; }

private:
    Library() = default;
    void *handle_ = nullptr;
    Table table_;
};

} // namespace orv::fx
