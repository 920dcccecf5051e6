#pragma once
// Columns side by side in a wide window, under a row of tabs in a narrow one, where the chosen
// tab's column alone shows. The columns are made once by the caller; a resize or a tap on a tab
// only shows and hides them, so what they hold (edits, focus, scroll) stays.
#include <QColor>
#include <QList>
#include <QStringList>
#include <QWidget>

#include "ZelmoLib/observable.h"
#include "app_export.h"

namespace zelmo {

class TabSelection;

class ZELMO_KIT_EXPORT TabColumns : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    // The window width from which the columns stand side by side.
    int wideFrom = 0;
    // The thin lines between the columns (shown side by side only).
    QColor dividerColor;
    // Between the row of tabs and the columns.
    int spacing = 0;
    // Tab goes through the tabs and then each shown column from top to bottom, whatever
    // order their controls were made in.
    bool tabInShownOrder = false;
  };

  // `keys`: the tab words, one a column; `index`: the chosen tab, or none for one of its own.
  TabColumns(const QStringList& keys, Observable<int>* index, const QList<QWidget*>& columns, Options options,
             QWidget* parent = nullptr);

  TabSelection* tabs() const { return m_tabs; }
  bool isSideBySide() const { return m_sideBySide; }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void arrange();
  void orderTabs();

  Observable<int> m_ownIndex{0};
  Observable<int>& m_index;
  Options m_options;
  TabSelection* m_tabs;
  QList<QWidget*> m_columns;
  QList<QWidget*> m_dividers;
  bool m_sideBySide = false;
};

}  // namespace zelmo
