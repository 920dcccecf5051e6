#pragma once
// The plain chooser of one key: a grey box showing the chosen entry's label. In its menu
// form a tap opens a menu of the labels' words at the chosen entry; in its drum form a tap
// opens a bottom sheet with a scroll wheel that writes the key under its centre line into
// `selectedKey` on a tap and closes.
#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <boost/json.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ZelmoLib/observable.h"
#include "app_export.h"

namespace zelmo {

class Route;

struct PopupSelectorOptions {
  bool drum = false;
  std::function<void(const QString&)> onSelected = {};  // after a choice in the menu
  // Receives the chosen key and is followed; required with `drum` (a holder of the
  // selector's own stands in when none is given, or once the given one has gone).
  Observable<QString>* selectedKey = nullptr;
  // A fixed width, widened to the longest choice; none: as wide as the choice shown.
  std::optional<int> width = std::nullopt;
};

class ZELMO_KIT_EXPORT PopupSelector : public QAbstractButton {
  Q_OBJECT
 public:
  using Options = PopupSelectorOptions;
  // Key -> word key of its label, in order.
  using Entries = std::vector<std::pair<QString, QString>>;

  PopupSelector(const QString& initialKey, Entries entries, Options options = {}, QWidget* parent = nullptr);
  // The entries of a choice map, key -> {"label": word key}, in map order; a missing or
  // mistyped label is empty.
  static Entries entriesOf(const boost::json::object& data);

  const QString& menuKey() const { return m_menuKey; }
  const QString& drumKey() const { return m_drumKey; }
  // The text in the box now.
  QString shownText() const;
  // Opens the menu or the sheet; none when there is nothing to choose or no root view.
  Route* openChooser();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }
  void keyPressEvent(QKeyEvent*) override;

 private:
  const QString* labelOf(const QString& key) const;
  int boxWidth() const;
  void refreshText();
  // The holder the drum writes: the given one, or the selector's own once it has gone.
  Observable<QString>* drumHolder();
  void follow(Observable<QString>* holder);

  Entries m_entries;
  Options m_options;
  std::unique_ptr<Observable<QString>> m_own;
  QPointer<Observable<QString>> m_selected;
  QString m_menuKey;
  QString m_drumKey;
};

}  // namespace zelmo
