// A class match made as the window makes it: the offer to register asked
// through the prompt, and what happened told through it afterwards.
#pragma once

#include <functional>

#include "registry/ClassCatalogue.h"
#include "registry/ClassMatchMessages.h"

namespace vantrel::test {

inline ClassMatch pickAsTheWindow(ClassCatalogue& catalogue, AddinProject& project, Prompt& prompt,
                                  const std::function<void()>& enableButtons,
                                  const std::function<bool()>& pendingEvents) {
    const ClassMatch match = catalogue.findAddinClass(
        project, {[&] { return askToRegister(prompt); }, pendingEvents, nullptr});
    tellClassMatch(match, project.clsid, prompt, enableButtons);
    return match;
}

}  // namespace vantrel::test
