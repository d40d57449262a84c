// The registry as the logic reads it: values and sub-key lists, and a
// watch that says when HKEY_CLASSES_ROOT changed.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantrel {

enum class RegRoot { ClassesRoot, LocalMachine, CurrentUser };

// The registry view a read looks in on 64-bit Windows: the program's own, or
// the 32-bit or the 64-bit one whatever the program's bitness. 32-bit Windows
// has one view and ignores the choice.
enum class RegView { Own, Bits32, Bits64 };

// Registry value types the reader understands.
enum RegType : int { kRegSz = 1, kRegBinary = 3, kRegDword = 4 };

// A value read from the registry: text, bytes or a 32-bit integer.
struct RegValue {
    enum class Kind { Text, Bytes, Int };
    Kind kind = Kind::Text;
    std::string text;
    std::vector<unsigned char> bytes;
    std::int32_t number = 0;

    static RegValue ofText(std::string t) {
        RegValue v;
        v.text = std::move(t);
        return v;
    }
    static RegValue ofBytes(std::vector<unsigned char> b) {
        RegValue v;
        v.kind = Kind::Bytes;
        v.bytes = std::move(b);
        return v;
    }
    static RegValue ofInt(std::int32_t n) {
        RegValue v;
        v.kind = Kind::Int;
        v.number = n;
        return v;
    }
    bool operator==(const RegValue& o) const {
        return kind == o.kind && text == o.text && bytes == o.bytes && number == o.number;
    }
};

// Raised for a requested type other than 1, 3 or 4.
class RegistryError : public std::runtime_error {
public:
    RegistryError(int number, const char* text) : std::runtime_error(text), number_(number) {}
    int number() const { return number_; }

private:
    int number_;
};

inline constexpr int kErrUnsupportedType = 1001;
inline constexpr const char* kMsgUnsupportedType = "Unsupported value type";

// One key opened for several reads, closed when destroyed.
class RegistryKey {
public:
    virtual ~RegistryKey() = default;
    // A type-1 value's text, "" when it cannot be read.
    virtual std::string text(const std::string& name) = 0;
    // A sub-key in the same view, for several reads; null when it cannot be opened.
    virtual std::unique_ptr<RegistryKey> open(const std::string& subKey) = 0;
};

// What the class catalogue and the installer build read through.
class Registry {
public:
    virtual ~Registry() = default;
    // The value, or the default when the key or value cannot be read.
    virtual RegValue queryValue(RegRoot root, const std::string& subKey, const std::string& name,
                                int type, const RegValue& fallback, RegView view) = 0;
    // Sub-key names in enumeration order; the empty path lists the root itself.
    virtual std::vector<std::string> enumSubKeys(RegRoot root, const std::string& subKey) = 0;

    // Shorthand for a type-1 read with "" as the default.
    std::string queryText(RegRoot root, const std::string& subKey, const std::string& name,
                          RegView view = RegView::Own) {
        return queryValue(root, subKey, name, kRegSz, RegValue(), view).text;
    }

    // A key opened once for several reads; null when it cannot be opened.
    // This one reads every value by its path through queryValue and never
    // says null; a real registry opens the key itself.
    virtual std::unique_ptr<RegistryKey> openKey(RegRoot root, const std::string& subKey,
                                                 RegView view);
};

namespace detail {
class PathKey : public RegistryKey {
public:
    PathKey(Registry& registry, RegRoot root, std::string path, RegView view)
        : registry_(registry), root_(root), path_(std::move(path)), view_(view) {}
    std::string text(const std::string& name) override {
        return registry_.queryText(root_, path_, name, view_);
    }
    std::unique_ptr<RegistryKey> open(const std::string& subKey) override {
        return std::make_unique<PathKey>(registry_, root_,
                                         path_.empty() ? subKey : path_ + "\\" + subKey, view_);
    }

private:
    Registry& registry_;
    const RegRoot root_;
    const std::string path_;
    const RegView view_;
};
}  // namespace detail

inline std::unique_ptr<RegistryKey> Registry::openKey(RegRoot root, const std::string& subKey,
                                                      RegView view) {
    return std::make_unique<detail::PathKey>(*this, root, subKey, view);
}

// Tells whether anything under HKEY_CLASSES_ROOT changed that a class's
// description is read from: a table read from the registry must not answer
// once the registry says otherwise. It may say so for other changes too.
// arm() and wait() belong to one thread; changed() and wake() serve any.
class RegistryWatch {
public:
    virtual ~RegistryWatch() = default;
    // Forgets what was seen and watches again.
    virtual void arm() = 0;
    // Whether something changed since arm(); never blocks.
    virtual bool changed() = 0;
    // Blocks until something changes or wake() is called.
    virtual void wait() = 0;
    // Ends a wait() on another thread, or the next one.
    virtual void wake() = 0;
};

}  // namespace vantrel
