#pragma once
// The program's version text, shown in the station's status bar and the
// seats' windows.
//
// Thread contract: safe from any thread.

#include <string>

// "major.minor.release" (".build" added when WithBuild) of FileName. Only
// this program's own file carries a version (the one the build was made
// with); any other existing file gives "", and so does a missing one.
std::string GetFileVersionStr(const std::string& FileName, bool WithBuild);

namespace cv {

// The version the build was made with, four numbers ("1.0.0.1").
std::string ProgramVersion();
// "a.b.c" or "a.b.c.d" of a dotted version text; missing numbers are 0.
std::string FormatVersionText(const std::string& Dotted, bool WithBuild);

}  // namespace cv
