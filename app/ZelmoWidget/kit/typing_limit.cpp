#include "ZelmoWidget/kit/typing_limit.h"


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
  int count = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // The low half of a pair belongs to the high half before it.
    if (text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()) continue;
    ++count;
  }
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
