#pragma once
// The controls the shell pages make, each kind made in one place: the text field, the tab
// row, the menu row, the label-and-value row, the list button, the two-way choice, the app
// bar's text action and the outcome line.
#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "ZelmoLib/observable.h"
#include "app_export.h"

class QLabel;
class QLineEdit;
class QScrollArea;

namespace zelmo::shell {

// A text field bound to `holder` (it writes every edit and follows other writes), showing
// the word of `hintKey` while empty; with `password` the text is masked and an eye button
// shows it. `width` < 0 takes the width it gets.
struct TextFieldOptions {
  QString hintKey;
  bool password = false;
  int width = -1;
  int length = 30;
  std::function<void()> onSubmit = {};
};
ZELMO_KIT_EXPORT QWidget* textField(Observable<QString>& holder, TextFieldOptions options);
// The line editor inside a field made by `textField`.
ZELMO_KIT_EXPORT QLineEdit* editorOf(QWidget* field);

// A row of tabs, one per word key, over the index holder.
ZELMO_KIT_EXPORT QWidget* tabRow(const QStringList& keys, Observable<int>& index);

// A menu row: an icon (20 pixels, active colour), the word of the key and, with `chevron`,
// the chevron at the right end. A tap runs `onTap`.
ZELMO_KIT_EXPORT QAbstractButton* menuRow(const QString& key, const QString& icon, bool chevron,
                                          std::function<void()> onTap);

// One line: the word of `labelKey` at the left, `value` (shown unchanged) at the right.
ZELMO_KIT_EXPORT QWidget* labelValueRow(const QString& labelKey, const QString& value);

// A full-width flat button with the word of its key.
ZELMO_KIT_EXPORT QAbstractButton* listButton(const QString& key, std::function<void()> onTap);

// A choice between the words of `keys`, writing the chosen key into `holder`.
ZELMO_KIT_EXPORT QWidget* choice(const QStringList& keys, Observable<QString>& holder);

// The app bar's text action: the word of `key` in the active colour.
ZELMO_KIT_EXPORT QAbstractButton* textAction(const QString& key, std::function<void()> onTap);

// A line showing the word of `holder`'s key in `color`, hidden while `shown` is false (or,
// without `shown`, while the key is empty).
ZELMO_KIT_EXPORT QLabel* wordLine(Observable<QString>& holder, Observable<bool>* shown, QColor color, int pixelSize,
                                  int weight, QObject* context);

// A frameless vertical scroll view over `inner`, on the page's own background.
ZELMO_KIT_EXPORT QScrollArea* verticalScroll(QWidget* inner, const QString& name);

// Keeps `widget` at `percent` of the window width of `page`'s navigator (of its window
// without one).
ZELMO_KIT_EXPORT void followWindowWidth(QWidget* page, QWidget* widget, int percent);

// Holds `flag` true while it lives; a page coroutine's guard against a second run. The flag
// is left alone when its owner went meanwhile.
class BusyGuard {
 public:
  BusyGuard(QObject* owner, bool& flag) : m_owner(owner), m_flag(&flag) { flag = true; }
  ~BusyGuard() {
    if (m_owner) *m_flag = false;
  }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

 private:
  QPointer<QObject> m_owner;
  bool* m_flag;
};

}  // namespace zelmo::shell
