// The effect operations linked in, for the developer tools and the tests
// that check the library's own pixels.
#include "fx/catalog.h"
#include "fx/library.h"

namespace orv::fx {

const Table &linkedTable()
{
    static const Table t{fxAlphaBlend, fxAmbientLight, fxBlur,     fxBrightness, fxEmboss,        fxEngrave, fxGamma,
                         fxGreyscale,  fxGridelines,   fxHue,      fxInversion,  fxInvert,        fxLight,   fxMirror,
                         fxMosaic,     fxReduceColors, fxRelief,   fxReplaceColors, fxSaturation, fxScanlines, fxTone};
    return t;
}

void run(const std::vector<Call> &calls, QImage &target, int width, int height, const QImage &overlay)
{
    run(calls, target, width, height, overlay, linkedTable());
}

} // namespace orv::fx
