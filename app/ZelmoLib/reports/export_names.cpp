/*
 * Turns free text into a name that file systems accept, and builds a report document's title and
 * file name from one period. documentFileName runs its steps in a fixed order: unsafe characters
 * go first, then the stem is cut to a byte limit, the extension is added and a device name is
 * broken up last. reportDocumentNames feeds it the report's word and dates. Nothing is kept
 * between calls but a constant list of device names.
 */
#include "ZelmoLib/reports/export_names.h"

#include <QStringList>
#include <QTextBoundaryFinder>
#include <algorithm>

#include "ZelmoLib/reports/report_data.h"
#include "ZelmoLib/words/file_dates.h"

namespace zelmo {

bool unsafeInFileName(QChar c) {
  switch (c.unicode()) {
    case u'\\':
    case u'/':
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
      return true;
    default:
      return false;
  }
}

bool droppedFromFileName(QChar c) {
  const char16_t u = c.unicode();
  return c.category() == QChar::Other_Control || u == 0x061C || u == 0x200E || u == 0x200F ||
         (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

QString fileNameSafe(const QString& text) {
  if (std::none_of(text.begin(), text.end(), [](QChar c) { return unsafeInFileName(c) || droppedFromFileName(c); }))
    return text;
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    if (droppedFromFileName(c)) continue;
    out += unsafeInFileName(c) ? QChar(u'_') : c;
  }
  return out;
}

QString cutToUtf8Bytes(const QString& name, qsizetype bytes) {
  // One UTF-16 unit takes at most three UTF-8 bytes, so a name short enough by that measure passes
  // without being converted.
  if (name.size() * 3 <= bytes || name.toUtf8().size() <= bytes) return name;
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
  qsizetype fits = 0;
  qsizetype used = 0;
  qsizetype start = 0;
  for (qsizetype end = graphemes.toNextBoundary(); end > 0; end = graphemes.toNextBoundary()) {
    // Counted cluster by cluster, so that a letter and its combining accents stay or go together.
    // With `bytes` 2, "aé" counts 1 and then 3, and only "a" is kept.
    used += QStringView(name).mid(start, end - start).toUtf8().size();
    if (used > bytes) break;
    fits = start = end;
  }
  return name.left(fits);
}

bool isDeviceFileName(const QString& name) {
  // The same names are made on every system, so that an export names its files alike
  // everywhere.
  QStringView base = QStringView(name).left(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
  while (base.endsWith(u' ')) base.chop(1);
  static const QStringList devices{QStringLiteral("CON"), QStringLiteral("PRN"),    QStringLiteral("AUX"),
                                   QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
  for (const QString& d : devices)
    if (base.compare(d, Qt::CaseInsensitive) == 0) return true;
  // A port's base has exactly four characters, so "COM10" is no device; the superscript digits one
  // to three count as port digits too.
  if (base.size() != 4) return false;
  const QStringView prefix = base.left(3);
  const char16_t digit = base[3].unicode();
  const bool port = prefix.compare(QLatin1String("COM"), Qt::CaseInsensitive) == 0 ||
                    prefix.compare(QLatin1String("LPT"), Qt::CaseInsensitive) == 0;
  return port && ((digit >= u'0' && digit <= u'9') || digit == 0x00B9 || digit == 0x00B2 || digit == 0x00B3);
}

QString documentFileName(const QString& stem, const QString& extension) {
  // 255 bytes in all, with room for " (n)" before the extension.
  constexpr qsizetype kNameBytes = 255;
  constexpr qsizetype kNumberRoom = 24;
  // Trimmed after the clean-up, as a dropped control character can bare a blank at either end.
  // With ".pdf" the stem gets 255 - 24 - 4 = 227 bytes.
  QString name = cutToUtf8Bytes(fileNameSafe(stem).trimmed(), kNameBytes - kNumberRoom - extension.toUtf8().size());
  if (name.isEmpty()) name = QStringLiteral("_");
  if (name.startsWith(u'.')) name[0] = u'_';
  name += extension;
  // Tested once the extension is on. The underscore goes before the first dot because the test
  // reads only up to there: "con.tar.pdf" becomes "con_.tar.pdf". Its one byte comes out of
  // kNumberRoom.
  if (isDeviceFileName(name)) {
    const qsizetype dot = name.indexOf(u'.');
    name.insert(dot < 0 ? name.size() : dot, u'_');
  }
  return name;
}

QString toDateSuffix(const QString& toDateWord) {
  return toDateWord.isEmpty() ? QString() : QStringLiteral(" (") + toDateWord + u')';
}

}  // namespace zelmo

namespace zelmo::reports {

DocumentNames reportDocumentNames(const QString& reportName, const QDate& first, const QDate& last, int period,
                                  const QString& lifetimeWord, const std::optional<QString>& language,
                                  const QString& toDateWord) {
  QString shown;
  QString named;
  if (period == kLifetime) {
    shown = named = lifetimeWord;
  } else {
    const QString filePattern = filedates::fileNamePattern(language);
    shown = filedates::dateText(first, language);
    named = first.toString(filePattern);
    if (period != kDay) {
      shown += QStringLiteral(" - ") + filedates::dateText(last, language);
      named += u'-' + last.toString(filePattern);
    }
  }
  // Only the file name is made safe; the title keeps the slashes of its dates.
  return {reportName + QStringLiteral(" (") + shown + u')' + toDateSuffix(toDateWord),
          documentFileName(reportName + u' ' + named, QStringLiteral(".pdf"))};
}

}  // namespace zelmo::reports
