#pragma once
// The home page's strip of active alerts: one row per point (or site) whose error or alert
// flag is set, with its name, what is flagged and since when; a row opens the point's
// sheet (or what the page makes of a site). Hidden while nothing is flagged.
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
  // "E01, Water leak" (codes as sent, alert keys as words); "Error" and "Alert" for a site.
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
// (the topmost one), hides at none and inside the main page itself.
class ZELMO_KIT_EXPORT AlertCountMark : public QAbstractButton {
  Q_OBJECT
 public:
  explicit AlertCountMark(QWidget* parent = nullptr);
  int count() const { return m_count; }
  QSize sizeHint() const override;

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void follow();
  void showCount(int count);

  QPointer<ActiveAlerts> m_alerts;
  int m_count = 0;
};

class ZELMO_KIT_EXPORT ActiveAlertsStrip : public QWidget {
  Q_OBJECT
 public:
  // `open` runs for a site's row; a point's row opens the point's sheet.
  ActiveAlertsStrip(ActiveAlerts& alerts, std::function<void(const ActiveAlert&)> openSite, QWidget* parent = nullptr);

  // The rows in the order shown.
  QList<ActiveAlertRow*> rows() const;

  // What a point's row opens (the page layer's alert sheet); without one, the point's sheet.
  using PointOpener = std::function<void(QWidget* context, const ActiveAlert& alert)>;
  static void setPointOpener(PointOpener opener);

 private:
  void open(const ActiveAlert& alert);

  QPointer<ActiveAlerts> m_alerts;
  std::function<void(const ActiveAlert&)> m_openSite;
  QLabel* m_heading = nullptr;
  KeyedRegion* m_rows = nullptr;
};

}  // namespace zelmo
