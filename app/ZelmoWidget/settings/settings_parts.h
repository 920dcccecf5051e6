#pragma once
// Pieces shared by the administrator's settings pages: icon lookup with the question-mark
// fallback, the large icon with its pencil, the icon chooser of the icon sheets, the
// app-bar "save" action, the side-menu load states and the time stamp the lists refresh on.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "app_export.h"

class QGridLayout;

namespace zelmo {

class KeyedRegion;
class StdIconButton;

namespace settings {

inline const QString kQuestionIcon = QStringLiteral("assets/icons/question.svg");

// The asset of a stored icon name, the question mark when the table lacks it.
ZELMO_KIT_EXPORT QString assetOf(const IconMap& map, const QString& key);

// The current time in milliseconds, written into refresh holders.
ZELMO_KIT_EXPORT qint64 nowMs();

// The app bar's text action in the active colour ("save").
ZELMO_KIT_EXPORT QWidget* textAction(const QString& key, std::function<void()> onTap);

// A 90-pixel tile showing the held icon, with a circular 40-pixel pencil at its lower
// right; a tap on either runs `onTap`.
class ZELMO_KIT_EXPORT LargeIconTile : public QWidget {
  Q_OBJECT
 public:
  LargeIconTile(Observable<QString>& icon, const IconMap& map, int iconSize, std::function<void()> onTap,
                QWidget* parent = nullptr);
  IconView* iconView() const { return m_view; }
  StdIconButton* pencil() const { return m_pencil; }
  QSize sizeHint() const override { return {110, 100}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  IconView* m_view;
  StdIconButton* m_pencil;
  std::function<void()> m_onTap;
};

// Every icon of a table as a 75-pixel button in a wrapping grid; the held one in the
// active colour, the others black. A tap writes the icon's key into the holder. The holder
// belongs to the editor that opened the sheet and may go while the sheet is open: a tap
// then writes nothing and closes the sheet.
class ZELMO_KIT_EXPORT IconChooser : public QWidget {
  Q_OBJECT
 public:
  IconChooser(Observable<QString>& icon, const IconMap& map, QWidget* parent = nullptr);
  // The button of an icon key (for tests and screen readers).
  StdIconButton* buttonFor(const QString& key) const;
  QString markedKey() const { return m_marked; }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void place();
  void mark(const QString& key);
  StdIconButton* makeButton(int index, bool marked);

  QPointer<Observable<QString>> m_icon;
  std::vector<std::pair<QString, QString>> m_entries;
  std::vector<StdIconButton*> m_buttons;
  QGridLayout* m_grid;
  QString m_marked;
  int m_columns = 0;
};

// Opens the icon sheet (height factor 0.5, middle title "sel_icon") over `context`.
ZELMO_KIT_EXPORT void openIconSheet(QWidget* context, Observable<QString>& icon, const IconMap& map);

// What a list page's side menu shows while its list loads.
enum class LoadState { Loading, Failed, Done };

// The side-menu content of a loading list: a spinner while it loads, the read-failed
// screen (whose button runs `retry`) when the load failed, else what `rows` builds.
// Follows `state`.
ZELMO_KIT_EXPORT KeyedRegion* loadRegion(Observable<LoadState>& state, std::function<void(KeyedRegion&)> rows,
                                         bool spinnerAtTop, std::function<void()> retry);

}  // namespace settings
}  // namespace zelmo
