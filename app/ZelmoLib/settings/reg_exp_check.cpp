/*
 * Judges account names and passwords by explicit ASCII ranges, so the result does not depend on
 * locale or Unicode letter classes.
 */
#include "ZelmoLib/settings/reg_exp_check.h"

#include <QList>

namespace zelmo {

bool RegExpCheck::username(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
    if (!ok) return false;
  }
  return true;
}

bool RegExpCheck::password(const QString& text) {
  // Counted in characters as the user sees them, not in UTF-16 units.
  if (text.toUcs4().size() < 10) return false;
  static const QString symbols = QStringLiteral("!@#$%^&*().?:{}|<>");
  bool lower = false, upper = false, digit = false, symbol = false;
  // A character outside the four classes, such as a space or "é", is not refused: it counts toward
  // the length but sets no flag.
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u >= 'a' && u <= 'z')
      lower = true;
    else if (u >= 'A' && u <= 'Z')
      upper = true;
    else if (u >= '0' && u <= '9')
      digit = true;
    else if (symbols.contains(c))
      symbol = true;
  }
  // "abcdefghi1" sets lower and digit, giving 2, and passes; "abcdefghij" gives 1 and fails.
  return int(lower) + int(upper) + int(digit) + int(symbol) >= 2;
}

}  // namespace zelmo
