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

SIZE frameSize(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, bool menu, Dpi dpi) {
    RECT frame = {0, 0, twipsToPixels(clientWidth, dpi.x), twipsToPixels(clientHeight, dpi.y)};
    AdjustWindowRectEx(&frame, style, menu, exStyle);
    return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

}  // namespace vantrel
