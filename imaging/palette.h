#pragma once
#include <QRgb>
#include <array>
#include <cstdint>

namespace orv {

// A 256-entry colour table.
class cPalette {
public:
    struct Entry {
        uint8_t red = 0, green = 0, blue = 0;
        bool operator==(const Entry &) const = default;
    };

    // Starts all black; createWebSafe() fills in the writer's fixed palette.
    cPalette() = default;

    // The fixed 256-colour palette of the GIF writer: the 16 classic colours
    // split around the 6x6x6 web cube, greys in steps of 8, black again last.
    void createWebSafe();

    static constexpr int count() { return 256; }
    const Entry &entry(int index) const { return entries_[size_t(index)]; }
    QRgb rgb(int index) const
    {
        const Entry &e = entries_[size_t(index)];
        return qRgb(e.red, e.green, e.blue);
    }

    // First index holding exactly this colour, or -1.
    int indexOf(int red, int green, int blue) const;
    // Index of the colour with the smallest sum of squared channel
    // differences; the lowest index among equally near ones.
    int closestIndex(int red, int green, int blue) const;

private:
    std::array<Entry, 256> entries_{};
};

// Nearest-colour lookup for the web-safe palette, built on its structure
// (a full 6x6x6 cube plus greys and a few extra colours). Gives exactly what
// cPalette::closestIndex gives for that palette, much faster.
class WebSafeMapper {
public:
    WebSafeMapper();
    uint8_t nearest(int red, int green, int blue) const;
    // Maps `count` pixels (0xAARRGGBB, alpha ignored) to palette indices.
    void mapRow(const QRgb *pixels, int count, uint8_t *indices) const;

    // Tables shared with the vector version.
    struct Tables {
        std::array<int32_t, 216> cubeIndex{}; // cube point (r + 6g + 36b) -> palette index
    };
    const Tables &tables() const { return tables_; }

private:
    Tables tables_;
};

// The vector version of WebSafeMapper::mapRow, or null when the processor
// cannot run it. Exposed so tests can compare both.
using MapRowFn = void (*)(const WebSafeMapper::Tables &, const QRgb *, int, uint8_t *);
MapRowFn webSafeMapRowAvx2();
void useScalarPaletteMapping(bool scalar);

} // namespace orv
