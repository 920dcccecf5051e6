#pragma once
// Names of what the exports write: file names safe on every file system, and the title and
// file name of a report document, which say what it holds and for which period.
#include <QDate>
#include <QString>
#include <optional>

#include "app_export.h"

namespace zelmo {

// Characters that file systems refuse in names (\ / : * ? " < > |): replaced by "_".
ZELMO_MODEL_EXPORT bool unsafeInFileName(QChar c);
// Control characters, and the bidirectional controls that would show a name in another order
// than it has (U+202E turns "txt.exe" around): left out of names.
ZELMO_MODEL_EXPORT bool droppedFromFileName(QChar c);
// `text` with the unsafe characters replaced and the dropped ones left out.
ZELMO_MODEL_EXPORT QString fileNameSafe(const QString& text);
// The longest start of `name` in whole characters (grapheme clusters) whose UTF-8 form takes
// at most `bytes` bytes.
ZELMO_MODEL_EXPORT QString cutToUtf8Bytes(const QString& name, qsizetype bytes);
// Whether Windows takes a file name for a device (CON, NUL, COM1, ...): by the part before the
// first dot, trailing blanks left out, in any case.
ZELMO_MODEL_EXPORT bool isDeviceFileName(const QString& name);

// A file name from a free text and an extension (".pdf"): safe characters, cut to the 255
// bytes of a name with room for a " (n)" that the folder may add, visible (a leading "."
// becomes "_") and never a device name.
ZELMO_MODEL_EXPORT QString documentFileName(const QString& stem, const QString& extension);

// What follows the period of a document (its title, its CSV period row, its period line) that
// has not ended: " (to date)" with the reader's word `toDateWord`; empty for an empty word.
ZELMO_MODEL_EXPORT QString toDateSuffix(const QString& toDateWord);

// The title a document carries and the name of its file.
struct DocumentNames {
  QString title;
  QString fileName;
};

}  // namespace zelmo

namespace zelmo::reports {

// A report document of `reportName` (the report's word) for a period of the reports (Period):
// the title names the period in the language's date form, "Error report (15/03/2026)",
// "Operation time report (01/03/2026 - 31/03/2026)", "Operation time report (Lifetime)"; the
// file name in the date form of the reports' file names, "Error report 15032026.pdf",
// "Operation time report 01032026-31032026.pdf", "Operation time report Lifetime.pdf". A
// period that has not ended has `toDateWord` after it in the title: "Operation time report
// (01/03/2026 - 17/03/2026) (to date)"; empty for one that has.
ZELMO_MODEL_EXPORT DocumentNames reportDocumentNames(const QString& reportName, const QDate& first, const QDate& last,
                                                     int period, const QString& lifetimeWord,
                                                     const std::optional<QString>& language,
                                                     const QString& toDateWord = QString());

}  // namespace zelmo::reports
