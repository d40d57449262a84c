// The Win32 handles the program owns, each with its closer.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "common/UniqueHandle.h"

namespace vantrel {

struct RegKeyCloser {
    using Handle = HKEY;
    void operator()(HKEY key) const { RegCloseKey(key); }
};

struct KernelHandleCloser {
    using Handle = HANDLE;
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};

struct FontDeleter {
    using Handle = HFONT;
    void operator()(HFONT font) const { DeleteObject(font); }
};

struct IconDestroyer {
    using Handle = HICON;
    void operator()(HICON icon) const { DestroyIcon(icon); }
};

// A device context from GetDC goes back to the window it came from.
struct DcReleaser {
    using Handle = HDC;
    HWND window = nullptr;
    void operator()(HDC dc) const { ReleaseDC(window, dc); }
};

struct WindowDestroyer {
    using Handle = HWND;
    void operator()(HWND hwnd) const { DestroyWindow(hwnd); }
};

// Memory the system allocated for us (FormatMessage's text).
struct LocalMemoryFreer {
    using Handle = char*;
    void operator()(char* memory) const { LocalFree(memory); }
};

using OwnedKey = UniqueHandle<RegKeyCloser>;
using OwnedKernelHandle = UniqueHandle<KernelHandleCloser>;
using OwnedFont = UniqueHandle<FontDeleter>;
using OwnedIcon = UniqueHandle<IconDestroyer>;
using OwnedDc = UniqueHandle<DcReleaser>;
using OwnedWindow = UniqueHandle<WindowDestroyer>;
using OwnedLocalText = UniqueHandle<LocalMemoryFreer>;

// The window's device context (the screen's for nullptr), released on scope exit.
inline OwnedDc windowDc(HWND window) { return OwnedDc(GetDC(window), DcReleaser{window}); }

}  // namespace vantrel
