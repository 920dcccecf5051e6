#pragma once
// A length limit that applies to typing only. `QLineEdit::setMaxLength` cuts a longer text
// that is put in, which would silently shorten a stored name on save; this validator lets
// such a text stand, refuses any edit that makes a text longer than the limit, and lets
// the user shorten it. A paste (or any insertion of several characters) that would pass
// the limit keeps its first characters, as many as still fit. Characters are counted as Unicode code points, the way
// the controller counts them: a letter outside the basic plane is one character, not two.
#include <QLineEdit>
#include <QValidator>

#include "app_export.h"

namespace zelmo {

class ZELMO_KIT_EXPORT TypingLimit : public QValidator {
  Q_OBJECT
 public:
  // Installs the limit on `edit` (which owns it) and returns it.
  static TypingLimit* install(QLineEdit* edit, int maxCharacters);

  int maxCharacters() const { return m_max; }
  // Unicode code points (a surrogate pair is one; a letter and its mark are two).
  static int characterCount(const QString& text);

  State validate(QString& input, int& pos) const override;

 private:
  TypingLimit(QLineEdit* edit, int maxCharacters);
  QLineEdit* m_edit;
  int m_max;
  // The text before the edit being checked (the line edit already holds the new one).
  QString m_before;
  int m_current = 0;
};

}  // namespace zelmo
