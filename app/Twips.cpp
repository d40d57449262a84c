#include "app/Twips.h"

namespace vantrel {

Dpi displayDpi() {
    HDC screen = GetDC(nullptr);
    Dpi dpi{GetDeviceCaps(screen, LOGPIXELSX), GetDeviceCaps(screen, LOGPIXELSY)};
    ReleaseDC(nullptr, screen);
    return dpi;
}

RECT twipsToRect(const Twips& place, Dpi dpi) {
    const int left = twipsToPixels(place.left, dpi.x);
    const int top = twipsToPixels(place.top, dpi.y);
    return RECT{left, top, left + twipsToPixels(place.width, dpi.x),
                top + twipsToPixels(place.height, dpi.y)};
}

}  // namespace vantrel
