#pragma once
// Driving pages as a user does: clicking, typing into named fields, reading and answering the
// dialog on top, and letting the event loop run what the last step queued.
#include <QPoint>
#include <QString>
#include <QtCore/qnamespace.h>
#include <functional>

class QAbstractButton;
class QWidget;

namespace zelmo {
class KitListView;
}

namespace zelmo::test {

// Runs what the last changes queued: rebuilds, route results, deferred deletes.
void settle();

// The test is over: the side-menu pages go, unasked, whatever they hold.
void dropStackedPages();

// Clicks `w` at `at` (its centre by default) and settles.
void click(QWidget* w, QPoint at = QPoint());

// Presses `key` on the widget that has the keyboard focus (on `root` when none has), and
// settles.
void press(QWidget* root, int key, Qt::KeyboardModifiers mods = {});

// Tabs through `root` until `match` holds for the focused widget; false after `tries` presses
// (more than a full round of any page).
bool tabTo(QWidget* root, const std::function<bool(QWidget*)>& match, int tries = 150);

// Clicks `w` at its centre and returns at once: what the click sends has not been answered
// and nothing it queued has run yet.
void clickWithoutSettling(QWidget* w);

// Taps row `row` of a list as a finger does: scrolled into the list's view first, then clicked
// at its centre; settles.
void tapRow(KitListView* view, int row);
// The same on a list control that shows its rows in a KitListView (`view()`).
template <class List>
void tapRow(List* list, int row) {
  tapRow(list->view(), row);
}

// The row of `key` in the shown entry list (`EntryList`) named `list` under `in`; -1 when no
// such list shows or it lists no such key.
int entryRow(QWidget* in, const QString& list, const QString& key);

// Taps the row of `key` in that list as a finger does (`tapRow`); false when it is not listed.
bool tapEntry(QWidget* in, const QString& list, const QString& key);
// Waits for that row to be listed, then taps it once; false when it never was.
bool tapWhenListed(QWidget* in, const QString& list, const QString& key);

// What the row of `key` in that list shows as its label; empty when it is not listed.
QString entryLabel(QWidget* in, const QString& list, const QString& key);

// The visible, enabled button named `name` under `in` (the last one made, if several); null
// when there is none. `click(namedButton(in, name))` clicks it and settles.
QAbstractButton* namedButton(QWidget* in, const QString& name);

// Clicks the button `namedButton` finds; false when there is none.
bool clickNamed(QWidget* in, const QString& name);

// Waits for the button named `name` under `in` to show (a list's rows and buttons are built
// on a later turn than the read they show), then clicks it once; false when it never showed.
bool clickWhenShown(QWidget* in, const QString& name);

// Replaces the text of the text field named `name` under `in` (a visible one first) as typing
// does, and settles.
void typeInto(QWidget* in, const QString& name, const QString& text);

// The dialog panel on top, none when no dialog shows.
QWidget* shownDialog(QWidget* root);

// The text of the dialog on top, empty when none shows.
QString dialogText(QWidget* root);

// Whether the dialog on top shows the word of `key`; a word that names an item ("%1") matches
// whatever item it names.
bool dialogShows(QWidget* root, const QString& key);

// How many shown dialogs hold the word of `key` now (a dialog said twice shows twice).
int dialogsShowing(QWidget* root, const QString& key);

// Answers the dialog on top with its button `key` ("ok", "cancel", "delete"); without a key,
// with its yes: "ok", or "delete" or "discard" in a question that asks for one. Settles.
bool answerDialog(QWidget* root, const QString& key = QString());

}  // namespace zelmo::test
