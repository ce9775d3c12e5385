#pragma once
// Small system services: GUID text, the program's version text, opening a web
// page. The synchronisation classes that belong to this unit are in untSync.h.
//
// Thread contract: every function is safe from any thread.

#include <string>

#include "base/sync.h"

// A new random (version 4) GUID as 36 upper-case characters in the groups
// 8-4-4-4-12, without braces; empty when no random source works.
std::string NewGUIDText();

// "major.minor.release" (".build" added when WithBuild) of FileName. Only
// this program's own file carries a version (the one the build was made
// with); any other existing file gives "", and so does a missing one.
std::string GetFileVersionStr(const std::string& FileName, bool WithBuild);

// Opens URL in the desktop's browser (xdg-open, started without a shell and
// not waited for). Only http:// and https:// addresses are opened; every
// failure is ignored.
void OpenURL(const std::string& URL);

namespace cv {

// The version the build was made with, four numbers ("1.0.0.1").
std::string ProgramVersion();
// "a.b.c" or "a.b.c.d" of a dotted version text; missing numbers are 0.
std::string FormatVersionText(const std::string& Dotted, bool WithBuild);
// True for an address OpenURL would open.
bool IsOpenableURL(const std::string& URL);
// Starts Program with URL as its one argument, detached, without a shell.
// False when URL is refused or the program could not be started.
bool OpenURLWith(const std::string& Program, const std::string& URL);

}  // namespace cv
