#pragma once
#include <functional>
// The bottom navigation bar of the main page: one item per main tab (icon 30 pixels wide
// over its label), the current one in the active colour. A tap ends the multi-site error
// report's walk through the sites, sets the home view back to "favorite", clears the side-
// menu page stack and changes the tab; a change to the home tab first reads the account's
// favourites again, so the home page is made with the new ones.
#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/observable.h"
#include "ZelmoLib/latest_task.h"
#include "app_export.h"

namespace zelmo {

class ZelmoController;

struct ErrorReportMsmPageProvs;

// One item of the bar; the site item has no icons and no page.
struct NavItem {
  QString key;
  QString label;
  QString icon;
  QString activeIcon;
  bool site = false;
};

class ZELMO_KIT_EXPORT NavItemButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit NavItemButton(NavItem item, QWidget* parent = nullptr);
  const NavItem& item() const { return m_item; }
  void setCurrent(bool current);
  bool isCurrent() const { return m_current; }
  // A count drawn over the icon (none at 0), and told to screen readers.
  void setBadge(int count);
  int badge() const { return m_badge; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void nextCheckState() override {}

 private:
  NavItem m_item;
  bool m_current = false;
  int m_badge = 0;
};

class ZELMO_KIT_EXPORT ZelmoNavigationBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 64;

  // `controller`: the connection whose site mode a tap ends and whose favourites the home
  // tab reads again, while it lives.
  ZelmoNavigationBar(std::weak_ptr<ZelmoController> controller, Observable<int>& tabIndex, QList<NavItem> items,
                     Observable<QString>& homeView, ErrorReportMsmPageProvs* provs, QWidget* parent = nullptr);

  // The items as bar buttons.
  static std::vector<NavItemButton*> createMenuItems(const QList<NavItem>& items);

  const std::vector<NavItemButton*>& buttons() const { return m_buttons; }
  // Index of the site item; -1 when there is none.
  int siteIndex() const { return m_siteIndex; }
  // The item index shown as current.
  int currentIndex() const { return m_current; }
  // The item of `key` carries the count of active alerts, live.
  void showAlertCount(const QString& key, Observable<int>& count);
  // What the site item does (leave the site for the manager's overview), once every editor
  // open may be left.
  void setLeaveSite(std::function<void()> leave) { m_leaveSite = std::move(leave); }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QCoro::Task<void> tap(int index);

  Observable<int>& m_tabIndex;
  Observable<QString>& m_homeView;
  ErrorReportMsmPageProvs* m_provs;
  std::weak_ptr<ZelmoController> m_controller;
  std::vector<NavItemButton*> m_buttons;
  int m_siteIndex = -1;
  int m_current = -1;
  LatestTask m_taps;
  std::function<void()> m_leaveSite;
};

}  // namespace zelmo
