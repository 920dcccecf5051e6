#pragma once
// The frame of the settings hubs: in a wide window (`ZelmoMetrics::isWide`) a 300-pixel side
// menu beside the top page of the side-menu page stack; in a narrow one the top page alone, or
// the side menu alone while the stack is empty. The frame is built once: a resize only
// shows, hides and sizes its parts, and the top page is placed once, when it comes on top.
#include <QHash>
#include <QList>
#include <QPointer>

class QLabel;

#include "ZelmoWidget/kit/page_controller.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

namespace zelmo {

// The page that draws a side menu: its entries in a centred column in a vertical scroll
// view, under its app bar.
class ZELMO_KIT_EXPORT ZelmoSideMenu : public ZelmoPage {
  Q_OBJECT
 public:
  ZelmoSideMenu(QList<QWidget*> menuItems, QWidget* appBar, QWidget* parent = nullptr);

  // Replaces the entries (the old ones go).
  void setMenuItems(QList<QWidget*> items);

  QList<QPointer<QWidget>> menuItems;

 protected:
  QWidget* build() override;

 private:
  QPointer<KeyedRegion> m_items;
  int m_generation = 0;
};

class ZELMO_KIT_EXPORT ZelmoPageWithSideMenu : public ZelmoPage {
  Q_OBJECT
 public:
  static constexpr int kMenuWidth = 300;

  explicit ZelmoPageWithSideMenu(QWidget* parent = nullptr);
  ~ZelmoPageWithSideMenu() override;

  // The side-menu page stack. The frames own it together: the frame on screen (the newest
  // one built or shown again) shows its top page. A frame that comes on screen over another
  // takes the stack from it, and that one keeps its pages aside until it shows again; a
  // frame that goes drops its pages (the way out that removed it asked).
  static PageController& pageStack();
  // The frame whose pages `page` is among (on the stack, or kept aside), or none: where a
  // page off the screen is held, for the questions of the ways out.
  static ZelmoPageWithSideMenu* holderOf(const QWidget* page);

  // Follows the window: `ZelmoMetrics::isWide` of its width.
  bool isWide = false;
  // No app bar at all, in either layout (read when the frame is built).
  bool hideAppBar = false;

  // The page shown in the right pane (or alone), if any.
  QWidget* shownPage() const { return m_shown.data(); }
  // How many times `contentPages` was asked for entries.
  int menuBuilds() const { return m_menuBuilds; }
  // Whether the menu's bar shows the count of active alerts while `mark`, another count
  // in the shown page, stands beside it: one count per screen.
  bool coversAlertCount(const QWidget* mark) const;

 protected:
  // The menu entries of the side menu, made anew at each call: when the frame is built,
  // and again when the window crosses the wide/narrow line while the menu shows.
  virtual QList<QWidget*> contentPages() = 0;
  // The side menu's width in the wide layout, read after `contentPages`: a hub whose
  // entries need more room than `kMenuWidth` answers more.
  virtual int wideMenuWidth() const { return kMenuWidth; }
  QWidget* build() override;
  void showEvent(QShowEvent* e) override;
  // A page that leaves the stack while it holds the keyboard gives it back to the menu.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // `opener` (the menu's control that had the keyboard when the page first showed: the entry
  // that opened it), else the one it was on last, else its first; none while the menu does
  // not show.
  QWidget* menuFocus(QWidget* opener) const;
  void showTop(QWidget* top);
  void arrange();
  // Takes the stack: the frame that had it keeps its pages aside, this one's come back.
  void takeStack();

  QPointer<QWidget> m_shown;
  QPointer<ZelmoSideMenu> m_menu;
  QPointer<QWidget> m_divider;
  QPointer<QWidget> m_pane;
  QPointer<QLabel> m_hint;
  // This frame's pages while another frame shows the stack.
  std::vector<PageHandle> m_aside;
  bool m_menuWide = false;
  bool m_built = false;
  // The keyboard goes to the menu once it shows again, at the opener of that page.
  bool m_keyboardToMenu = false;
  QPointer<QWidget> m_keyboardOpener;
  // The menu's control that had the keyboard when each page first showed.
  QHash<const QWidget*, QPointer<QWidget>> m_openers;
  int m_menuBuilds = 0;
};

}  // namespace zelmo
