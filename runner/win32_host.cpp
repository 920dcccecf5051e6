/*
 * Wraps console, COM, command-line, registry and title-bar calls in functions that keep no state
 * between calls. Failures come back as false, an empty list or nullopt, or are dropped, so the
 * caller must remember whether COM was entered.
 */
#include "win32_host.h"

#ifdef _WIN32
#include <windows.h>
#include <dwmapi.h>
#include <fcntl.h>
#include <io.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>

namespace host::win32 {

namespace {

void openDebugConsole() {
  if (!::AllocConsole()) return;
  FILE* unused = nullptr;
  if (freopen_s(&unused, "CONOUT$", "w", stdout)) _dup2(_fileno(stdout), 1);
  if (freopen_s(&unused, "CONOUT$", "w", stderr)) _dup2(_fileno(stdout), 2);
  std::ios::sync_with_stdio();
}

}  // namespace

void attachConsole() {
  // Attaching fails when the parent has no console, and only then does the debugger check run.
  if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent()) openDebugConsole();
}

// S_FALSE (thread already initialised in this mode) counts as success and needs its own
// CoUninitialize; RPC_E_CHANGED_MODE gives false and needs none.
bool enterComApartment() { return SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); }

void leaveComApartment() { ::CoUninitialize(); }

std::vector<std::u16string> commandLine() {
  std::vector<std::u16string> argv;
  int count = 0;
  LPWSTR* split = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!split) return argv;
  // Copies each string before the single LocalFree releases the array and its strings together.
  for (int i = 0; i < count; ++i) argv.emplace_back(reinterpret_cast<const char16_t*>(split[i]));
  ::LocalFree(split);
  return argv;
}

std::optional<std::uint32_t> appsUseLightTheme() {
  DWORD value = 0;
  DWORD size = sizeof(value);
  // The type flag makes a value that is not a DWORD an error, hence nullopt.
  const LSTATUS status =
      ::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
  if (status != ERROR_SUCCESS) return std::nullopt;
  return std::uint32_t(value);
}

void setDarkTitleBar(void* hwnd, bool dark) {
  const BOOL on = dark ? TRUE : FALSE;
  // A system that does not know this attribute rejects the call, leaving the title bar unchanged.
  constexpr DWORD kImmersiveDarkMode = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE
  ::DwmSetWindowAttribute(static_cast<HWND>(hwnd), kImmersiveDarkMode, &on, sizeof(on));
}

bool isColorizationChange(const void* msg) {
  constexpr UINT kColorizationColorChanged = 0x320;  // WM_DWMCOLORIZATIONCOLORCHANGED
  return msg && static_cast<const MSG*>(msg)->message == kColorizationColorChanged;
}

}  // namespace host::win32
#endif
