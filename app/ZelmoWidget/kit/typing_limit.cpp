#include "ZelmoWidget/kit/typing_limit.h"

#include <QTextBoundaryFinder>

namespace zelmo {

TypingLimit::TypingLimit(QLineEdit* edit, int maxCharacters)
    : QValidator(edit), m_edit(edit), m_max(maxCharacters), m_current(characterCount(edit->text())) {
  connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { m_current = characterCount(text); });
}

TypingLimit* TypingLimit::install(QLineEdit* edit, int maxCharacters) {
  auto* limit = new TypingLimit(edit, maxCharacters);
  edit->setValidator(limit);
  return limit;
}

int TypingLimit::characterCount(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (finder.toNextBoundary() > 0) ++count;
  return count;
}

QValidator::State TypingLimit::validate(QString& input, int&) const {
  // A text put in by the program (`setText` leaves the edit unmodified) always stands.
  if (!m_edit->isModified()) return Acceptable;
  const int next = characterCount(input);
  if (next <= m_max) return Acceptable;
  // Over the limit: only an edit that does not make the text longer stands.
  return next <= m_current ? Acceptable : Invalid;
}

}  // namespace zelmo
