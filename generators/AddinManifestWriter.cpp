#include "generators/AddinManifestWriter.h"

#include <utility>

#include "generators/BuiltinTemplates.h"
#include "generators/TemplateStore.h"
#include "project/AddinBuilds.h"

namespace vantrel {

std::string xmlEscaped(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

void dropLinesWith(std::string& text, const std::string& placeholder) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at)) {
        const std::size_t begin = text.rfind('\n', at);
        const std::size_t start = begin == std::string::npos ? 0 : begin + 1;
        const std::size_t end = text.find('\n', at);
        text.erase(start, end == std::string::npos ? std::string::npos : end + 1 - start);
        at = start;
    }
}

AddinManifestWriter::AddinManifestWriter(FileSystem& files, std::string exeFolder,
                                         AnsiToUtf8 toUtf8)
    : files_(files), exeFolder_(std::move(exeFolder)), toUtf8_(std::move(toUtf8)) {}

std::string AddinManifestWriter::defaultManifestTemplate() {
    return std::string(builtin::kAddinTemplate, sizeof builtin::kAddinTemplate);
}

ManifestOutcome AddinManifestWriter::writeAddinManifest(const AddinProject& project) {
    ManifestOutcome outcome;
    if (!loadsUnregistered(project)) return outcome;
    std::string text = loadTemplate(files_, exeFolder_, kManifestTemplateFile,
                                    defaultManifestTemplate(), templateNoticed_, outcome.notices);

    // The installer script's placeholders, and the registration template's
    // for the same values, so either template's text can be reused. The
    // template is UTF-8 already, as the file it becomes; only the values
    // come from the ANSI fields. Escaped after the conversion, where no
    // byte of a character can look like '<' or '&'.
    const std::string dllFile = splitPath(project.dllPath).file;
    const std::string greaterThan = greaterThanVersion(project);
    const std::string lessThan = lessThanVersion(project);
    const struct {
        const char* placeholder;
        const std::string& value;
    } fills[] = {
        {"#CLSID", project.clsid},
        {"#Clsid", project.clsid},
        {"#ADDINNAME", project.menuName},
        {"#MenuName", project.menuName},
        {"#DESCRIPTION", project.description},
        {"#Description", project.description},
        {"#ADDINDLL", dllFile},
        {"#IVVERGREATERTHAN", greaterThan},
        {"#IVVERLESSTHAN", lessThan},
    };
    std::vector<Substitution> substitutions;
    for (const auto& fill : fills)
        substitutions.push_back(
            {fill.placeholder, xmlEscaped(toUtf8_ ? toUtf8_(fill.value) : fill.value)});
    // Without a last release its tag's line goes: the add-in serves every later one.
    if (lessThan.empty()) dropLinesWith(text, "#IVVERLESSTHAN");
    substituteAll(text, substitutions);
    // Releases before 2027 do not know the element: only a build limited to
    // 2027 and later gets it, and only when the project asks.
    const auto releases = projectReleases(project);
    const std::string::size_type end = text.rfind("</Addin>");
    if (!project.assemblyContext.empty() && releases &&
        releases->first >= kFirstAssemblyContextYear && end != std::string::npos) {
        std::string::size_type lineStart = text.rfind('\n', end);
        lineStart = lineStart == std::string::npos ? end : lineStart + 1;
        const bool crlf = lineStart >= 2 && text[lineStart - 2] == '\r';
        text.insert(lineStart, "  <UseInventorAssemblyContext>" + project.assemblyContext +
                                   "</UseInventorAssemblyContext>" + (crlf ? "\r\n" : "\n"));
    }

    outcome.file = writeGeneratedFile(files_, addinManifestPath(project), text);
    outcome.end = outcome.file.ok() ? ManifestWritten::Written : ManifestWritten::Failed;
    return outcome;
}

std::vector<ManifestOutcome> AddinManifestWriter::writeBuildManifests(const AddinProject& project) {
    std::vector<ManifestOutcome> outcomes;
    for (const AddinBuild& build : addinBuilds(project).builds) {
        if (build.stepOne) continue;
        outcomes.push_back(writeAddinManifest(buildRecord(project, build)));
        if (outcomes.back().end == ManifestWritten::Failed) break;
    }
    return outcomes;
}

}  // namespace vantrel
