#include "console/ConsoleOptions.h"

#include <iterator>
#include <map>

#include "project/AddinBuilds.h"
#include "project/ProjectFile.h"
#include "common/Sentence.h"
#include "common/Text.h"

namespace vantrel {

namespace {

constexpr const char* kReleasesOption = "--releases";

using Setter = std::function<void(ConsoleOptions&, const std::string&)>;

struct Option {
    const char* name;
    const char* meta;  // the value's placeholder; nullptr for an option without one
    const char* help;
    Setter set;
    // Options that set the same thing share a slot, so that they cannot
    // contradict each other.
    const char* slot = nullptr;
    bool path = false;                 // a file path, made absolute
    const char* projectKey = nullptr;  // the project file's key it gives a value for
    bool repeatable = false;           // each use adds a value
};

struct Section {
    const char* title;
    std::vector<Option> options;
};

// The options that give the record's values, from its fields' rows.
std::vector<Option> fieldOptions(HelpSection section) {
    std::vector<Option> options;
    for (const AddinField& f : addinFields()) {
        if (!f.help || f.section != section) continue;
        const char* slot = f.slot ? f.slot : f.option;
        const bool path = f.kind == FieldKind::Path;
        const bool repeatable = f.kind == FieldKind::Builds;
        if (f.flag) {
            const auto member = f.flag;
            options.push_back(
                {f.option, nullptr, f.help,
                 [member](ConsoleOptions& o, const std::string&) { o.project.*member = true; },
                 slot, false, f.key});
            if (f.offOption)
                options.push_back(
                    {f.offOption, nullptr, f.offHelp,
                     [member](ConsoleOptions& o, const std::string&) { o.project.*member = false; },
                     slot, false, f.key});
            continue;
        }
        Setter set;
        if (f.fromOption) {
            const auto from = f.fromOption;
            set = [from](ConsoleOptions& o, const std::string& v) { from(o.project, v); };
        } else {
            const auto member = f.text;
            set = [member](ConsoleOptions& o, const std::string& v) { o.project.*member = v; };
        }
        options.push_back({f.option, f.meta, f.help, set, slot, path, f.key, repeatable});
        if (f.alias)
            options.push_back({f.alias, f.meta, nullptr, set, slot, path, f.key, repeatable});
    }
    return options;
}

const std::vector<Section>& sections() {
    static const std::vector<Section> table = {
        {"The add-in and its files", fieldOptions(HelpSection::Addin)},
        {"The installer", fieldOptions(HelpSection::Installer)},
        {"The project file (values the command line leaves open)",
         {
             {kProjectOption, "FILE", "read it instead of <name>.vantrel beside the DLL",
              [](ConsoleOptions& o, const std::string& v) { o.projectFile = v; }, nullptr, true},
             {"--save-project", nullptr, "write the values used to it after a successful run",
              [](ConsoleOptions& o, const std::string&) { o.saveProject = true; }},
         }},
        {"What to do (none of these: --write-reg and --compile)",
         {
             {"--write-reg", nullptr, "write the registration and unregistration files",
              [](ConsoleOptions& o, const std::string&) { o.writeReg = true; }},
             {"--write-script", nullptr, "write the NSIS script <name>.nsi beside the DLL",
              [](ConsoleOptions& o, const std::string&) { o.writeScript = true; }},
             {"--compile", nullptr, "write the script and compile the installer with makensis",
              [](ConsoleOptions& o, const std::string&) { o.compile = true; }},
             {"--msi", nullptr,
              "build the Windows Installer package <name>.msi beside the DLL (alone: after "
              "--write-reg, which writes the .addin it installs)",
              [](ConsoleOptions& o, const std::string&) { o.msi = true; }},
             {"--list-files", nullptr,
              "print the files each build ships, with their reasons, and those left out; "
              "build nothing",
              [](ConsoleOptions& o, const std::string&) { o.listFiles = true; }},
         }},
        {"The window's questions (never asked; the answer is no unless given)",
         {
             {"--register", nullptr,
              "register the DLL when neither the registry nor the DLL knows its class",
              [](ConsoleOptions& o, const std::string&) { o.registerDll = true; }},
             {"--merge", nullptr,
              "merge the registration file into the registry with regedit, and wait for it",
              [](ConsoleOptions& o, const std::string&) { o.merge = true; }},
         }},
        {"Waiting",
         {
             {kTimeoutOption, "SECONDS",
              "end regsvr32, regedit or makensis when it runs longer (600; 0: no limit)",
              [](ConsoleOptions& o, const std::string& v) { o.timeoutSeconds = std::stoul(v); }},
         }},
    };
    return table;
}

const Option* findOption(const std::string& name) {
    for (const Section& section : sections())
        for (const Option& option : section.options)
            if (name == option.name) return &option;
    return nullptr;
}

bool isHelp(const std::string& arg) { return arg == "--help" || arg == "-h" || arg == "/?"; }

ParsedCommandLine failure(const std::string& error) {
    ParsedCommandLine parsed;
    // The error is one line, whatever the arguments it quotes hold.
    parsed.error = shownEscaped(error);
    return parsed;
}

}  // namespace

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args,
                                   const std::function<std::string(const std::string&)>& fullPath) {
    // Asking for help or the version is never a usage error.
    ParsedCommandLine parsed;
    for (const std::string& arg : args)
        if (isHelp(arg)) parsed.options.request = ConsoleRequest::Help;
    if (parsed.options.request == ConsoleRequest::Run)
        for (const std::string& arg : args)
            if (arg == "--version") parsed.options.request = ConsoleRequest::Version;
    if (parsed.options.request != ConsoleRequest::Run) {
        parsed.ok = true;
        return parsed;
    }

    ConsoleOptions& options = parsed.options;
    std::map<std::string, std::string> seen;  // slot -> the option that filled it
    // The derived names are written over the defaults once the DLL is known.
    std::vector<std::pair<const Option*, std::string>> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.rfind("--", 0) != 0)
            return failure(fill(kMsgUnexpectedArgument, {{"argument", arg}}));
        const std::string::size_type equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const Option* option = findOption(name);
        if (!option) return failure(fill(kMsgUnknownOption, {{"option", name}}));

        std::string value;
        if (!option->meta) {
            if (equals != std::string::npos)
                return failure(fill(kMsgTakesNoValue, {{"option", name}}));
        } else if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else {
            // A forgotten value must not swallow the next option; a value
            // that starts with "--" goes after an equals sign.
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
                return failure(fill(kMsgNeedsValue, {{"option", name}}));
            value = args[++i];
        }

        // At most a day, in digits only.
        if (name == kTimeoutOption && (value.empty() || value.size() > 5 ||
                                       value.find_first_not_of("0123456789") != std::string::npos ||
                                       std::stoul(value) > 86400))
            return failure(fill(kMsgNeedsSeconds, {{"option", name}}));

        if (name == kBuildOption) {
            const auto build = parseFurtherBuild(value);
            if (!build || build->releases.empty() || build->dllPath.empty())
                return failure(fill(kMsgNeedsBuild, {{"option", name}}));
        }

        const std::string slot = option->slot ? option->slot : option->name;
        const auto earlier = seen.find(slot);
        if (earlier != seen.end() && !option->repeatable)
            return failure(
                earlier->second == name
                    ? fill(kMsgGivenTwice, {{"option", name}})
                    : fill(kMsgContradicts, {{"option", name}, {"earlier", earlier->second}}));
        seen[slot] = name;
        given.emplace_back(option, value);
        if (option->projectKey) options.givenKeys.insert(option->projectKey);
    }

    for (const auto& [option, value] : given)
        if (std::string(option->name) == kDllOption) {
            if (value.empty()) return failure(fill(kMsgNeedsValue, {{"option", kDllOption}}));
            option->set(options, fullPath(value));
        }
    if (seen.find(kDllOption) == seen.end())
        return failure(fill(kMsgIsRequired, {{"option", kDllOption}}));
    deriveNames(options.project);
    for (const auto& [option, value] : given)
        if (std::string(option->name) == kBuildOption) {
            auto build = parseFurtherBuild(value);
            option->set(options, build->releases + "=" + fullPath(build->dllPath));
        } else if (std::string(option->name) != kDllOption) {
            option->set(options, option->path && !value.empty() ? fullPath(value) : value);
        }
    // Either option gives the releases, and the older file's number with them.
    using P = AddinProject;
    const std::string releaseKeys[] = {keyOf(&P::firstRelease), keyOf(&P::lastRelease),
                                       keyOf(&P::minInventorVersion)};
    // --releases and --inventor-version share its slot.
    const auto releasesOption = seen.find(kReleasesOption);
    const bool releasesGiven =
        options.givenKeys.count(releaseKeys[0]) || options.givenKeys.count(releaseKeys[2]);
    // A build given for --dll itself gives its releases: the project file's
    // give way to it, and --releases must say the same.
    for (const FurtherBuild& build : options.project.furtherBuilds) {
        if (lowerAscii(build.dllPath) != lowerAscii(options.project.dllPath)) continue;
        const auto range = parseReleaseRange(build.releases);
        if (releasesGiven && (!range || range != projectReleases(options.project))) {
            std::string releases;
            for (const auto& [option, value] : given)
                if (releasesOption != seen.end() && option->name == releasesOption->second)
                    releases = value;
            return failure(fill(kMsgReleasesTwice, {{"option", releasesOption != seen.end()
                                                                   ? releasesOption->second
                                                                   : std::string(kReleasesOption)},
                                                    {"releases", releases},
                                                    {"build", furtherBuildText(build)}}));
        }
        options.givenKeys.insert(std::begin(releaseKeys), std::end(releaseKeys));
    }
    if (releasesGiven) options.givenKeys.insert(std::begin(releaseKeys), std::end(releaseKeys));
    foldStepOneBuild(options.project);

    if (!options.writeReg && !options.writeScript && !options.compile) {
        options.writeReg = true;
        options.compile = !options.msi;
    }
    parsed.ok = true;
    return parsed;
}

std::string optionOfArgument(const std::vector<std::string>& args, std::size_t index) {
    if (index >= args.size()) return std::string();
    const std::string& arg = args[index];
    if (arg.rfind("--", 0) == 0) return arg.substr(0, arg.find('='));
    if (index > 0 && args[index - 1].rfind("--", 0) == 0 &&
        args[index - 1].find('=') == std::string::npos) {
        const Option* option = findOption(args[index - 1]);
        if (option && option->meta) return args[index - 1];
    }
    return arg;
}

const FieldNames& consoleFieldNames() {
    static const FieldNames names = [] {
        FieldNames made;
        for (const AddinField& f : addinFields())
            if (checked(f)) made.names.push_back({f.text, f.option});
        made.listMissing = true;
        return made;
    }();
    return names;
}

std::string usageLine(const std::string& program) { return fill(kUsage, {{"program", program}}); }

std::string helpText(const std::string& program) {
    std::string text = usageLine(program) + "\n\n" + kHelpIntro;
    for (const Section& section : sections()) {
        text += "\n" + std::string(section.title) + ":\n";
        for (const Option& option : section.options) {
            if (!option.help) continue;
            std::string left = std::string("  ") + option.name;
            if (option.meta) left += std::string(" ") + option.meta;
            left.resize(left.size() < 26 ? 26 : left.size() + 1, ' ');
            text += left + option.help + "\n";
        }
    }
    text += kHelpOtherAndExitCodes;
    return text;
}

}  // namespace vantrel
