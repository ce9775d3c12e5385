#pragma once
// The one message box of both programs. The box itself is drawn by a
// replaceable back end (the windows install one that shows a real modal box);
// this layer fills in the caption and the stay-on-top flag.
//
// Thread contract: every function is safe from any thread. The back end is
// called on the caller's thread, without any lock held, and blocks it until
// the box closes.

#include <cstdint>
#include <functional>
#include <string>

namespace cv {

// Flags and results as the platform's message box had them.
constexpr std::uint32_t MB_OK = 0x0;
constexpr std::uint32_t MB_OKCANCEL = 0x1;
constexpr std::uint32_t MB_ABORTRETRYIGNORE = 0x2;
constexpr std::uint32_t MB_YESNOCANCEL = 0x3;
constexpr std::uint32_t MB_YESNO = 0x4;
constexpr std::uint32_t MB_RETRYCANCEL = 0x5;
constexpr std::uint32_t MB_ICONERROR = 0x10;
constexpr std::uint32_t MB_ICONQUESTION = 0x20;
constexpr std::uint32_t MB_ICONWARNING = 0x30;
constexpr std::uint32_t MB_ICONINFORMATION = 0x40;
constexpr std::uint32_t MB_DEFBUTTON1 = 0x000;
constexpr std::uint32_t MB_DEFBUTTON2 = 0x100;
constexpr std::uint32_t MB_DEFBUTTON3 = 0x200;
constexpr std::uint32_t MB_TOPMOST = 0x40000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows the box and returns the button pressed (IDOK, IDYES, ...).
using TMessageBoxBackEnd =
    std::function<int(const std::string& Text, const std::string& Caption, std::uint32_t Flags)>;

// Installs the back end; an empty function restores the default, which shows
// nothing (the programs may run without a screen) and answers with the box's
// default button: for flags 36 (Yes/No, Yes default) IDYES, for 292 (No
// default) IDNO, for 64 IDOK.
void SetMessageBoxBackEnd(TMessageBoxBackEnd BackEnd);

// The button that a box with these flags has as its default.
int DefaultButtonOf(std::uint32_t Flags);

// Caption of boxes shown without one; empty until the program sets it.
void SetApplicationTitle(const std::string& Title);
std::string ApplicationTitle();

}  // namespace cv

// Shows a modal box with Text, Caption (the application title when empty)
// and Flags plus MB_TOPMOST; returns the button pressed.
int ShowMessageBox(const std::string& Text, std::uint32_t Flags, const std::string& Caption = "");
