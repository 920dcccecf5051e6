#pragma once
// The editor page: a page that saves or deletes one thing of the controller through its one
// flow, `editFlow`. What differs between editors is in `EditSteps`; what every editor must
// say is in three pure virtual functions, so that an editor that leaves one out does not
// compile: `hasUnsavedChanges` (whether what it shows differs from what it opened with or
// last saved or read: every way out asks on it), `readStored` (what the controller holds of
// the edited thing, compared with the entries) and `names` (the name checked against the
// others of its kind). An editor of something without a name derives from
// `UnnamedEditorPage` instead, which says so once.
//
// A save whose answer never came leaves the page unsure. The page owns that state: once the
// link answers again it reads what the controller holds (`readStored`) and keeps the
// entries; where the controller holds values changed meanwhile (by another client) to other
// than what was entered, the page says them beside what was entered, and the next save sends
// only once that was seen. A thing held as it was (the save was not made) or as entered (it
// was) is no news.
//
// A whole editor, compiled and run with the tests, is `SceneNameEditor` in
// tests/tst_editor_page.cpp: copy it as the start of a new one.
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <boost/json/fwd.hpp>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/connection/outcome.h"
#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

namespace zelmo {

// One field where the controller holds another value than the editor: the field by the word
// key (or text) the editor shows it by, the controller's value, the entered one. Both values
// empty: a part too large to show, said by its name alone.
struct HeldDifference {
  QString field;
  QString held;
  QString entered;
  bool operator==(const HeldDifference&) const = default;
};

// What a read of the stored thing found: none when it could not be read; else the fields the
// controller holds changed since the editor last knew them, and other than entered (empty:
// nothing changed that the user has not entered).
using StoredRead = std::optional<QList<HeldDifference>>;

// One field as the controller holds it now (`held`), as entered, and as the editor last knew
// the controller to hold it (`known`: when it opened, last saved or last read).
struct HeldField {
  QString field;
  QString held;
  QString entered;
  QString known;
};

// The fields that were changed on the controller meanwhile to other than what was entered:
// `held` differs from both `entered` and `known`. A field the controller holds as it was
// (the save was not made) or as entered (it was) is no news.
ZELMO_KIT_EXPORT QList<HeldDifference> differences(const QList<HeldField>& fields);
// The same of fields given side by side: `fields[i]` holds `held[i]`, `entered[i]`, `known[i]`.
ZELMO_KIT_EXPORT QList<HeldDifference> differences(const QStringList& fields, const QStringList& held,
                                                   const QStringList& entered, const QStringList& known);
// A member of the objects `jsonDifferences` compares: its key, the word key that names it,
// and how its value reads on the screen. Without `words` a text shows as it is, a number as
// its digits, a flag as "on" or "off", and anything larger (a list, an object) is named
// alone: the screen never shows JSON.
struct JsonField {
  const char* key;
  QString word;
  std::function<QString(const boost::json::value&)> words = {};
};
// The same member by member of three objects: a member is named by its word key in `fields`,
// and only those are compared; with `fields` empty every member is, named by its key.
ZELMO_KIT_EXPORT QList<HeldDifference> jsonDifferences(const boost::json::object& held,
                                                       const boost::json::object& entered,
                                                       const boost::json::object& known,
                                                       const QList<JsonField>& fields = {});

// The names a named thing must not take: the name entered and the names of the others of its
// kind, compared trimmed and without case (`sameName`).
class ZELMO_KIT_EXPORT NameCheck {
 public:
  // `entered` and `others` are asked when the entries are checked (after `validate`, which
  // may have read the others); `own` is the edited thing's stored name, never taken by itself
  // (none for a new one); a taken name is said as `taken`.
  NameCheck(std::function<QString()> entered, std::function<QStringList()> others, std::function<QString()> own = {},
            QString taken = QStringLiteral("same_name"));
  // Empty when the name may go, else the word that refuses it.
  QString refusal() const;
  // The name entered, and the edited thing's stored name (empty for a new one or none).
  QString entered() const { return m_entered ? m_entered() : QString(); }
  QString own() const { return m_own ? m_own() : QString(); }

 private:
  // Only an editor of something without a name has no names to compare.
  friend class UnnamedEditorPage;
  NameCheck() = default;
  std::function<QString()> m_entered;
  std::function<QStringList()> m_others;
  std::function<QString()> m_own;
  QString m_taken;
};

// The parts of one save or delete of an editor that differ from editor to editor; the rest is
// `EditorPage::editFlow`.
//
// The lambdas here may be coroutines (`[...]() -> QCoro::Task<...> { co_await ...; }`). Such a
// lambda keeps its captures in the lambda object, not in the coroutine's frame, so they are
// safe only while that object lives: `editFlow` holds its steps (and `send` a copy of the
// one it runs) until each coroutine it started has finished. Hence: capture by value only
// (never `[&]`, whose locals are gone at the first suspension); capture the page as a
// `QPointer` and test it after every `co_await` (or capture `this` only in a plain lambda
// that hands it to a member coroutine, whose frame keeps its own copy); hold a controller as
// a `shared_ptr`.
struct EditSteps {
  // Checks the entries before anything goes out: empty when they may go, else the word key
  // of what is wrong, said as an error (nothing is sent then). None: nothing to check.
  std::function<QCoro::Task<QString>()> validate = {};
  // Starts the request.
  std::function<QCoro::Task<Sent>()> send;
  // Reads again what the change touched (the list beside or behind the editor): once, after
  // a change that was made. An unknown change is read once the link answers again instead.
  std::function<void()> reread = {};
  // What the page does once the outcome was said; none: a change that was made closes the
  // editor (`leaveUnasked`), anything else leaves it open with its entries.
  std::function<void(const Sent&)> after = {};
  // Where the keyboard goes on afterwards (the changed row, the list, the first field);
  // none: the page itself while it stays open.
  std::function<QWidget*()> focus = {};
  // Where the keyboard goes once the refusal of the word given (by `validate` or the name
  // check) was read: the field in error (a number that does not read); none: `focus`.
  std::function<QWidget*(const QString& wrong)> inError = {};
  // Said when the change was made (nothing when empty), and when the controller refused it.
  QString done = QStringLiteral("succeed");
  QString refused = QStringLiteral("set_fail");
  // A change sent as several requests: the words of the steps that went out, named after
  // "save_unknown" ("save_unknown_sent") when the answer to one of them never came. None:
  // one request.
  std::function<QStringList()> wentOut = {};
  // A delete sends no name: the name check (`EditorPage::names`) is not asked.
  bool removes = false;
};

class ZELMO_KIT_EXPORT EditorPage : public ZelmoPage {
  Q_OBJECT
 public:
  explicit EditorPage(QWidget* parent = nullptr);
  ~EditorPage() override;

  // Every save and delete of the editor: the entries checked (`steps.validate`, then the
  // name against the others of its kind, `names`, unless it removes), the waiting screen
  // while `steps.send` goes out (an earlier unknown save settled first: `readyToSave`), its
  // outcome said with `tell` (a name the controller found taken as "same_name"), one reread
  // of what it touched when it was made, then the editor closes or stays (`steps.after`)
  // and the keyboard goes on (`steps.focus`). A second save or delete while one is out sends
  // nothing ("busy", not said). Gives the outcome.
  QCoro::Task<Sent> editFlow(EditSteps steps);

  // ---- saves whose answer never came ----
  // True when nothing is pending from an unanswered save and nothing found by its read waits
  // to be seen. Otherwise it gives false and sends nothing: it reads what the controller
  // holds first when that was not read yet, and says either that the controller still does
  // not answer ("save_unknown"), or where what it holds differs from the entries, which stay
  // ("reread_differs", the fields beside what was entered), or that it holds the entries
  // ("reread_done"). Pages whose checks before a save read controller data await it before
  // those checks.
  QCoro::Task<bool> readyToSave();
  // True from an unanswered save until the page has read what the controller holds.
  Observable<bool> saveUnsure{false};
  // Where the controller held other values than the entries at the last read after an
  // unanswered save, until the user has seen them (the next save sends nothing before).
  const QList<HeldDifference>& unseenDifferences() const { return m_unseen; }
  // True while `editFlow` is sending (a second save waits for it).
  bool isSending() const { return m_sending; }
  // Whether what the editor shows differs from what it opened with (or last saved or read):
  // the entries against a copy kept when they were read. Every way out of the editor asks
  // "discard_changes" on it, so an editor must say it; one that sends each change at once
  // (a list that moves or deletes) holds nothing and says false.
  bool hasUnsavedChanges() const override = 0;
  // The title, the thing edited (`editedItem`) and what was typed into the editor's text
  // fields since it opened or last saved, each field named beside its value (passwords
  // never; a field left as it was is not named).
  QString editDescription() const override;
  // What the edit is of, as the user knows it: by default its stored name, else the name
  // entered; an editor of something without a name gives what names it.
  virtual QString editedItem() const;

 protected:
  // Reads what the controller holds now of the edited thing, after a save whose answer never
  // came, and compares it with the entries: where they differ (`differences`,
  // `jsonDifferences`), none when the read failed. The entries stay as they are; the page
  // may take in which thing it edits (a new one that the save made) and the data it checks
  // the entries against (the others' names).
  virtual QCoro::Task<StoredRead> readStored() = 0;
  // The name checked against the others of its kind before a save.
  virtual NameCheck names() const = 0;

 private:
  // Sends what `make` starts once an earlier unknown save is settled; an unknown outcome
  // marks the page unsure.
  QCoro::Task<Sent> send(std::function<QCoro::Task<Sent>()> make);
  // Marks the page unsure after a save without answer: it reads what the controller holds
  // once the link answers again, and sends nothing before.
  void markUnsure();
  // Reads what the controller holds while the page is unsure: true when it was read.
  QCoro::Task<bool> settle();
  // Says what the read found where the editor is, once: the differences beside the
  // entries, or "reread_done" (when `quietWhenSame` is false).
  QCoro::Task<void> tellFound(bool quietWhenSame);

  QMetaObject::Connection m_rereadOnReturn;
  QList<HeldDifference> m_unseen;
  bool m_rereading = false;
  bool m_sending = false;
  bool m_telling = false;
};

// An editor of something without a name: it has no names to compare.
class ZELMO_KIT_EXPORT UnnamedEditorPage : public EditorPage {
  Q_OBJECT
 public:
  using EditorPage::EditorPage;

 protected:
  NameCheck names() const final { return NameCheck(); }
};

}  // namespace zelmo
