#pragma once
// The chooser of one key out of an ordered menu: the chosen entry (or the hint) as a row
// with a down chevron on a raised panel; a tap opens the menu over it, at the chosen entry.
// A choice is shown in place and written into the holder; closing the menu changes nothing.
#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <boost/json.hpp>
#include <optional>
#include <vector>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/popup_layer.h"
#include "app_export.h"

class QAbstractButton;

namespace zelmo {

class Route;

// One menu entry. The key "sep" makes a divider, "title" a heading that shows its label
// unchanged and cannot be chosen; any other key is an entry to choose.
struct PopupMenuEntry {
  QString key;
  QString label = QString();
  QString icon = QString();  // asset drawn before the label; none when empty
  QColor iconColor = QColor();
};

struct ZelmoPopupMenuOptions {
  QString hintText = QString();  // shown while no entry is chosen
  bool isKeyword = true;         // labels and hint are word keys
  QMargins margin = QMargins();
  std::optional<int> width = std::nullopt;  // of the closed control and of the menu
};

class ZELMO_KIT_EXPORT ZelmoPopupMenu : public Frame {
  Q_OBJECT
 public:
  using Options = ZelmoPopupMenuOptions;
  using Entry = PopupMenuEntry;

  ZelmoPopupMenu(Observable<QString>& holder, const QString& initialKey, std::vector<Entry> entries,
                 Options options = {}, QWidget* parent = nullptr);
  // Entries read from `source` when they are drawn (a menu of every point of a site): the
  // menu keeps none of them.
  ZelmoPopupMenu(Observable<QString>& holder, const QString& initialKey, MenuRowSource source, Options options = {},
                 QWidget* parent = nullptr);
  // The entries of a choice map, key -> {"label": text, "icon": asset path}, in map order;
  // a member of the wrong type is left empty.
  static std::vector<Entry> entriesOf(const boost::json::object& data);

  const QString& chosenKey() const { return m_chosen; }
  // What the closed control shows now, and whether it is the hint.
  QString shownText() const;
  bool showsHint() const;
  QAbstractButton* button() const { return m_button; }
  // Opens the menu; none when there is nothing to choose or no root view.
  Route* openMenu();
  // Shows `key` as the chosen entry without writing the holder: for a holder that was
  // changed elsewhere.
  void choose(const QString& key);

 private:
  QString textOf(const QString& label) const;
  std::optional<Entry> chosenEntry() const;
  AnchoredMenuOptions menuOptions() const;
  // Writes the entry chosen in the open menu `route` (none: nothing opened).
  Route* awaitChoice(Route* route);

  // Written no more once its owner has gone.
  QPointer<Observable<QString>> m_holder;
  std::vector<Entry> m_entries;
  std::optional<MenuRowSource> m_source;
  Options m_options;
  QString m_chosen;
  QAbstractButton* m_button;
};

}  // namespace zelmo
