#pragma once
// The rules for controller account names and passwords.
#include <QString>

#include "app_export.h"

namespace zelmo {

class ZELMO_CORE_EXPORT RegExpCheck {
 public:
  // One or more ASCII letters, ASCII digits or "_".
  static bool username(const QString& text);
  // At least 10 characters, with characters of at least two of: ASCII lower-case letters,
  // ASCII upper-case letters, ASCII digits, the symbols !@#$%^&*().?:{}|<>.
  static bool password(const QString& text);
};

}  // namespace zelmo
