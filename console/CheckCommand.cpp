#include "console/CheckCommand.h"

#include <map>
#include <ostream>

#include "common/Paths.h"
#include "common/Text.h"
#include "console/ConsoleOptions.h"
#include "loadcheck/LoadCheckReport.h"
#include "common/Sentence.h"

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
                return failure(fill(kMsgBadRelease, {{"option", name}, {"value", value}}));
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

int runCheck(const CheckOptions& options, CheckServices& s) {
    // The releases named take the install location of an installed one.
    const std::vector<InventorRelease> installed = installedReleases(s.registry);
    std::vector<InventorRelease> releases = options.releases.empty() ? installed : options.releases;
    for (InventorRelease& release : releases)
        for (const InventorRelease& here : installed)
            if (here.year == release.year) release.installLocation = here.installLocation;

    LoadChecker checker(s.files, s.registry, s.machine, releases);
    std::vector<CheckedAddin> checked;
    const std::string& path = options.path;
    std::vector<FolderEntry> entries;
    std::map<std::string, std::string> notWritten;  // .addin path -> the text checked
    if (path.empty()) {
        if (releases.empty()) {
            s.err << kMsgNoReleases << "\n";
            return kExitUsage;
        }
        checked = checker.checkMachine();
    } else if (!s.files.fileExists(path)) {
        if (!s.files.listFolder(path, entries)) {
            s.err << fill(kMsgNoSuchPath, {{"path", path}}) << "\n";
            return kExitFile;
        }
        checked = checker.checkFolder(path);
    } else if (endsWithNoCase(path, ".addin")) {
        checked.push_back(checker.checkAddin(path));
    } else if (endsWithNoCase(path, ".dll")) {
        // The .addin files beside it that name it, else the one Build Script would write.
        const std::string folder = folderOf(path);
        if (s.files.listFolder(folder, entries))
            for (const FolderEntry& entry : entries) {
                if (entry.folder || !endsWithNoCase(entry.name, ".addin")) continue;
                const std::string addinPath = joinFolder(folder, entry.name);
                std::string bytes;
                if (!s.files.readAll(addinPath, bytes)) continue;
                const AddinRead read = readAddinFile(bytes);
                if (read.file && equalsNoCase(fileNameOf(read.file->assembly), fileNameOf(path)))
                    checked.push_back(checker.checkAddin(addinPath));
            }
        if (checked.empty()) {
            const auto text = s.addinFor ? s.addinFor(path) : std::nullopt;
            if (!text) {
                s.err << fill(kMsgNoAddinForDll, {{"path", path}}) << "\n";
                return kExitNoClass;
            }
            const std::string name(fileNameOf(path));
            const std::string base = name.substr(0, name.size() - 4);
            const std::string addinPath =
                joinFolder(folder, "Autodesk." + base + ".Inventor.addin");
            notWritten[addinPath] = *text;
            checked.push_back(checker.checkAddin(addinPath, &*text));
        }
    } else {
        s.err << fill(kMsgNotAddinOrDll, {{"path", path}}) << "\n";
        return kExitUsage;
    }

    if (options.activate && s.activate) {
        // Only a native add-in that declares its class in its own manifest
        // is created here: it is what Inventor creates without registration.
        for (CheckedAddin& addin : checked) {
            if (addin.registryBased || addin.classId.empty()) continue;
            std::string bytes;
            const auto text = notWritten.find(addin.file);
            if (text != notWritten.end())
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

    if (options.json) {
        s.out << s.toUtf8(reportJson(checked, releases));
    } else {
        s.out << reportText(checked, releases);
    }
    const CheckCounts counts = countAddins(checked);
    return counts.failing ? kExitWillNotLoad : counts.unchecked ? kExitNotChecked : kExitOk;
}

}  // namespace vantrel
