#pragma once
// The report tab: a side menu of the report and analysis pages that the addressed
// controller's features allow, grouped in panels; each entry empties the side-menu page
// stack, loads what its page is made with and pushes that page. The last tap wins: a
// sequence still running when another entry is tapped pushes nothing.
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/latest_task.h"
#include "ZelmoWidget/kit/zelmo_page_with_side_menu.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT ReportPage : public ZelmoPageWithSideMenu {
  Q_OBJECT
 public:
  explicit ReportPage(QWidget* parent = nullptr);

  // The entries' word keys by group, from the features of the controller addressed now.
  static QList<QStringList> composition();

  // The opening sequence of an entry (its word key).
  QCoro::Task<void> open(QString entry);
  // The feature words of the menu on show, in composition order.
  const QList<QStringList>& shownComposition() const { return m_shown; }

 protected:
  QList<QWidget*> contentPages() override;
  int wideMenuWidth() const override { return m_menuWidth; }
  void showEvent(QShowEvent* e) override;

 private:
  // Composes the menu again when the features changed (a site entered or left).
  void recompose();

  QList<QStringList> m_shown;
  int m_menuWidth = kMenuWidth;
  LatestTask m_opens;  // the newest tap wins
};

}  // namespace zelmo
