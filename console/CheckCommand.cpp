#include "console/CheckCommand.h"

#include <map>
#include <ostream>

#include "common/Paths.h"
#include "common/Text.h"
#include "console/ConsoleOptions.h"
#include "loadcheck/LoadCheckReport.h"
#include "common/Sentence.h"
#include "trust/FirstStart.h"

namespace vantrel {

namespace {

ParsedCheck failure(std::string error) {
    ParsedCheck parsed;
    for (char& c : error)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    parsed.error = std::move(error);
    return parsed;
}

}  // namespace

bool isCheckCommand(const std::vector<std::string>& args) {
    for (const std::string& arg : args)
        if (arg == kCheckOption || arg.rfind(std::string(kCheckOption) + "=", 0) == 0) return true;
    return false;
}

ParsedCheck parseCheckCommandLine(const std::vector<std::string>& args,
                                  const std::function<std::string(const std::string&)>& fullPath) {
    ParsedCheck parsed;
    CheckOptions& options = parsed.options;
    bool checkSeen = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto equals = arg.find('=');
        const std::string name = arg.rfind("--", 0) == 0 ? arg.substr(0, equals) : arg;
        const bool hasValue = arg.rfind("--", 0) == 0 && equals != std::string::npos;
        const std::string inlineValue = hasValue ? arg.substr(equals + 1) : std::string();
        if (name == kCheckOption) {
            if (checkSeen) return failure(fill(kMsgGivenTwice, {{"option", name}}));
            checkSeen = true;
            if (hasValue) {
                options.path = inlineValue;
            } else if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
                options.path = args[++i];
            }
            if (hasValue && options.path.empty())
                return failure(fill(kMsgNeedsValue, {{"option", name}}));
            if (!options.path.empty()) options.path = fullPath(options.path);
        } else if (name == kReleaseOption) {
            std::string value = inlineValue;
            if (!hasValue) {
                if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
                    return failure(fill(kMsgNeedsValue, {{"option", name}}));
                value = args[++i];
            }
            const auto release = parseReleaseArgument(value);
            if (!release)
                return failure(fill(kMsgBadRelease, {{"option", name},
                                                      {"first", std::to_string(kFirstKnownRelease)},
                                                      {"last", std::to_string(kLatestKnownRelease)},
                                                      {"value", value}}));
            for (const InventorRelease& known : options.releases)
                if (known.year == release->year && known.update == release->update)
                    return failure(
                        fill(kMsgReleaseGivenTwice, {{"option", name}, {"release", value}}));
            options.releases.push_back(*release);
        } else if (name == kJsonOption || name == kActivateOption) {
            if (hasValue) return failure(fill(kMsgTakesNoValue, {{"option", name}}));
            bool& flag = name == kJsonOption ? options.json : options.activate;
            if (flag) return failure(fill(kMsgGivenTwice, {{"option", name}}));
            flag = true;
        } else if (arg.rfind("--", 0) == 0) {
            return failure(
                fill(kMsgUnknownCheckOption, {{"option", name}, {"check", kCheckOption}}));
        } else {
            return failure(fill(kMsgUnexpectedArgument, {{"argument", arg}}));
        }
    }
    parsed.ok = true;
    return parsed;
}

namespace {

// The releases named take the install location of an installed one; none
// named, the installed ones.
std::vector<InventorRelease> releasesToCheck(const CheckOptions& options, Registry& registry) {
    const std::vector<InventorRelease> installed = installedReleases(registry);
    std::vector<InventorRelease> releases = options.releases.empty() ? installed : options.releases;
    for (InventorRelease& release : releases)
        for (const InventorRelease& here : installed)
            if (here.year == release.year) release.installLocation = here.installLocation;
    return releases;
}

// What is checked for a path, and the texts checked that are not written yet.
struct PathChecked {
    int exitCode = kExitOk;  // not kExitOk: nothing to report, the message said
    std::vector<CheckedAddin> checked;
    std::map<std::string, std::string> notWritten;  // .addin path -> the text checked
};

// The .addin files beside a DLL that name it, else the one Build Script would write.
void checkDll(const std::string& path, CheckServices& s, LoadChecker& checker, PathChecked& out) {
    const std::string folder = folderOf(path);
    std::vector<FolderEntry> entries;
    if (s.files.listFolder(folder, entries))
        for (const FolderEntry& entry : entries) {
            if (entry.folder || !endsWithNoCase(entry.name, ".addin")) continue;
            const std::string addinPath = joinFolder(folder, entry.name);
            std::string bytes;
            if (!s.files.readAll(addinPath, bytes)) continue;
            const AddinRead read = readAddinFile(bytes);
            if (read.file && equalsNoCase(fileNameOf(read.file->assembly), fileNameOf(path)))
                out.checked.push_back(checker.checkAddin(addinPath));
        }
    if (!out.checked.empty()) return;
    const auto text = s.addinFor ? s.addinFor(path) : std::nullopt;
    if (!text) {
        s.err << fill(kMsgNoAddinForDll, {{"path", path}}) << "\n";
        out.exitCode = kExitNoClass;
        return;
    }
    const std::string name(fileNameOf(path));
    const std::string addinPath =
        joinFolder(folder, "Autodesk." + name.substr(0, name.size() - 4) + ".Inventor.addin");
    out.notWritten[addinPath] = *text;
    out.checked.push_back(checker.checkAddin(addinPath, &*text));
}

PathChecked checkPath(const std::string& path, bool haveReleases, CheckServices& s,
                      LoadChecker& checker) {
    PathChecked out;
    std::vector<FolderEntry> entries;
    if (path.empty()) {
        if (!haveReleases) {
            s.err << kMsgNoReleases << "\n";
            out.exitCode = kExitUsage;
            return out;
        }
        out.checked = checker.checkMachine();
    } else if (!s.files.fileExists(path)) {
        if (!s.files.listFolder(path, entries)) {
            s.err << fill(kMsgNoSuchPath, {{"path", path}}) << "\n";
            out.exitCode = kExitFile;
            return out;
        }
        out.checked = checker.checkFolder(path);
    } else if (endsWithNoCase(path, ".addin")) {
        out.checked.push_back(checker.checkAddin(path));
    } else if (endsWithNoCase(path, ".dll")) {
        checkDll(path, s, checker, out);
    } else {
        s.err << fill(kMsgNotAddinOrDll, {{"path", path}}) << "\n";
        out.exitCode = kExitUsage;
    }
    return out;
}

// Only a native add-in that declares its class in its own manifest is
// created here: it is what Inventor creates without registration.
void activate(PathChecked& found, CheckServices& s) {
    for (CheckedAddin& addin : found.checked) {
        if (addin.registryBased || addin.classId.empty()) continue;
        std::string bytes;
        const auto text = found.notWritten.find(addin.file);
        if (text != found.notWritten.end())
            bytes = text->second;
        else if (!s.files.readAll(addin.file, bytes))
            continue;
        const AddinRead read = readAddinFile(bytes);
        if (!read.file) continue;
        std::string dll = read.file->assembly;
        if (dll.find(':') == std::string::npos && dll.rfind("\\\\", 0) != 0)
            dll = joinFolder(folderOf(addin.file), dll);
        if (!s.files.fileExists(dll)) continue;
        const std::string result = s.activate(dll, addin.classId);
        if (result.empty()) continue;
        for (ReleaseVerdict& verdict : addin.releases) {
            if (result == "created") {
                verdict.notes.push_back(
                    {"activated", "its class was created from the DLL's manifest", dll});
            } else {
                verdict.reasons.push_back(
                    {"activation", "its class could not be created: " + result, dll});
                verdict.verdict = Verdict::WillNotLoad;
            }
        }
    }
}

}  // namespace

int runCheck(const CheckOptions& options, CheckServices& s) {
    const std::vector<InventorRelease> releases = releasesToCheck(options, s.registry);
    LoadChecker checker(s.files, s.registry, s.machine, releases);
    PathChecked found = checkPath(options.path, !releases.empty(), s, checker);
    if (found.exitCode != kExitOk) return found.exitCode;
    if (options.activate && s.activate) activate(found, s);
    if (s.signatures) noteFirstStart(found.checked, found.notWritten, s.files, *s.signatures);
    if (options.json) {
        s.out << s.toUtf8(reportJson(found.checked, releases));
    } else {
        s.out << reportText(found.checked, releases);
    }
    const CheckCounts counts = countAddins(found.checked);
    return counts.failing ? kExitWillNotLoad : counts.unchecked ? kExitNotChecked : kExitOk;
}

}  // namespace vantrel
