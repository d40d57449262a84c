// Places and sizes are kept in twips (1440 per logical inch) and turned into
// pixels at the display's real resolution.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace vantrel {

struct Twips {
    int left, top, width, height;
};

struct Dpi {
    int x, y;
};

inline constexpr int kTwipsPerInch = 1440;

// Rounds to the nearest pixel, as MulDiv does.
inline int twipsToPixels(int twips, int dpi) { return MulDiv(twips, dpi, kTwipsPerInch); }

// LOGPIXELSX and LOGPIXELSY of the screen.
Dpi displayDpi();

// The rectangle in pixels: each of the four figures converted on its own, so
// a width never depends on where the control starts.
RECT twipsToRect(const Twips& place, Dpi dpi);

// The outer size in pixels of a window of these styles whose client area is
// this many twips wide and high.
SIZE frameSize(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, bool menu, Dpi dpi);

}  // namespace vantrel
