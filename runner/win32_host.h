#pragma once
// The host's calls into the Windows API, kept out of the Qt sources so that they can be
// compiled against the Win32 headers alone (scripts/check-windows.sh does so on Linux).
// Every function is defined only for Windows builds.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host::win32 {

// Diagnostic output goes to the console the program was started from, else to a console of
// its own when a debugger is attached, else nowhere.
void attachConsole();

// Makes the UI thread a single-threaded COM apartment, as the file dialogs and the web view
// expect; the result says whether `leaveComApartment` is owed.
bool enterComApartment();
void leaveComApartment();

// The process's own command line split by the system's rules, program name included; empty
// when it cannot be split.
std::vector<std::u16string> commandLine();

// The user's "AppsUseLightTheme" value; none when it cannot be read.
std::optional<std::uint32_t> appsUseLightTheme();

// Gives the title bar of the window `hwnd` the dark or the light theme.
void setDarkTitleBar(void* hwnd, bool dark);

// Whether the native message `msg` (a MSG) says that the system's colours changed.
bool isColorizationChange(const void* msg);

}  // namespace host::win32
