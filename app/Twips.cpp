#include "app/Twips.h"

#include "common/Handles_win.h"

namespace vantrel {

Dpi displayDpi() {
    const OwnedDc screen = windowDc(nullptr);
    return Dpi{GetDeviceCaps(screen.get(), LOGPIXELSX), GetDeviceCaps(screen.get(), LOGPIXELSY)};
}

RECT twipsToRect(const Twips& place, Dpi dpi) {
    const int left = twipsToPixels(place.left, dpi.x);
    const int top = twipsToPixels(place.top, dpi.y);
    return RECT{left, top, left + twipsToPixels(place.width, dpi.x),
                top + twipsToPixels(place.height, dpi.y)};
}

}  // namespace vantrel
