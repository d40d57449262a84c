// An .addin file, and a SupportedSoftwareVersion tag's text: what the load
// check reads from a folder it does not control.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzInput.h"
#include "loadcheck/AddinFile.h"
#include "dllreader/XmlElements.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A tag's text, then the .addin.
    const auto parts = vantrel::fuzz::fields(data, size, 2);
    for (const auto kind : {vantrel::TagKind::GreaterThan, vantrel::TagKind::EqualTo}) {
        std::string error;
        const auto tag = vantrel::parseVersionTag(kind, parts[0], error);
        FUZZ_CHECK(tag.has_value() == error.empty());
        if (tag) {
            FUZZ_CHECK(!tag->versions.empty());
            vantrel::ReleaseVersion release;
            release.major = 29;
            // GreaterThan and LessThan of one version never both hold.
            vantrel::VersionTag less = *tag;
            less.kind = vantrel::TagKind::LessThan;
            vantrel::VersionTag greater = *tag;
            greater.kind = vantrel::TagKind::GreaterThan;
            FUZZ_CHECK(
                !(vantrel::tagAllows(less, release) && vantrel::tagAllows(greater, release)));
        }
    }
    // What reaches the system's parser holds no character XML refuses.
    const vantrel::XmlText text = vantrel::xmlText(parts[1]);
    if (text.problem.empty()) {
        for (const char c : text.utf8) {
            const auto u = static_cast<unsigned char>(c);
            FUZZ_CHECK(u >= 0x20 || u == '\t' || u == '\r' || u == '\n');
        }
    }
    const vantrel::AddinRead read = vantrel::readAddinFile(parts[1]);
    // A file that is read either loads or says why not, in words.
    FUZZ_CHECK(read.file.has_value() || !read.problems.empty() || read.aside.has_value());
    for (const vantrel::Finding& problem : read.problems)
        FUZZ_CHECK(!problem.code.empty() && !problem.words.empty());
    return 0;
}
