#include "loadcheck/LoadCheckReport.h"

namespace vantrel {

namespace {

const char* verdictWords(Verdict verdict) {
    switch (verdict) {
    case Verdict::Loads: return "loads";
    case Verdict::WillNotLoad: return "will not load";
    case Verdict::Overridden: return "overridden";
    }
    return "";
}

std::string findingLine(const char* lead, const Finding& finding) {
    std::string line = std::string("    ") + lead + finding.words;
    if (!finding.file.empty()) line += "\n      file: " + finding.file;
    return line + "\n";
}

std::string jsonString(const std::string& text) {
    const char* const digits = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += "\\u00";
            out += digits[u >> 4];
            out += digits[u & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string jsonFindings(const std::vector<Finding>& findings) {
    std::string out = "[";
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const Finding& f = findings[i];
        out += (i ? ", " : "") + std::string("{\"code\": ") + jsonString(f.code) +
               ", \"words\": " + jsonString(f.words) + ", \"file\": " + jsonString(f.file) + "}";
    }
    return out + "]";
}

}  // namespace

bool allLoad(const std::vector<CheckedAddin>& addins) {
    for (const CheckedAddin& addin : addins)
        for (const ReleaseVerdict& verdict : addin.releases)
            if (verdict.verdict == Verdict::WillNotLoad) return false;
    return true;
}

std::string reportText(const std::vector<CheckedAddin>& addins,
                       const std::vector<InventorRelease>& releases) {
    std::string out;
    int failing = 0;
    for (const CheckedAddin& addin : addins) {
        out += addin.file;
        if (!addin.name.empty()) out += " (" + addin.name + ")";
        out += "\n";
        if (addin.releases.empty()) out += "  no release to check it for\n";
        bool fails = false;
        for (const ReleaseVerdict& verdict : addin.releases) {
            out +=
                "  " + releaseName(verdict.release) + ": " + verdictWords(verdict.verdict) + "\n";
            for (const Finding& reason : verdict.reasons) out += findingLine("- ", reason);
            for (const Finding& note : verdict.notes) out += findingLine("note: ", note);
            fails = fails || verdict.verdict == Verdict::WillNotLoad;
        }
        if (fails) ++failing;
    }
    if (addins.empty()) return std::string(kMsgNoAddins) + "\n";
    std::string names;
    for (const InventorRelease& release : releases)
        names += (names.empty() ? "" : ", ") + releaseName(release);
    out += std::to_string(addins.size()) + (addins.size() == 1 ? " add-in" : " add-ins") +
           " checked" + (names.empty() ? std::string() : " for " + names) + ": " +
           (failing ? std::to_string(failing) + " will not load everywhere." : "all load.") + "\n";
    return out;
}

std::string reportJson(const std::vector<CheckedAddin>& addins,
                       const std::vector<InventorRelease>& releases) {
    std::string out = "{\n  \"releases\": [";
    for (std::size_t i = 0; i < releases.size(); ++i)
        out += (i ? ", " : "") + std::to_string(releases[i].year);
    out += "],\n  \"allLoad\": " + std::string(allLoad(addins) ? "true" : "false") +
           ",\n  \"addins\": [";
    for (std::size_t a = 0; a < addins.size(); ++a) {
        const CheckedAddin& addin = addins[a];
        out += std::string(a ? "," : "") + "\n    {\"file\": " + jsonString(addin.file) +
               ", \"name\": " + jsonString(addin.name) +
               ", \"classId\": " + jsonString(addin.classId) +
               ", \"registryBased\": " + (addin.registryBased ? "true" : "false") +
               ", \"releases\": [";
        for (std::size_t r = 0; r < addin.releases.size(); ++r) {
            const ReleaseVerdict& v = addin.releases[r];
            out += std::string(r ? "," : "") +
                   "\n      {\"release\": " + std::to_string(v.release.year) +
                   ", \"update\": " + std::to_string(v.release.update) +
                   ", \"verdict\": " + jsonString(verdictWords(v.verdict)) +
                   ", \"reasons\": " + jsonFindings(v.reasons) +
                   ", \"notes\": " + jsonFindings(v.notes) + "}";
        }
        out += "]}";
    }
    out += "\n  ]\n}\n";
    return out;
}

}  // namespace vantrel
