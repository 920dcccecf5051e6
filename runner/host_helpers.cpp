/*
 * Turns UTF-16 text into UTF-8, reads the command line and derives the title-bar choice from a
 * theme setting. readCommandLineArguments() collects UTF-16 arguments from Windows or from Qt,
 * then argumentsAfterProgram() drops the first and converts the rest with wideToUtf8(). The
 * functions keep no state between calls.
 */
#include "host_helpers.h"

#include <QCoreApplication>
#include <QStringList>

#ifdef Q_OS_WIN
#include "win32_host.h"
#endif

namespace host {

std::string wideToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return {};
      // For example, D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as F0 9F 98
      // 80.
      c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return {};
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string wideToUtf8(const char16_t* text) {
  if (!text) return {};
  return wideToUtf8(std::u16string_view(text));
}

std::vector<std::string> argumentsAfterProgram(const std::vector<std::u16string>& argv) {
  std::vector<std::string> out;
  // Starting at 1 also copes with an empty list, and a failed conversion keeps its place, so later
  // arguments do not shift.
  for (size_t i = 1; i < argv.size(); ++i) out.push_back(wideToUtf8(argv[i]));
  return out;
}

std::vector<std::string> readCommandLineArguments() {
  std::vector<std::u16string> argv;
#ifdef Q_OS_WIN
  argv = win32::commandLine();
  if (argv.empty()) return {};
#else
  for (const QString& a : QCoreApplication::arguments()) argv.push_back(a.toStdU16String());
#endif
  return argumentsAfterProgram(argv);
}

std::optional<bool> darkTitleBar(std::optional<std::uint32_t> appsUseLightTheme) {
  if (!appsUseLightTheme) return std::nullopt;
  return *appsUseLightTheme == 0;
}

}  // namespace host
