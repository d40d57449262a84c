// One owner for every kind of handle the program opens: registry keys,
// process handles, fonts, icons, device contexts, files. Move-only, so each
// handle is closed exactly once, by the owner that holds it last.
#pragma once

#include <utility>

namespace vantrel {

// Closer names the handle type (Closer::Handle) and closes one handle in its
// operator(). It may carry what the closing needs, such as the window a
// device context belongs to; it travels with the handle. A value-initialised
// Handle means "none" and is never closed.
template <typename Closer>
class UniqueHandle {
public:
    using Handle = typename Closer::Handle;

    UniqueHandle() = default;
    explicit UniqueHandle(Handle handle, Closer closer = Closer()) noexcept
        : handle_(handle), closer_(std::move(closer)) {}
    ~UniqueHandle() { reset(); }

    UniqueHandle(UniqueHandle&& other) noexcept
        : handle_(other.release()), closer_(std::move(other.closer_)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            // The handle held so far goes with the closer that came with it.
            reset(other.release());
            closer_ = std::move(other.closer_);
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    Handle get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != Handle(); }

    // Gives the handle up unclosed; the owner holds none afterwards.
    Handle release() noexcept { return std::exchange(handle_, Handle()); }

    // Closes the handle held (if any) and holds this one instead.
    void reset(Handle handle = Handle()) noexcept {
        const Handle old = std::exchange(handle_, handle);
        if (old != Handle()) closer_(old);
    }

private:
    Handle handle_ = Handle();
    Closer closer_ = Closer();
};

}  // namespace vantrel
