#pragma once
// The home page's strip of active alerts: one row per point (or site) whose error or alert
// flag is set, with its name, what is flagged and since when; a row opens the point's
// sheet, or enters the site. Hidden while nothing is flagged.
#include <QAbstractButton>
#include <QPointer>
#include <functional>

#include "ZelmoLib/status/active_alerts.h"
#include "app_export.h"

class QLabel;

namespace zelmo {

class KeyedRegion;

// One row: a warning mark, the name, what is flagged and since when.
class ZELMO_KIT_EXPORT ActiveAlertRow : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ActiveAlertRow(QWidget* parent = nullptr);
  void setAlert(const ActiveAlert& alert);
  const ActiveAlert& alert() const { return m_alert; }
  // "E7 – outdoor unit fault, A01 – leak detected" (codes as sent, alert keys as words, each
  // with its meaning where it has one); "Error" and "Alert" for a site.
  static QString flagsText(const ActiveAlert& alert);
  // "since 09:16", "since before 09:16"; the date too when it is not today's.
  static QString sinceText(const ActiveAlert& alert);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  ActiveAlert m_alert;
};

// The count of active alerts on the title bar of a full-screen page, where neither the strip
// nor the navigation bar shows: it follows the alerts of the main page under the route
// (the topmost one), hides at none, inside the main page itself and in the pane of a
// side-menu frame whose menu shows the count already. Pressed, it lists the active alerts
// in a sheet; each opens as its row on the home page does.
class ZELMO_KIT_EXPORT AlertCountMark : public QAbstractButton {
  Q_OBJECT
 public:
  explicit AlertCountMark(QWidget* parent = nullptr);
  int count() const { return m_count; }
  QSize sizeHint() const override;
  // Shows or hides the count again (its frame's layout changed).
  void refresh();
  // The list of active alerts; gives the sheet's strip (for tests).
  class ActiveAlertsStrip* showList();

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void follow();
  void showCount(int count);
  bool shownBeside() const;

  QPointer<ActiveAlerts> m_alerts;
  int m_count = 0;
};

class ZELMO_KIT_EXPORT ActiveAlertsStrip : public QWidget {
  Q_OBJECT
 public:
  explicit ActiveAlertsStrip(ActiveAlerts& alerts, QWidget* parent = nullptr);

  // The rows in the order shown.
  QList<ActiveAlertRow*> rows() const;
  const ActiveAlerts* alerts() const { return m_alerts.data(); }
  // Opens an entry as its row does, over the page that shows `context`.
  static void open(QWidget* context, const ActiveAlert& alert);
  // Replaces what a row does when pressed (the list behind the count mark).
  void setOnOpen(std::function<void(const ActiveAlert&)> onOpen) { m_onOpen = std::move(onOpen); }

  // What a point's row opens (the page layer's alert sheet); without one, the point's sheet.
  using Opener = std::function<void(QWidget* context, const ActiveAlert& alert)>;
  static void setPointOpener(Opener opener);
  // What a site's row does (the page layer enters the site); without one, nothing.
  static void setSiteOpener(Opener opener);

 private:
  QPointer<ActiveAlerts> m_alerts;
  std::function<void(const ActiveAlert&)> m_onOpen;
  QLabel* m_heading = nullptr;
  KeyedRegion* m_rows = nullptr;
};

}  // namespace zelmo
