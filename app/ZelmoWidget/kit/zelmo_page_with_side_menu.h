#pragma once
// The frame of the settings hubs: in a window wider than 800 pixels a 300-pixel side menu
// beside the top page of the side-menu page stack; at 800 or less the top page alone, or
// the side menu alone while the stack is empty.
#include <QList>

#include "ZelmoLib/page_controller.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

namespace zelmo {

// The page that draws a side menu: its entries in a centred column in a vertical scroll
// view, under its app bar.
class ZELMO_EXPORT ZelmoSideMenu : public ZelmoPage {
  Q_OBJECT
 public:
  ZelmoSideMenu(QList<QWidget*> menuItems, QWidget* appBar, QWidget* parent = nullptr);

  QList<QPointer<QWidget>> menuItems;

 protected:
  QWidget* build() override;
  void reclaim(QWidget* oldContent) override;
};

class ZELMO_EXPORT ZelmoPageWithSideMenu : public ZelmoPage {
  Q_OBJECT
 public:
  static constexpr int kMenuWidth = 300;

  explicit ZelmoPageWithSideMenu(QWidget* parent = nullptr);
  ~ZelmoPageWithSideMenu() override;

  // Recomputed at every build: window width greater than 800.
  bool isWide = false;
  // No app bar at all, in either layout.
  bool hideAppBar = false;

  // The page shown in the right pane (or alone), if any.
  QWidget* shownPage() const { return m_shown.get(); }

 protected:
  // The menu entries of the side menu, made anew at each call.
  virtual QList<QWidget*> contentPages() = 0;
  QWidget* build() override;

 private:
  QWidget* place(QWidget* page);
  // Holds the shown page until the next build, so that a page popped from its own
  // back button is not deleted while that button's handler runs.
  PageHandle m_shown;
};

}  // namespace zelmo
