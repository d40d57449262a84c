#include "addinfiles/DotNetJson.h"

#include <nlohmann/json.hpp>

#include "common/Sentence.h"

namespace vantrel {

namespace {

using Json = nlohmann::json;

// Whether the brackets outside strings ever nest deeper than the limit.
bool tooDeep(std::string_view text) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > kMaxJsonDepth) return true;
        } else if ((c == '}' || c == ']') && depth) {
            --depth;
        }
    }
    return false;
}

// Parses without exceptions; a problem in words otherwise.
bool parse(std::string_view text, Json& out, std::string& problem) {
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (tooDeep(text)) {
        problem = kProblemJsonDepth;
        return false;
    }
    try {
        out = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        // The library's words name the byte where it stopped.
        std::string detail = e.what();
        const auto colon = detail.find("] ");
        if (colon != std::string::npos) detail.erase(0, colon + 2);
        // What it last read is the file's own bytes: left out of the words.
        const auto lastRead = detail.find("; last read");
        if (lastRead != std::string::npos) detail.erase(lastRead);
        problem = fill(kProblemJsonSyntax, {{"detail", detail}});
        return false;
    }
    return true;
}

const Json* member(const Json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

std::string stringMember(const Json& object, const char* name) {
    const Json* value = member(object, name);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

// A path that stays inside the folder it is taken from: relative, without
// a drive, a "..", a control character or an empty component.
bool staysInside(const std::string& path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos)
        return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find_first_of("/\\", start);
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    for (char c : path)
        if (static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

void addAssets(const Json& library, const std::string& name, const char* section,
               DepsAssetKind kind, DepsFile& out) {
    const Json* assets = member(library, section);
    if (!assets || !assets->is_object()) return;
    for (const auto& [path, facts] : assets->items()) {
        if (!staysInside(path)) {
            out.refused.push_back(path);
            continue;
        }
        DepsAsset asset;
        asset.library = name;
        asset.path = path;
        asset.kind = kind;
        asset.culture = stringMember(facts, "locale");
        asset.assemblyVersion = stringMember(facts, "assemblyVersion");
        out.assets.push_back(std::move(asset));
    }
}

// A library's runtime targets: of each asset type only the best rid.
void addRuntimeTargets(const Json& library, const std::string& name, DepsFile& out) {
    const Json* targets = member(library, "runtimeTargets");
    if (!targets || !targets->is_object()) return;
    for (const char* type : {"runtime", "native"}) {
        for (const char* rid : kWindowsRids) {
            bool found = false;
            for (const auto& [path, facts] : targets->items()) {
                if (stringMember(facts, "rid") != rid || stringMember(facts, "assetType") != type)
                    continue;
                found = true;
                if (!staysInside(path)) {
                    out.refused.push_back(path);
                    continue;
                }
                DepsAsset asset;
                asset.library = name;
                asset.path = path;
                asset.kind = type[0] == 'n' ? DepsAssetKind::Native : DepsAssetKind::Runtime;
                asset.rid = rid;
                asset.assemblyVersion = stringMember(facts, "assemblyVersion");
                out.assets.push_back(std::move(asset));
            }
            if (found) break;
        }
    }
}

}  // namespace

DepsFile readDepsFile(std::string_view text) {
    DepsFile out;
    Json root;
    if (!parse(text, root, out.problem)) return out;
    const Json* targets = member(root, "targets");
    if (!targets || !targets->is_object()) {
        out.problem = kProblemNoTargets;
        return out;
    }
    const Json* runtimeTarget = member(root, "runtimeTarget");
    std::string wanted = runtimeTarget ? stringMember(*runtimeTarget, "name") : std::string();
    const Json* target = nullptr;
    for (const auto& [name, value] : targets->items())
        if (name == wanted || (!target && wanted.empty())) {
            target = &value;
            out.target = name;
        }
    if (!target && !targets->empty()) {
        target = &targets->begin().value();
        out.target = targets->begin().key();
    }
    out.ok = true;
    if (!target || !target->is_object()) return out;
    for (const auto& [name, library] : target->items()) {
        if (!library.is_object()) continue;
        const Json* compileOnly = member(library, "compileOnly");
        if (compileOnly && compileOnly->is_boolean() && compileOnly->get<bool>()) continue;
        addAssets(library, name, "runtime", DepsAssetKind::Runtime, out);
        addAssets(library, name, "native", DepsAssetKind::Native, out);
        addAssets(library, name, "resources", DepsAssetKind::Resources, out);
        addRuntimeTargets(library, name, out);
    }
    return out;
}

RuntimeConfig readRuntimeConfig(std::string_view text) {
    RuntimeConfig out;
    Json root;
    if (!parse(text, root, out.problem)) return out;
    const Json* options = member(root, "runtimeOptions");
    if (!options || !options->is_object()) {
        out.problem = kProblemNoRuntimeOptions;
        return out;
    }
    out.ok = true;
    out.tfm = stringMember(*options, "tfm");
    const auto take = [&](const Json& framework) {
        if (!framework.is_object()) return;
        RuntimeFramework f{stringMember(framework, "name"), stringMember(framework, "version")};
        if (!f.name.empty()) out.frameworks.push_back(std::move(f));
    };
    if (const Json* one = member(*options, "framework")) take(*one);
    for (const char* list : {"frameworks", "includedFrameworks"})
        if (const Json* many = member(*options, list); many && many->is_array())
            for (const Json& framework : *many) take(framework);
    return out;
}

}  // namespace vantrel
