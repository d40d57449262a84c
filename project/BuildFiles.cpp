/*
 * Lists the files a build reads and writes, and finds the first reason to refuse them. buildFiles
 * gathers both lists from the project record, each path with its role and where it came from.
 * buildFilesProblem takes these lists, brings every path into the form comparablePath gives, and
 * compares outputs with inputs and with earlier outputs, by text or by the identity the caller
 * supplies. The answer is worded from the role and source, and problemSentence joins its two
 * halves for a message box.
 */
#include "project/BuildFiles.h"

#include <algorithm>

#include "common/Sentence.h"
#include "project/AddinBuilds.h"
#include "project/FileSystem.h"

namespace vantrel {

namespace {

const char* roleWords(BuildFileRole role) {
    switch (role) {
    case BuildFileRole::Dll: return "the add-in DLL";
    case BuildFileRole::ProjectFile: return "the project file";
    case BuildFileRole::Readme: return "the readme";
    case BuildFileRole::Licence: return "the licence";
    case BuildFileRole::Template: return "a template of the program";
    case BuildFileRole::RegFile: return "the registration file";
    case BuildFileRole::UnregFile: return "the unregistration file";
    case BuildFileRole::AddinManifest: return "the add-in's manifest";
    case BuildFileRole::Script: return "the installer script";
    case BuildFileRole::Installer: return "the installer";
    case BuildFileRole::CompilerLog: return "makensis's log";
    case BuildFileRole::MsiPackage: return "the Windows Installer package";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return "";
}

// "the registration file (--reg-file)"
std::string named(const BuildFile& file) {
    std::string words = roleWords(file.role);
    if (!file.source.words.empty()) words += " (" + file.source.words + ")";
    return words;
}

BuildFileProblem problem(const char* doing, const BuildFile& file, std::string reason) {
    return {fill(doing, {{"path", file.path}, {"file", named(file)}}), std::move(reason)};
}

}  // namespace

BuildFiles buildFiles(const AddinProject& p, const std::string& projectFile,
                      bool projectFileWritten, const std::vector<std::string>& templates,
                      const std::function<BuildFileSource(std::string AddinProject::*)>& sourceOf) {
    using P = AddinProject;
    using R = BuildFileRole;
    BuildFiles files;
    const auto input = [&](R role, const std::string& path, std::string P::*member) {
        // An input that was not given is left out, so it can neither be reported nor collide with
        // an output.
        if (path.empty()) return;
        files.inputs.push_back({role, path, member ? sourceOf(member) : BuildFileSource()});
    };
    input(R::Dll, p.dllPath, &P::dllPath);
    // Each further build's DLL is read, and its .addin written beside it.
    const BuildTable builds = addinBuilds(p);
    for (const AddinBuild& build : builds.builds)
        if (!build.stepOne) input(R::Dll, build.dllPath, nullptr);
    input(R::ProjectFile, projectFile, nullptr);
    input(R::Readme, p.readmePath, &P::readmePath);
    input(R::Licence, p.licensePath, &P::licensePath);
    for (const std::string& path : templates) input(R::Template, path, nullptr);

    const auto output = [&](R role, const std::string& path, std::string P::*member) {
        files.outputs.push_back({role, path, member ? sourceOf(member) : BuildFileSource()});
    };
    output(R::RegFile, p.regFilePath, &P::regFilePath);
    output(R::UnregFile, p.unregFilePath, &P::unregFilePath);
    output(R::AddinManifest, addinManifestPath(p), nullptr);
    // The record's own manifest is already listed. A second entry at the same path would be
    // refused as written twice, so the step-one build must be skipped here.
    for (const AddinBuild& build : builds.builds)
        if (!build.stepOne)
            output(R::AddinManifest, addinManifestPath(buildRecord(p, build)), nullptr);
    output(R::Script, installerScriptPath(p), nullptr);
    output(R::Installer, installerPath(p), &P::installerName);
    // The log's name follows the installer's.
    output(R::CompilerLog, compilerLogPath(p), &P::installerName);
    output(R::MsiPackage, msiPackagePath(p), nullptr);
    // The project file now stands in both lists; buildFilesProblem lets that pair pass because the
    // roles are equal.
    if (projectFileWritten && !projectFile.empty()) output(R::ProjectFile, projectFile, nullptr);
    return files;
}

// For example, "C:/a/./b/../Gizmo.dll. " has the root "C:\" and keeps the parts "a" and
// "Gizmo.dll", which gives "C:\a\Gizmo.dll" before folding. The text alone is used: a relative
// path stays relative.
std::string comparablePath(const std::string& path, const PathFold& fold) {
    std::string text = path;
    std::replace(text.begin(), text.end(), '/', '\\');
    std::string root;
    std::string::size_type at = 0;
    if (text.rfind("\\\\", 0) == 0) {
        root = "\\\\";
    } else if (text.size() >= 2 && text[1] == ':') {
        // The drive is set apart from the components, or its colon would be cut off below as the
        // start of a stream. "C:x" and "C:\x" stay different, as the first depends on the drive's
        // current folder.
        root = text.substr(0, 2);
        if (text.size() > 2 && text[2] == '\\') root += '\\';
    } else if (!text.empty() && text[0] == '\\') {
        root = "\\";
    }
    at = root.size();
    std::vector<std::string> parts;
    // The test includes the end of the text, where the last part may be empty; stepping past the
    // end then stops the loop.
    while (at <= text.size()) {
        const std::string::size_type end = std::min(text.find('\\', at), text.size());
        // A stream of a file is that file.
        std::string part = text.substr(at, end - at);
        part = part.substr(0, part.find(':'));
        at = end + 1;
        // Must come before the trimming of dots, which would turn ".." into nothing and lose the
        // step up.
        if (part == "..") {
            // A step up removes the component before it. With none left it is dropped after a
            // root, so "C:\..\a" is "C:\a", but kept in a relative path, where "..\a" and "a"
            // differ.
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (root.empty())
                parts.push_back(part);
            continue;
        }
        // Windows drops the dots and blanks that end a name.
        while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
        // Doubled backslashes and "." both end up empty here and vanish.
        if (!part.empty()) parts.push_back(part);
    }
    std::string joined = root;
    for (std::size_t i = 0; i < parts.size(); ++i) joined += (i ? "\\" : "") + parts[i];
    return fold(joined);
}

std::optional<BuildFileProblem> buildFilesProblem(const BuildFiles& files,
                                                  const std::string& dllFolder,
                                                  const PathFold& fold,
                                                  const FileIdentity& identityOf) {
    // All inputs are tested before the first identity is asked for, so identityOf never gets a
    // device name; the outputs keep the same order below.
    for (const BuildFile& in : files.inputs)
        if (deviceName(in.path)) return problem(kMsgCannotReadAs, in, kMsgIsADevice);

    std::string folder = dllFolder.empty() ? std::string() : comparablePath(dllFolder, fold);
    // The closing backslash makes the prefix test stop at a whole component: without it,
    // "C:\ab\x.reg" would pass as inside "C:\a". A drive's root already ends in one.
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    // Two paths name one file when they read the same, or when the file is
    // there and the system says it is the same one.
    const auto identity = [&](const std::string& path) {
        return identityOf ? identityOf(path) : std::string();
    };
    const auto same = [](const std::pair<std::string, std::string>& a,
                         const std::pair<std::string, std::string>& b) {
        // Empty identities must not match, or all files without one would count as the same file.
        return a.first == b.first || (!a.second.empty() && a.second == b.second);
    };
    // Holds path and identity at the same index as files.inputs, so that a match can be named in
    // the message.
    std::vector<std::pair<std::string, std::string>> inputs;
    for (const BuildFile& in : files.inputs)
        inputs.emplace_back(comparablePath(in.path, fold), identity(in.path));
    std::vector<std::pair<std::string, std::string>> outputs;
    for (const BuildFile& out : files.outputs) {
        if (deviceName(out.path)) return problem(kMsgCannotWriteAs, out, kMsgIsADevice);
        const std::pair<std::string, std::string> here(comparablePath(out.path, fold),
                                                       identity(out.path));
        const std::string& path = here.first;
        // The path has its ".." resolved by now, so "C:\a\..\b\x.reg" is judged as "C:\b\x.reg"
        // and refused for the folder "C:\a". An empty DLL folder turns the test off.
        if (out.source.fromProjectFile && !folder.empty() && path.rfind(folder, 0) != 0)
            return problem(kMsgCannotWriteAs, out,
                           fill(kMsgOutsideDllFolder, {{"folder", dllFolder}}));
        for (std::size_t i = 0; i < inputs.size(); ++i)
            // The project file is written over itself, and only so.
            if (same(inputs[i], here) && files.inputs[i].role != out.role)
                return problem(kMsgCannotWriteAs, out,
                               fill(kMsgItIsInput, {{"file", named(files.inputs[i])}}));
        for (std::size_t i = 0; i < outputs.size(); ++i)
            if (same(outputs[i], here))
                return problem(kMsgCannotWriteAs, out,
                               fill(kMsgWrittenThereToo, {{"file", named(files.outputs[i])}}));
        // Added only after the comparisons, so an output never meets itself and, of a colliding
        // pair, the later one is reported.
        outputs.push_back(here);
    }
    return std::nullopt;
}

std::string problemSentence(const BuildFileProblem& problem) {
    std::string sentence =
        fill(kMsgFilesProblem, {{"what", problem.what}, {"reason", problem.reason}});
    // Only an ASCII letter is raised: "cannot write" becomes "Cannot write", and any other first
    // character stays.
    if (sentence[0] >= 'a' && sentence[0] <= 'z')
        sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
    return sentence;
}

}  // namespace vantrel
