// What the user is told about a class match: the window shows it in message
// boxes, the console prints the same words.
#pragma once

#include <functional>
#include <string>

#include "registry/ClassCatalogue.h"
#include "seams/Prompt.h"

namespace vantrel {

inline constexpr const char* kMsgDllNotFound = "DLL not found\r\nDo you want to register the Dll?";
inline constexpr const char* kMsgRegsvr32Failed = "regsvr32 failed to execute";
inline constexpr const char* kMsgRegAsmFailed = "RegAsm failed to execute";
inline constexpr const char* kMsgNoDotNetFramework =
    "The .NET Framework 4 was not found, so RegAsm cannot register this .NET add-in.\r\n"
    "Nothing was run.";
// Neither the registry nor the DLL knows the class of a .NET (Core) add-in,
// which RegAsm cannot register.
inline constexpr const char* kMsgNetCoreNoClass =
    "A .NET 8 add-in is not registered: Inventor finds its class through the [Guid] attribute "
    "on the class that implements Inventor.ApplicationAddInServer, and this DLL has no such "
    "class.\r\nGive that class a [Guid] and build the add-in again. Nothing was run.";
// A class registered for the DLL that is not the one the DLL declares: the
// registration of an older build.
inline constexpr const char* kMsgStaleRegistration =
    "The registry has the class {registered} for this DLL, but the DLL declares {declared} "
    "itself; the registration is probably left from an older build.\r\n"
    "The DLL's own class is used.";

std::string staleRegistrationMessage(const std::string& registered, const std::string& declared);

// The window's answer to MatchCalls::registerDll: the user is asked.
bool askToRegister(Prompt& prompt);

// Tells what the match found, in the order the nested attempts end: the
// innermost end first, then each registration from the last to the first,
// enableButtons (Build Script, readme, licence) after every attempt that
// found or registered. A window closed meanwhile hears nothing.
// declaredClsid: the class in use (the project's clsid after the match).
void tellClassMatch(const ClassMatch& match, const std::string& declaredClsid, Prompt& prompt,
                    const std::function<void()>& enableButtons);

}  // namespace vantrel
