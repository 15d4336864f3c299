#pragma once
// liborvane: the player's image effects.
//
// Every operation writes its destination rectangle from its source rectangle
// and changes nothing else. Source and destination may be the same picture and
// the same (or an overlapping) rectangle. A source rectangle of another size is
// stretched onto the destination (nearest pixel). Rectangles are clipped to
// their pictures; a source pixel outside its picture repeats the nearest edge
// pixel. A missing or empty picture or rectangle makes the call do nothing.
//
// Pictures are 32-bit pixels 0xAARRGGBB in native order (what QImage calls
// RGB32 / ARGB32); every pixel written is opaque. Colour arguments are 24-bit
// values with red in the low byte (0x0000FF is red, 0xFF0000 is blue).
#include <stdint.h>

#if defined(ORVANE_FX_LIBRARY)
#define ORVANE_FX_EXPORT __attribute__((visibility("default")))
#else
#define ORVANE_FX_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FxPicture {
    uint32_t *bits;
    int width;
    int height;
    int bytesPerLine; // a multiple of 4, at least 4 * width
} FxPicture;

#define FX_PAIR const FxPicture *dst, int dx, int dy, int dw, int dh, \
                const FxPicture *src, int sx, int sy, int sw, int sh

// Source over destination at alpha / 255 (0 ... 255); source pixels of the
// colour `transparent` are left out, -1 leaves none out.
ORVANE_FX_EXPORT void fxAlphaBlend(FX_PAIR, int alpha, int32_t transparent);
// Coloured light over the whole rectangle, amount 0 ... 255.
ORVANE_FX_EXPORT void fxAmbientLight(FX_PAIR, int32_t colour, int amount);
ORVANE_FX_EXPORT void fxBlur(FX_PAIR);
// change -255 ... 255 added to every channel.
ORVANE_FX_EXPORT void fxBrightness(FX_PAIR, int change);
// Sunken and raised relief; 0 leaves the picture, about 1 is strong.
ORVANE_FX_EXPORT void fxEmboss(FX_PAIR, double depth);
ORVANE_FX_EXPORT void fxEngrave(FX_PAIR, double height);
// 1 leaves the picture, above 1 brightens, below darkens (at least 0.01).
ORVANE_FX_EXPORT void fxGamma(FX_PAIR, double gamma);
ORVANE_FX_EXPORT void fxGreyscale(FX_PAIR);
// One-pixel lines `spacing` pixels apart, at alpha / 255.
ORVANE_FX_EXPORT void fxGridelines(FX_PAIR, int32_t colour, int alpha, int spacing);
// Turns the hue by shift * 180 degrees (-1 ... 1).
ORVANE_FX_EXPORT void fxHue(FX_PAIR, double shift);
// Exposure: channels above 255 - level are inverted (0 ... 255, 0 changes nothing).
ORVANE_FX_EXPORT void fxInversion(FX_PAIR, int level);
ORVANE_FX_EXPORT void fxInvert(FX_PAIR);
// Lights the whole picture: a spot of `colour` round (cx, cy) reaching `range`
// (0 ... 255, 255 = to the farthest corner), `strength` at its centre, the rest
// of the picture kept at `ambient` / 255 of its brightness. `smooth` non-zero
// fades the spot out towards its rim, zero gives it a hard edge.
ORVANE_FX_EXPORT void fxLight(const FxPicture *picture, int cx, int cy, int32_t colour,
                              int range, int strength, int ambient, int smooth);
// Flags are -1 (true) or 0 (false). `work` is accepted for callers that hand
// one over; the library needs no scratch picture.
ORVANE_FX_EXPORT void fxMirror(FX_PAIR, int horizontal, int vertical, const FxPicture *work);
// Square blocks from the rectangle's top left; 0 or 1 changes nothing.
ORVANE_FX_EXPORT void fxMosaic(FX_PAIR, int blockSize);
// Posterises: each channel in bands `level` wide (0 or 1 changes nothing).
ORVANE_FX_EXPORT void fxReduceColors(FX_PAIR, int level);
ORVANE_FX_EXPORT void fxRelief(FX_PAIR);
// Pixels within `tolerance` of `colour` in every channel become `replacement`.
ORVANE_FX_EXPORT void fxReplaceColors(FX_PAIR, int32_t colour, int32_t replacement, int tolerance);
// 255 keeps the colours, 0 leaves grey.
ORVANE_FX_EXPORT void fxSaturation(FX_PAIR, int amount);
// One line every size + 1 rows (`horizontal`) and/or columns (`vertical`),
// the first at `offset`, at alpha / 255.
ORVANE_FX_EXPORT void fxScanlines(FX_PAIR, int32_t colour, int alpha, int size,
                                  int horizontal, int vertical, int offset);
// Moves every pixel towards the colour by amount / 255.
ORVANE_FX_EXPORT void fxTone(FX_PAIR, int32_t colour, int amount);
// Each part is clamped to 0 ... 255. The library exports it for programs
// that look its operations up by name; code built against this header
// composes colours in place, as callers do once per pixel.
static inline int32_t fxComposeRGB(int red, int green, int blue)
{
    if (__builtin_expect(((unsigned)red | (unsigned)green | (unsigned)blue) <= 0xFFu, 1))
        return red | green << 8 | blue << 16;
    red = red < 0 ? 0 : red > 255 ? 255 : red;
    green = green < 0 ? 0 : green > 255 ? 255 : green;
    blue = blue < 0 ? 0 : blue > 255 ? 255 : blue;
    return red | green << 8 | blue << 16;
}
#if defined(ORVANE_FX_LIBRARY)
ORVANE_FX_EXPORT int32_t fxRGB(int red, int green, int blue);
#else
static inline int32_t fxRGB(int red, int green, int blue)
{
    return fxComposeRGB(red, green, blue);
}
#endif

#undef FX_PAIR

#ifdef __cplusplus
}
#endif
