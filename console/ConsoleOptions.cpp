#include "console/ConsoleOptions.h"

#include <map>

#include "project/AddinBuilds.h"
#include "project/ProjectFile.h"

namespace vantrel {

namespace {

using Setter = void (*)(ConsoleOptions&, const std::string&);

struct Option {
    const char* name;
    const char* meta;  // the value's placeholder; nullptr for an option without one
    const char* help;
    Setter set;
    // Options that set the same thing share a slot, so that they cannot
    // contradict each other.
    const char* slot = nullptr;
    bool path = false;  // a file path, made absolute
    const char* projectKey = nullptr;  // the project file's key it gives a value for
    bool repeatable = false;  // each use adds a value
};

struct Section {
    const char* title;
    std::vector<Option> options;
};

const std::vector<Section>& sections() {
    static const std::vector<Section> table = {
        {"The add-in and its files",
         {
             {kDllOption, "PATH", "the add-in DLL (required)",
              [](ConsoleOptions& o, const std::string& v) { o.project.dllPath = v; },
              nullptr, true},
             {"--reg-file", "PATH", "registration file (Reg-<name>.reg beside the DLL)",
              [](ConsoleOptions& o, const std::string& v) { o.project.regFileName = v; },
              nullptr, true, kKeyRegFile},
             {"--unreg-file", "PATH", "unregistration file (UnReg-<name>.reg beside the DLL)",
              [](ConsoleOptions& o, const std::string& v) { o.project.unregFileName = v; },
              nullptr, true, kKeyUnRegFile},
             {"--menu", "TEXT", "the add-in's name in Inventor's Add-In Manager",
              [](ConsoleOptions& o, const std::string& v) { o.project.menuName = v; },
              nullptr, false, kKeyMenuName},
             {"--description", "TEXT", "its description there",
              [](ConsoleOptions& o, const std::string& v) { o.project.description = v; },
              nullptr, false, kKeyDescription},
             {"--releases", "YEARS",
              "the Inventor releases it serves: 2022-2024, 2025- (and later) or 2025 (2002-)",
              [](ConsoleOptions& o, const std::string& v) {
                  const auto dash = v.find('-');
                  o.project.minInventorVersion.clear();
                  o.project.firstRelease = v.substr(0, dash);
                  o.project.lastRelease = dash == std::string::npos ? v : v.substr(dash + 1);
              },
              "releases", false, kKeyFirstRelease},
             {"--inventor-version", "N",
              "instead of --releases, as older projects did: the releases above version N",
              [](ConsoleOptions& o, const std::string& v) { takeInventorVersion(o.project, v); },
              "releases", false, kKeyInventorVersion},
             {kBuildOption, "YEARS=PATH",
              "a further build of the add-in and the releases it serves, such as "
              "2025-=net8\\Widget.dll (repeatable)",
              [](ConsoleOptions& o, const std::string& v) {
                  if (auto build = parseFurtherBuild(v)) o.project.furtherBuilds.push_back(*build);
              },
              nullptr, false, kKeyBuild, true},
             {"--r6", nullptr, "the R6-and-later add-in category (the default)",
              [](ConsoleOptions& o, const std::string&) { o.project.r6Category = true; },
              "r6", false, kKeyR6Category},
             {"--no-r6", nullptr, "the category of earlier versions",
              [](ConsoleOptions& o, const std::string&) { o.project.r6Category = false; },
              "r6", false, kKeyR6Category},
             {"--make-registry-free", nullptr,
              "embed the registry's class in a registered native DLL, so that Inventor loads "
              "it with nothing registered",
              [](ConsoleOptions& o, const std::string&) { o.project.makeRegistryFree = true; },
              "registry-free", false, kKeyMakeRegistryFree},
             {"--keep-registered", nullptr, "leave a registered native DLL as it is (the default)",
              [](ConsoleOptions& o, const std::string&) { o.project.makeRegistryFree = false; },
              "registry-free", false, kKeyMakeRegistryFree},
         }},
        {"The installer",
         {
             {"--install-dir", "DIR",
              "default install folder (required; NSIS variables such as $PROGRAMFILES work)",
              [](ConsoleOptions& o, const std::string& v) { o.project.installDir = v; },
              nullptr, false, kKeyInstallDir},
             {"--product", "NAME", "product name",
              [](ConsoleOptions& o, const std::string& v) { o.project.productName = v; },
              nullptr, false, kKeyProductName},
             {"--product-version", "VERSION", "product version (1.0.0)",
              [](ConsoleOptions& o, const std::string& v) { o.project.productVersion = v; },
              nullptr, false, kKeyProductVersion},
             {"--readme", "PATH", "readme file, copied and shown by the installer",
              [](ConsoleOptions& o, const std::string& v) { o.project.readmePath = v; }, nullptr,
              true, kKeyReadme},
             {"--licence", "PATH", "licence file the installer shows (also --license)",
              [](ConsoleOptions& o, const std::string& v) { o.project.licensePath = v; },
              "licence", true, kKeyLicence},
             {"--license", "PATH", nullptr,
              [](ConsoleOptions& o, const std::string& v) { o.project.licensePath = v; },
              "licence", true, kKeyLicence},
             {"--installer", "NAME", "installer's file name, beside the DLL (Inst<name>.exe)",
              [](ConsoleOptions& o, const std::string& v) { o.project.installerName = v; },
              nullptr, false, kKeyInstaller},
             {"--uninstaller", "NAME", "uninstaller's file name (Uninst<name>.exe)",
              [](ConsoleOptions& o, const std::string& v) { o.project.uninstallerName = v; },
              nullptr, false, kKeyUninstaller},
             {"--publisher", "NAME",
              "the publisher the Windows Installer package names (the product name)",
              [](ConsoleOptions& o, const std::string& v) { o.project.publisher = v; },
              nullptr, false, kKeyPublisher},
             {"--upgrade-code", "GUID",
              "the package's UpgradeCode, the same for every version (one made from the CLSID)",
              [](ConsoleOptions& o, const std::string& v) { o.project.upgradeCode = v; },
              nullptr, false, kKeyUpgradeCode},
             {"--sign", "COMMAND",
              "sign the installer and its uninstaller, or the package; %1 is the file",
              [](ConsoleOptions& o, const std::string& v) { o.project.signCommand = v; },
              nullptr, false, kKeySignCommand},
         }},
        {"The project file (values the command line leaves open)",
         {
             {kProjectOption, "FILE", "read it instead of <name>.vantrel beside the DLL",
              [](ConsoleOptions& o, const std::string& v) { o.projectFile = v; }, nullptr, true},
             {"--save-project", nullptr,
              "write the values used to it after a successful run",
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
         }},
        {"The window's questions (never asked; the answer is no unless given)",
         {
             {"--register", nullptr, "register the DLL when neither the registry nor the DLL knows its class",
              [](ConsoleOptions& o, const std::string&) { o.registerDll = true; }},
             {"--merge", nullptr,
              "merge the registration file into the registry with regedit, and wait for it",
              [](ConsoleOptions& o, const std::string&) { o.merge = true; }},
         }},
        {"Waiting",
         {
             {kTimeoutOption, "SECONDS",
              "end regsvr32, regedit or makensis when it runs longer (600; 0: no limit)",
              [](ConsoleOptions& o, const std::string& v) {
                  o.timeoutSeconds = std::stoul(v);
              }},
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
        if (arg.rfind("--", 0) != 0) return failure(kMsgUnexpectedArgument + arg + "\"");
        const std::string::size_type equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const Option* option = findOption(name);
        if (!option) return failure(kMsgUnknownOption + name);

        std::string value;
        if (!option->meta) {
            if (equals != std::string::npos) return failure(name + kMsgTakesNoValue);
        } else if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else {
            // A forgotten value must not swallow the next option; a value
            // that starts with "--" goes after an equals sign.
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
                return failure(name + kMsgNeedsValue);
            value = args[++i];
        }

        // At most a day, in digits only.
        if (name == kTimeoutOption &&
            (value.empty() || value.size() > 5 ||
             value.find_first_not_of("0123456789") != std::string::npos ||
             std::stoul(value) > 86400))
            return failure(name + kMsgNeedsSeconds);

        if (name == kBuildOption) {
            const auto build = parseFurtherBuild(value);
            if (!build || build->releases.empty() || build->dllPath.empty())
                return failure(name + kMsgNeedsBuild);
        }

        const std::string slot = option->slot ? option->slot : option->name;
        const auto earlier = seen.find(slot);
        if (earlier != seen.end() && !option->repeatable)
            return failure(earlier->second == name ? name + kMsgGivenTwice
                                                   : name + kMsgContradicts + earlier->second);
        seen[slot] = name;
        given.emplace_back(option, value);
        if (option->projectKey) options.givenKeys.insert(option->projectKey);
    }

    for (const auto& [option, value] : given)
        if (std::string(option->name) == kDllOption) {
            if (value.empty()) return failure(std::string(kDllOption) + kMsgNeedsValue);
            option->set(options, fullPath(value));
        }
    if (seen.find(kDllOption) == seen.end()) return failure(std::string(kDllOption) + kMsgIsRequired);
    deriveNames(options.project);
    for (const auto& [option, value] : given)
        if (std::string(option->name) == kBuildOption) {
            auto build = parseFurtherBuild(value);
            option->set(options, build->releases + "=" + fullPath(build->dllPath));
        } else if (std::string(option->name) != kDllOption) {
            option->set(options, option->path && !value.empty() ? fullPath(value) : value);
        }
    // Either option gives the releases, and the older file's number with them.
    if (options.givenKeys.count(kKeyFirstRelease) || options.givenKeys.count(kKeyInventorVersion))
        options.givenKeys.insert({kKeyFirstRelease, kKeyLastRelease, kKeyInventorVersion});
    // A build given for --dll itself gives its releases.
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
    using P = AddinProject;
    // The class is found in the registry, never given.
    static const FieldNames names{{
                                      {&P::dllPath, kDllOption},
                                      {&P::className, "the class of --dll"},
                                      {&P::clsid, "the CLSID of --dll"},
                                      {&P::serverPath, "the server of --dll"},
                                      {&P::menuName, "--menu"},
                                      {&P::description, "--description"},
                                      {&P::firstRelease, "--releases"},
                                      {&P::lastRelease, "--releases"},
                                      {&P::minInventorVersion, "--inventor-version"},
                                      {&P::installDir, "--install-dir"},
                                      {&P::productName, "--product"},
                                      {&P::productVersion, "--product-version"},
                                      {&P::readmePath, "--readme"},
                                      {&P::licensePath, "--licence"},
                                      {&P::installerName, "--installer"},
                                      {&P::uninstallerName, "--uninstaller"},
                                      {&P::publisher, "--publisher"},
                                      {&P::upgradeCode, "--upgrade-code"},
                                      {&P::regFileName, "--reg-file"},
                                      {&P::unregFileName, "--unreg-file"},
                                  },
                                  true};
    return names;
}

std::string usageLine(const std::string& program) {
    return kUsagePrefix + program + kUsageArguments;
}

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
