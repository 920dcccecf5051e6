#include "ZelmoWidget/kit/editor_page.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <boost/json.hpp>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoWidget/kit/page_controller.h"
#include "ZelmoWidget/kit/session.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_page_with_side_menu.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

// What a value is compared by.
QString compared(const bj::value* v) {
  if (!v || v->is_null()) return QString();
  if (const std::optional<QString> text = json::asString(*v)) return *text;
  return json::writeQ(*v);
}

// What a value shows: a text, a number, a flag in words; empty for anything larger, which is
// named alone.
QString shown(const bj::value* v, const std::function<QString(const bj::value&)>& words) {
  if (!v || v->is_null()) return QString();
  if (words) return words(*v);
  if (const std::optional<QString> text = json::asString(*v)) return *text;
  if (v->is_bool()) return displayLocale().getWord(v->get_bool() ? QStringLiteral("on") : QStringLiteral("off"));
  if (v->is_number()) return json::writeQ(*v);
  return QString();
}

}  // namespace

QList<HeldDifference> differences(const QList<HeldField>& fields) {
  QList<HeldDifference> out;
  for (const HeldField& f : fields)
    if (f.held != f.entered && f.held != f.known) out << HeldDifference{f.field, f.held, f.entered};
  return out;
}

QList<HeldDifference> differences(const QStringList& fields, const QStringList& held, const QStringList& entered,
                                  const QStringList& known) {
  QList<HeldField> all;
  for (qsizetype i = 0; i < fields.size(); ++i)
    all << HeldField{fields[i], held.value(i), entered.value(i), known.value(i)};
  return differences(all);
}

QList<HeldDifference> jsonDifferences(const bj::object& held, const bj::object& entered, const bj::object& known,
                                      const QList<JsonField>& fields) {
  QList<HeldDifference> out;
  const auto field = [&](bj::string_view key, const QString& word,
                         const std::function<QString(const bj::value&)>& words) {
    const bj::value* h = held.if_contains(key);
    const bj::value* e = entered.if_contains(key);
    const QString heldText = compared(h);
    if (differences({HeldField{word, heldText, compared(e), compared(known.if_contains(key))}}).isEmpty()) return;
    out << HeldDifference{word, shown(h, words), shown(e, words)};
  };
  if (fields.isEmpty()) {
    QSet<QString> seen;
    for (const bj::object* o : {&held, &entered})
      for (const auto& m : *o)
        if (!seen.contains(json::toQ(m.key()))) {
          seen.insert(json::toQ(m.key()));
          field(m.key(), json::toQ(m.key()), {});
        }
  } else {
    for (const JsonField& f : fields) field(f.key, f.word, f.words);
  }
  return out;
}

NameCheck::NameCheck(std::function<QString()> entered, std::function<QStringList()> others,
                     std::function<QString()> own, QString taken)
    : m_entered(std::move(entered)), m_others(std::move(others)), m_own(std::move(own)), m_taken(std::move(taken)) {
  // A check that compares nothing is what `UnnamedEditorPage` says, by type.
  Q_ASSERT_X(m_entered && m_others, "NameCheck", "a name check needs the entered name and the others' names");
}

QString NameCheck::refusal() const {
  if (!m_entered || !m_others) return QString();
  const QString own = m_own ? m_own() : QString();
  return ZelmoPage::nameTaken(m_others(), m_entered(), own.isEmpty() ? QString() : own) ? m_taken : QString();
}

EditorPage::EditorPage(QWidget* parent) : ZelmoPage(parent) {}

QString EditorPage::editedItem() const {
  const NameCheck check = names();
  return check.own().isEmpty() ? check.entered() : check.own();
}

QString EditorPage::editDescription() const {
  QString said = ZelmoPage::editDescription();
  const QString item = editedItem().simplified();
  if (!item.isEmpty()) said += QStringLiteral(" \u201C") + item + QStringLiteral("\u201D");
  // The fields the user changed (typing marks a field; a save or a value put in by the
  // editor clears the mark), each by its name: a number alone says nothing.
  QStringList typed;
  for (QLineEdit* field : findChildren<QLineEdit*>()) {
    const QString text = field->text().simplified();
    if (field->echoMode() != QLineEdit::Normal || field->isReadOnly() || !field->isModified()) continue;
    if (!item.isEmpty() && text == item) continue;  // the new thing's name, said already
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(field);
    const QString name = a ? a->text(QAccessible::Name).simplified() : QString();
    const QString value = QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
    const QString line = name.isEmpty() ? value : name + QStringLiteral(": ") + value;
    if (!typed.contains(line)) typed << line;
  }
  if (!typed.isEmpty()) said += QStringLiteral(" \u2013 ") + typed.join(QStringLiteral("; "));
  return said;
}

EditorPage::~EditorPage() = default;

QCoro::Task<Sent> EditorPage::editFlow(EditSteps steps) {
  if (m_sending) co_return Sent::notSent(QStringLiteral("busy"));
  QPointer<EditorPage> self(this);
  {
    // The page's own checks first (they may read what the names are compared with).
    QString wrong = steps.validate ? co_await alive(steps.validate()) : QString();
    if (wrong.isEmpty() && !steps.removes) wrong = names().refusal();
    if (!wrong.isEmpty()) {
      co_await alive(ZelmoDialog::error(this, wrong));
      QWidget* field = self && steps.inError ? steps.inError(wrong) : nullptr;
      if (self) moveFocus(field ? field : steps.focus ? steps.focus() : nullptr);
      co_return Sent::notSent(QString::fromLatin1(not_sent::kInvalid));
    }
  }
  m_sending = true;
  Sent outcome = Sent::notSent(QString::fromLatin1(not_sent::kOffline));
  try {
    // An earlier unknown save is settled first: until it is, nothing is sent ("reread_pending",
    // already said).
    if (!(co_await readyToSave())) {
      m_sending = false;
      co_return Sent::notSent(QString::fromLatin1(not_sent::kRereadPending));
    }
    if (!self) throw PageGone();
    auto waiting = waitingScreen();
    auto sent = steps.send();
    outcome = co_await std::move(sent);
  } catch (...) {
    if (self) m_sending = false;
    throw;
  }
  if (!self) throw PageGone();
  m_sending = false;
  if (outcome.isUnknown()) markUnsure();
  if (outcome && steps.reread) steps.reread();
  if (outcome) {
    // What was typed is saved: no field holds a change of the user's now.
    for (QLineEdit* field : findChildren<QLineEdit*>()) field->setModified(false);
    // The notice outlives the editor; the keyboard goes on where the user goes on.
    if (!steps.done.isEmpty()) ZelmoDialog::tell(this, steps.done);
    QWidget* next = steps.focus ? steps.focus() : nullptr;
    if (steps.after) {
      const PageController::Unasked saved(ZelmoPageWithSideMenu::pageStack());
      steps.after(outcome);  // (may close the page)
    } else {
      leaveUnasked();
    }
    moveFocus(next);
    co_return outcome;
  }
  const QStringList went = outcome.isUnknown() && steps.wentOut ? steps.wentOut() : QStringList();
  if (went.isEmpty()) {
    co_await alive(tell(outcome, steps.done, steps.refused));
  } else {
    // (a text that is no word key shows as it is; the waiting screen went with its guard)
    const QString said =
        displayLocale().getWord(QStringLiteral("save_unknown")) + QStringLiteral("\n\n") +
        displayLocale().getWord(QStringLiteral("save_unknown_sent")).arg(went.join(QStringLiteral(", ")));
    co_await alive(ZelmoDialog::message(this, said));
  }
  if (steps.after) {
    const PageController::Unasked told(ZelmoPageWithSideMenu::pageStack());
    steps.after(outcome);
  }
  if (self) moveFocus(steps.focus ? steps.focus() : this);
  co_return outcome;
}

void EditorPage::markUnsure() {
  saveUnsure.set(true);
  m_unseen.clear();
  // The link that timed out reconnects; its lists are read again at the login, and the page
  // reads what the controller holds of the edited thing then.
  std::shared_ptr<ZelmoController> c = Session::currentShared();
  if (!c || m_rereadOnReturn) return;
  m_rereadOnReturn = connect(c.get(), &ZelmoController::listsReloaded, this, [this] {
    // (on the next turn: the login status follows the lists' announcement)
    QTimer::singleShot(0, this, [this] {
      launch([](QPointer<EditorPage> self) -> QCoro::Task<void> {
        if (!self || !(co_await self->settle()) || !self) co_return;
        // Said where the editor is seen; a covered editor says it at the next save.
        if (self->isVisible() && !self->m_unseen.isEmpty()) co_await self->tellFound(true);
      }(this));
    });
  });
}

QCoro::Task<bool> EditorPage::settle() {
  if (!saveUnsure.value()) co_return true;
  std::shared_ptr<ZelmoController> c = Session::currentShared();
  if (m_rereading || !c || c->loginStatus().value() != QLatin1String("login")) co_return false;
  QPointer<EditorPage> self(this);
  m_rereading = true;
  StoredRead found;
  try {
    found = co_await readStored();
  } catch (...) {
    if (self) m_rereading = false;
    throw;
  }
  if (!self) throw PageGone();
  m_rereading = false;
  if (!found) co_return false;
  QObject::disconnect(m_rereadOnReturn);
  m_rereadOnReturn = {};
  m_unseen = std::move(*found);
  saveUnsure.set(false);
  co_return true;
}

QCoro::Task<void> EditorPage::tellFound(bool quietWhenSame) {
  if (m_telling) co_return;
  // What the read found takes the place of a notice of the save without answer still open
  // ("read again when it answers"): one notice tells the return, none stale after it.
  if (m_unseen.isEmpty()) {
    if (!quietWhenSame)
      co_await alive(ZelmoDialog::message(this, QStringLiteral("reread_done")));
    else
      ZelmoDialog::retell(this, QStringLiteral("save_unknown"), QStringLiteral("reread_done"), false);
    co_return;
  }
  ZelmoDialog::withdraw(this, QStringLiteral("save_unknown"));
  QStringList lines;
  for (const HeldDifference& d : m_unseen)
    lines << (d.held.isEmpty() && d.entered.isEmpty()
                  ? displayLocale().getWord(QStringLiteral("held_part_differs")).arg(displayLocale().getWord(d.field))
                  : displayLocale()
                        .getWord(QStringLiteral("held_beside_entered"))
                        .arg(displayLocale().getWord(d.field), d.held, d.entered));
  const QString said = displayLocale().getWord(QStringLiteral("reread_differs")).arg(lines.join(QLatin1Char('\n')));
  m_telling = true;
  QPointer<EditorPage> self(this);
  co_await ZelmoDialog::message(this, said);
  if (!self) throw PageGone();
  m_telling = false;
  // Seen: the next save sends the entries.
  m_unseen.clear();
}

QCoro::Task<bool> EditorPage::readyToSave() {
  if (!saveUnsure.value() && m_unseen.isEmpty()) co_return true;
  if (m_telling) co_return false;
  if (saveUnsure.value()) {
    bool read = false;
    {
      auto waiting = waitingScreen();
      read = co_await alive(settle());
    }
    if (!read) {
      co_await alive(ZelmoDialog::message(this, QStringLiteral("save_unknown")));
      co_return false;
    }
  }
  co_await alive(tellFound(false));
  co_return false;
}

}  // namespace zelmo
