/*
 * Opens a shared library with dlopen and looks up each fx operation by name into the Table. It
 * returns null, with the reason in `error` if one is given, when the file is absent, when dlopen
 * fails or when any symbol is missing. The destructor closes the handle.
 */
#include "fx/library.h"

#include <QFile>
#include <dlfcn.h>

namespace orv::fx {

Library::~Library()
{
    if (handle_)
        dlclose(handle_);
}

std::unique_ptr<Library> Library::open(const QString &path, QString *error)
{
    if (!QFile::exists(path)) {
        if (error)
            *error = QStringLiteral("missing");
        return nullptr;
    }
    // RTLD_NOW resolves the library's undefined symbols at load, so such a failure shows up here;
    // RTLD_LOCAL keeps its symbols out of the global namespace.
    void *h = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        if (error)
            *error = QString::fromLocal8Bit(dlerror());
        return nullptr;
    }
    // The handle is owned before any lookup, so returning null on a missing symbol destroys `lib`
    // and its destructor closes the handle.
    std::unique_ptr<Library> lib(new Library);
    lib->handle_ = h;
    Table &t = lib->table_;
    bool ok = true;
    // A failed lookup does not stop the remaining lookups, so `error` ends up naming the last
    // missing symbol.
    auto get = [&](auto &fn, const char *name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(h, name));
        if (!fn) {
            ok = false;
            if (error)
                *error = QStringLiteral("%1 not found").arg(QLatin1String(name));
        }
    };
    get(t.alphaBlend, "fxAlphaBlend");
    get(t.ambientLight, "fxAmbientLight");
    get(t.blur, "fxBlur");
    get(t.brightness, "fxBrightness");
    get(t.emboss, "fxEmboss");
    get(t.engrave, "fxEngrave");
    get(t.gamma, "fxGamma");
    get(t.greyscale, "fxGreyscale");
    get(t.gridelines, "fxGridelines");
    get(t.hue, "fxHue");
    get(t.inversion, "fxInversion");
    get(t.invert, "fxInvert");
    get(t.light, "fxLight");
    get(t.mirror, "fxMirror");
    get(t.mosaic, "fxMosaic");
    get(t.reduceColors, "fxReduceColors");
    get(t.relief, "fxRelief");
    get(t.replaceColors, "fxReplaceColors");
    get(t.saturation, "fxSaturation");
    get(t.scanlines, "fxScanlines");
    get(t.tone, "fxTone");
    return ok ? std::move(lib) : nullptr;
}

} // namespace orv::fx
