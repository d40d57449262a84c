#include "generators/NsiAddinFiles.h"

#include <algorithm>
#include <set>
#include <vector>

#include "common/Text.h"
#include "generators/TemplateStore.h"

namespace vantrel {

namespace {

struct Line {
    std::string text;
    std::string end;  // its line break as the script has it
};

std::vector<Line> lines(const std::string& script) {
    std::vector<Line> out;
    std::size_t start = 0;
    while (start < script.size()) {
        const std::size_t nl = script.find('\n', start);
        if (nl == std::string::npos) {
            out.push_back({script.substr(start), ""});
            break;
        }
        const bool cr = nl > start && script[nl - 1] == '\r';
        out.push_back({script.substr(start, nl - start - (cr ? 1 : 0)), cr ? "\r\n" : "\n"});
        start = nl + 1;
    }
    return out;
}

std::string indentOf(const std::string& line) {
    return line.substr(0, line.find_first_not_of(" \t"));
}

std::string folderOf(const std::string& relative) {
    const std::size_t cut = relative.rfind('\\');
    return cut == std::string::npos ? std::string() : relative.substr(0, cut);
}

}  // namespace

ScriptFiles addAddinFiles(const std::string& script, const AddinFileList& list) {
    ScriptFiles out;
    out.script = script;
    std::vector<const ShippedFile*> files;
    for (const ShippedFile& f : list.shipped)
        if (f.reason != ShipReason::TheAddin) files.push_back(&f);
    const std::vector<Line> all = lines(script);
    bool install = false, remove = false;
    for (const Line& line : all) {
        install = install || trimmed(line.text) == kInstallDllLine;
        remove = remove || trimmed(line.text) == kDeleteDllLine;
    }
    if (files.empty()) {
        out.placed = true;
        return out;
    }
    if (!install || !remove) return out;

    // The folders the files make, every level, deepest first for removal.
    std::set<std::string> folders;
    for (const ShippedFile* f : files)
        for (std::string folder = folderOf(f->relative); !folder.empty(); folder = folderOf(folder))
            folders.insert(folder);
    std::vector<std::string> deepestFirst(folders.begin(), folders.end());
    std::sort(deepestFirst.begin(), deepestFirst.end(), [](const std::string& a, const std::string& b) {
        const auto depth = [](const std::string& s) { return std::count(s.begin(), s.end(), '\\'); };
        return depth(a) != depth(b) ? depth(a) > depth(b) : a > b;
    });

    std::string text;
    for (const Line& line : all) {
        text += line.text + line.end;
        const std::string nl = line.end.empty() ? "\r\n" : line.end;
        const std::string indent = indentOf(line.text);
        if (trimmed(line.text) == kInstallDllLine) {
            if (line.end.empty()) text += nl;
            std::string at;  // the output folder the lines stand in, "" for $INSTDIR
            for (const ShippedFile* f : files) {
                const std::string folder = folderOf(f->relative);
                if (folder != at) {
                    text += indent + "SetOutPath \"" +
                            (folder.empty() ? std::string("$INSTDIR")
                                            : "$INSTDIR\\" + nsisQuoted(folder, NsisDollar::Escaped)) +
                            "\"" + nl;
                    at = folder;
                }
                text += indent + "File \"" + nsisQuoted(f->relative, NsisDollar::Path) + "\"" + nl;
            }
            if (!at.empty()) text += indent + "SetOutPath \"$INSTDIR\"" + nl;
        } else if (trimmed(line.text) == kDeleteDllLine) {
            if (line.end.empty()) text += nl;
            for (const ShippedFile* f : files)
                text += indent + "Delete \"$INSTDIR\\" + nsisQuoted(f->relative, NsisDollar::Escaped) +
                        "\"" + nl;
            for (const std::string& folder : deepestFirst)
                text += indent + "RMDir \"$INSTDIR\\" + nsisQuoted(folder, NsisDollar::Escaped) + "\"" +
                        nl;
        }
    }
    out.script = text;
    out.placed = true;
    out.added = files.size();
    return out;
}

}  // namespace vantrel
