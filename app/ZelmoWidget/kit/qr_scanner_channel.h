#pragma once
// What the scanner program tells the scanner view: one report a line on its standard output,
// in UTF-8, no line longer than kMaxReportLine bytes:
//   "shown"                                   the browser reported its first page address
//   "loaded"                                  a page finished loading
//   "failed <why>"                            a page could not be loaded, or its process ended
//   "permission <feature> granted|denied <origin>"
//   "refused <address>"                       a navigation that the rules refused
//   "not-saved <name>"                        a download that the rules did not save, by the
//                                             name the page gave it, percent-encoded (it
//                                             may be empty)
// Addresses and names are written encoded, so no report holds a blank but "failed" in its text.
// The view ends the program by closing the program's standard input.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

#include "ZelmoWidget/kit/qr_scanner_policy.h"
#include "app_export.h"

namespace zelmo::qr_scanner {

constexpr qsizetype kMaxReportLine = 2048;

struct Report {
  enum class Kind { Shown, Loaded, Failed, Permission, Refused, NotSaved };
  Kind kind = Kind::Shown;
  QString why;                                     // Failed
  BrowserFeature feature = BrowserFeature::Other;  // Permission
  bool granted = false;                            // Permission
  QUrl address;                                    // Permission: the origin; Refused: the target
  QString file;                                    // NotSaved: the name the page gave
};

// The line of `report`, newline included, cut to fit kMaxReportLine.
ZELMO_KIT_EXPORT QByteArray reportLine(const Report& report);
// The report of one line without its newline; nothing when the line is not one of the reports
// above, or is too long.
ZELMO_KIT_EXPORT std::optional<Report> parseReport(const QByteArray& line);

}  // namespace zelmo::qr_scanner
