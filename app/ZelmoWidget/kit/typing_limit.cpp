#include "ZelmoWidget/kit/typing_limit.h"

namespace zelmo {

TypingLimit::TypingLimit(QLineEdit* edit, int maxCharacters)
    : QValidator(edit),
      m_edit(edit),
      m_max(maxCharacters),
      m_before(edit->text()),
      m_current(characterCount(edit->text())) {
  connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
    m_before = text;
    m_current = characterCount(text);
  });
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

namespace {
// The first `count` characters of `text`, a surrogate pair never split.
QString firstCharacters(const QString& text, int count) {
  qsizetype i = 0;
  for (int n = 0; n < count && i < text.size(); ++n) {
    i += (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
  }
  return text.left(i);
}
}  // namespace

QValidator::State TypingLimit::validate(QString& input, int& pos) const {
  // A text put in by the program (`setText` leaves the edit unmodified) always stands.
  if (!m_edit->isModified()) return Acceptable;
  const int next = characterCount(input);
  if (next <= m_max) return Acceptable;
  // Over the limit: an edit that does not make the text longer stands.
  if (next <= m_current) return Acceptable;
  // An insertion before the caret: the old text is `prefix + replaced + suffix`, the new
  // one `prefix + inserted + suffix` with the caret after `inserted`. Keep as much of the
  // inserted text as fits.
  if (pos < 0 || pos > input.size()) return Invalid;
  const QString suffix = input.mid(pos);
  if (!m_before.endsWith(suffix)) return Invalid;
  const qsizetype oldHead = m_before.size() - suffix.size();
  qsizetype prefix = 0;
  while (prefix < oldHead && prefix < pos && m_before.at(prefix) == input.at(prefix)) ++prefix;
  // Never cut between the halves of a pair.
  if (prefix > 0 && input.at(prefix - 1).isHighSurrogate()) --prefix;
  const QString head = input.left(prefix);
  const QString inserted = input.mid(prefix, pos - prefix);
  const int room = m_max - characterCount(head) - characterCount(suffix);
  if (room <= 0 || inserted.isEmpty()) return Invalid;
  const QString kept = firstCharacters(inserted, room);
  input = head + kept + suffix;
  pos = int(head.size() + kept.size());
  return Acceptable;
}

}  // namespace zelmo
