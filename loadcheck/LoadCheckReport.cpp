#include "loadcheck/LoadCheckReport.h"

#include "common/Sentence.h"

namespace vantrel {

namespace {

const char* verdictWords(Verdict verdict) {
    switch (verdict) {
    case Verdict::Loads: return "loads";
    case Verdict::WillNotLoad: return "will not load";
    case Verdict::Overridden: return "overridden";
    case Verdict::NotForRelease: return "not for this release";
    case Verdict::NotChecked: return "not checked";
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

CheckCounts countAddins(const std::vector<CheckedAddin>& addins) {
    CheckCounts counts;
    for (const CheckedAddin& addin : addins) {
        if (addin.aside && addin.aside->code == "not-inventor") {
            ++counts.skipped;
            continue;
        }
        ++counts.addins;
        bool fails = !addin.problems.empty(), unknown = false, loads = false;
        for (const ReleaseVerdict& verdict : addin.releases) {
            fails = fails || verdict.verdict == Verdict::WillNotLoad;
            unknown = unknown || verdict.verdict == Verdict::NotChecked;
            loads = loads || verdict.verdict == Verdict::Loads;
        }
        if (fails)
            ++counts.failing;
        else if (addin.aside || addin.releases.empty() || unknown)
            ++counts.unchecked;
        else if (!loads)
            ++counts.idle;
    }
    return counts;
}

bool allLoad(const std::vector<CheckedAddin>& addins) {
    const CheckCounts counts = countAddins(addins);
    return counts.failing == 0 && counts.unchecked == 0;
}

namespace {

std::string summary(const CheckCounts& counts, const std::vector<InventorRelease>& releases) {
    std::string names;
    for (const InventorRelease& release : releases)
        names += (names.empty() ? "" : ", ") + releaseName(release);
    const std::string addins =
        std::to_string(counts.addins) + (counts.addins == 1 ? " add-in" : " add-ins");
    const std::string forReleases = names.empty() ? std::string() : " for " + names;
    const std::string failing = std::to_string(counts.failing);
    const std::string unchecked = std::to_string(counts.unchecked);
    const std::string idle = std::to_string(counts.idle);
    const std::string skipped = std::to_string(counts.skipped);
    const auto said = [&](const char* sentence) {
        return fill(sentence, {{"addins", addins},
                               {"releases", forReleases},
                               {"failing", failing},
                               {"unchecked", unchecked},
                               {"idle", idle},
                               {"skipped", skipped}});
    };
    std::string out;
    if (counts.addins == 0) {
        out = std::string(kMsgNoAddins) + "\n";
    } else if (counts.failing) {
        out = said(kMsgCheckedFailing) + "\n";
        if (counts.unchecked) out += said(kMsgAlsoUnchecked) + "\n";
    } else if (counts.unchecked) {
        out = said(kMsgCheckedUnchecked) + "\n";
    } else if (counts.idle) {
        out = said(kMsgCheckedIdle) + "\n";
    } else {
        out = said(kMsgCheckedAllLoad) + "\n";
    }
    if (counts.skipped == 1) out += std::string(kMsgSkippedOne) + "\n";
    if (counts.skipped > 1) out += said(kMsgSkippedMany) + "\n";
    return out;
}

}  // namespace

std::string reportText(const std::vector<CheckedAddin>& addins,
                       const std::vector<InventorRelease>& releases) {
    std::string out;
    for (const CheckedAddin& addin : addins) {
        out += addin.file;
        if (!addin.name.empty()) out += " (" + addin.name + ")";
        out += "\n";
        if (addin.aside) {
            out += std::string("  ") +
                   (addin.aside->code == "not-inventor" ? "skipped: " : "not checked: ") +
                   addin.aside->words + "\n";
            continue;
        }
        if (addin.releases.empty()) out += "  no release to check it for\n";
        for (const Finding& problem : addin.problems) out += findingLine("- ", problem);
        for (const ReleaseVerdict& verdict : addin.releases) {
            out +=
                "  " + releaseName(verdict.release) + ": " + verdictWords(verdict.verdict) + "\n";
            for (const Finding& reason : verdict.reasons) out += findingLine("- ", reason);
            for (const Finding& note : verdict.notes) out += findingLine("note: ", note);
        }
    }
    return out + summary(countAddins(addins), releases);
}

std::string reportJson(const std::vector<CheckedAddin>& addins,
                       const std::vector<InventorRelease>& releases) {
    std::string out = "{\n  \"releases\": [";
    for (std::size_t i = 0; i < releases.size(); ++i)
        out += (i ? ", " : "") + std::to_string(releases[i].year);
    const CheckCounts counts = countAddins(addins);
    out += "],\n  \"allLoad\": " + std::string(allLoad(addins) ? "true" : "false") +
           ",\n  \"checked\": " + std::to_string(counts.addins) +
           ", \"failing\": " + std::to_string(counts.failing) +
           ", \"unchecked\": " + std::to_string(counts.unchecked) +
           ", \"idle\": " + std::to_string(counts.idle) +
           ", \"skipped\": " + std::to_string(counts.skipped) + ",\n  \"addins\": [";
    for (std::size_t a = 0; a < addins.size(); ++a) {
        const CheckedAddin& addin = addins[a];
        out += std::string(a ? "," : "") + "\n    {\"file\": " + jsonString(addin.file) +
               ", \"name\": " + jsonString(addin.name) +
               ", \"classId\": " + jsonString(addin.classId) +
               ", \"registryBased\": " + (addin.registryBased ? "true" : "false") +
               ", \"aside\": " +
               (addin.aside ? jsonFindings({*addin.aside}) : std::string("[]")) +
               ", \"problems\": " + jsonFindings(addin.problems) + ", \"releases\": [";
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
