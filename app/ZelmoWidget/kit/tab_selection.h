#pragma once
// A row of tabs over a holder of the chosen index. The row starts at the holder's index
// (an index out of range shows the nearest tab, and the holder is left as it is); from
// then on it follows the user's taps, each of which writes the tapped index. With five or
// more tabs the row scrolls sideways; with fewer the tabs share the width.
#include <QMargins>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "ZelmoLib/observable.h"
#include "app_export.h"

class QAbstractButton;
class QScrollArea;

namespace zelmo {

class ZELMO_KIT_EXPORT TabSelection : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kScrollFrom = 5;

  TabSelection(const QStringList& keys, Observable<int>& index, QMargins margin = {}, QWidget* parent = nullptr);

  // The tab shown as chosen; -1 without tabs.
  int shownIndex() const { return m_shown; }
  bool isScrollable() const { return m_scroll != nullptr; }
  const std::vector<QAbstractButton*>& tabs() const { return m_tabs; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void choose(int index, bool write);

  Observable<int>& m_index;
  std::vector<QAbstractButton*> m_tabs;
  QScrollArea* m_scroll = nullptr;
  int m_shown = -1;
};

}  // namespace zelmo
