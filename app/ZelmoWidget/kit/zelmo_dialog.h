#pragma once
// The modal dialogs: a notice, a failure, a yes/no question, the delete question and the
// notice of files saved. Each answers true or false from its buttons, or none when dismissed; without a context
// nothing is shown and the answer is none at once. A dialog opens at once, as its own layer
// on the navigator that the context is on, so it outlives the page that asked for it; a
// context on no navigator shows nothing, which is a fault that the warning names.
#include <QString>
#include <QStringList>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app_export.h"

class QWidget;

namespace zelmo {

struct ZELMO_KIT_EXPORT ZelmoDialog {
  // The word of `key`; "ok" answers true.
  static QCoro::Task<std::optional<bool>> message(QWidget* context, QString key);
  // The same notice, not awaited: for the result of a save or delete whose page closes in
  // the same turn. Ask it on the page itself, before the page closes.
  static void tell(QWidget* context, QString key);
  // A notice that corrects an earlier one: the notices open in `context`'s window that say
  // `was` close, and `key` is told in their place, so that the last word shown is the true
  // one. Where none said `was`, `key` is told only when `always`.
  static void retell(QWidget* context, const QString& was, QString key, bool always = true);
  // Closes the notices open in `context`'s window that say `was` (alone or as their first
  // paragraph), now untrue; true when one was open.
  static bool withdraw(QWidget* context, const QString& was);
  // The word of "error", ": " and the word of `key`, in the alert colour; "ok" answers true.
  static QCoro::Task<std::optional<bool>> error(QWidget* context, QString key);
  // The same failure with a text already made of words (a number field's refusal, which names
  // what was typed); `key` names the dialog in a warning when it cannot be shown.
  static QCoro::Task<std::optional<bool>> errorText(QWidget* context, QString key, QString text);
  // The word of `key`, naming `item` in place of its "%1"; "cancel" answers false, "ok" true.
  // Enter answers "ok", but answers "cancel" when yes could not be taken back
  // (`cancelsOnEnter(key)`).
  static QCoro::Task<std::optional<bool>> confirm(QWidget* context, QString key, QString item = QString());
  // The word of `key` ("conf_del_scene": "Delete scene “%1”?") naming `item`; "cancel"
  // answers false, "delete" true. An item without a name is asked as "conf_del".
  static QCoro::Task<std::optional<bool>> confirmDelete(QWidget* context, QString key = QStringLiteral("conf_del"),
                                                        QString item = QString());
  // The text of such a question.
  static QString questionText(const QString& key, const QString& item);

  // The end of a save: the names of the files written (`paths`, in one folder) and that
  // folder, with a button that opens the folder in the desktop's file manager; `extra`, when
  // not empty, is one more line below them. "ok" and "open_folder" answer true.
  static QCoro::Task<std::optional<bool>> saved(QWidget* context, QStringList paths, QString extra = QString());

  // Whether a yes/no question of word key `key` deletes something when answered yes: its
  // safe answer, "cancel", is its default, whichever function asks it.
  static bool deletes(const QString& key);
  // Whether it throws edits away when answered yes ("discard_changes"): its yes says "discard".
  static bool discards(const QString& key);
  // Whether Enter answers a yes/no question of word key `key` with "cancel": the questions
  // that delete or discard, and those whose yes sends the user's credentials somewhere new.
  static bool cancelsOnEnter(const QString& key);

  // The panel of a dialog, as the four operations show it (for previews).
  enum class Kind { Message, Error, Confirm, Delete };
  // `item`: the name in a question's "%1"; for an error, the text in place of the word of `key`.
  static QWidget* makePanel(Kind kind, const QString& key, const QString& item = QString());
  static QWidget* makeSavedPanel(const QStringList& paths, const QString& extra = QString());
  // The text of that notice.
  static QString savedText(const QStringList& paths, const QString& extra = QString());
};

}  // namespace zelmo
