#pragma once
// The volume slider's arithmetic: its scale against the master volume,
// rounded to the nearest whole number with halves going to the even one.
#include <cmath>

namespace orv::volumescale {

inline long roundEven(double x)
{
    return std::lrint(x); // the default rounding mode rounds halves to even
}

// Slider value v (of max) as the system value (of m).
inline long toSystem(long v, long max, long m)
{
    return max > 0 ? roundEven(double(m) * v / max) : 0;
}

inline long fromSystem(long s, long max, long m)
{
    return m > 0 ? roundEven(double(max) * s / m) : 0;
}

// Knob left edge for value v on a bar of width barW with a knob of knobW.
inline int knobLeft(long v, long min, long max, int barW, int knobW)
{
    return max > min ? int(double(barW - knobW) / double(max - min) * v) : 0;
}

// The value of a knob dragged to left.
inline long valueOfKnob(int left, long min, long max, int barW, int knobW)
{
    return barW > knobW ? roundEven(double(max - min) / (barW - knobW) * left) : min;
}

// The value of a click at x on the bar.
inline long valueOfClick(int x, long max, int barW)
{
    return barW > 0 ? long(std::floor(double(x) / barW * max)) : 0;
}

} // namespace orv::volumescale
