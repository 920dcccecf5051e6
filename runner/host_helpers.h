#pragma once
// Small pure pieces of the host program, kept apart from the window so that they can be
// tested on every platform: the version, argument reading, UTF-16 to UTF-8 and the
// title-bar theme rule.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zelmo_version.h"

namespace host {

// The program's version: text, and the four numbers of the Windows version resource.
inline constexpr const char* kVersion = ZELMO_VERSION_FULL;
inline constexpr int kVersionNumbers[4] = {ZELMO_VERSION_MAJOR, ZELMO_VERSION_MINOR, ZELMO_VERSION_PATCH,
                                           ZELMO_BUILD_NUMBER};

// UTF-8 of a UTF-16 text; empty for a null input and for a text that is not valid UTF-16
// (an unpaired surrogate is refused, not replaced).
std::string wideToUtf8(std::u16string_view text);
std::string wideToUtf8(const char16_t* text);

// The arguments after the program name, each as UTF-8 (an argument that cannot be
// converted becomes an empty text).
std::vector<std::string> argumentsAfterProgram(const std::vector<std::u16string>& argv);
// The process's own command line split by the system's rules, without the program name;
// empty when it cannot be split. On other systems: the arguments Qt was given.
std::vector<std::string> readCommandLineArguments();

// Whether the title bar is to be dark, from the user's "AppsUseLightTheme" value; none
// when the value could not be read (the frame stays as it is).
std::optional<bool> darkTitleBar(std::optional<std::uint32_t> appsUseLightTheme);

}  // namespace host
