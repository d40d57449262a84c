/*
 * Turns the end of a class match into prompts and button updates, first for the end itself and
 * then for the registrations that led to it.
 */
#include "registry/ClassMatchMessages.h"

#include "common/Sentence.h"

namespace vantrel {

std::string staleRegistrationMessage(const std::string& registered, const std::string& declared) {
    return fill(kMsgStaleRegistration, {{"registered", registered}, {"declared", declared}});
}

bool askToRegister(Prompt& prompt) { return prompt.yes(kMsgDllNotFound, kTitleAddToRegistry); }

void tellClassMatch(const ClassMatch& match, const std::string& declaredClsid, Prompt& prompt,
                    const std::function<void()>& enableButtons) {
    using End = ClassMatch::End;
    switch (match.end) {
    // Returning here also skips the registrations below, so even a failed run stays unmentioned.
    case End::WindowClosed: return;
    case End::Registered:
    case End::Declared: enableButtons(); break;
    case End::StaleRegistration:
        enableButtons();
        prompt.tell(staleRegistrationMessage(match.registeredClsid, declaredClsid));
        break;
    case End::NotRegistered: break;
    case End::NetCoreNoClass: prompt.tell(kMsgNetCoreNoClass); break;
    case End::NoDotNetFramework: prompt.tell(kMsgNoDotNetFramework); break;
    case End::Declined: prompt.tell(declinedMessage(match.declined.outcome)); break;
    }
    // A match records one tool, so one text fits all its runs.
    const char* failed =
        match.tool == RegistrationTool::RegAsm ? kMsgRegAsmFailed : kMsgRegsvr32Failed;
    // With two runs of which the first failed, the buttons are enabled for the second, then again
    // for the first, and only then its failure is told. A failed run enables them too.
    for (auto run = match.registrations.rbegin(); run != match.registrations.rend(); ++run) {
        enableButtons();
        if (run->failed()) prompt.tell(withSystemReason(failed, run->outcome));
    }
}

}  // namespace vantrel
