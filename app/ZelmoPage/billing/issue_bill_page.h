#pragma once
// Issuing tenant bills: a period of at most 32 days, one tenant or all, "show" to load and
// preview the bill, and the save action writing one CSV file per tenant of the shown bill.
#include <QDate>
#include <QPointer>
#include <boost/json.hpp>
#include <memory>

#include "ZelmoLib/billing/bill_table.h"
#include "ZelmoLib/observable.h"
#include "ZelmoPage/billing/bill_info_page.h"
#include "ZelmoWidget/kit/zelmo_page.h"

class QBoxLayout;
class QLabel;
class QVBoxLayout;

namespace zelmo {

class ZELMO_EXPORT IssueBillPage : public ZelmoPage {
  Q_OBJECT
 public:
  // The key of the all-tenants entry; tenant entries are keyed "tenant:" + name, so no
  // tenant name meets it.
  static const QString kAllKey;
  static QString tenantKey(const QString& name) { return QStringLiteral("tenant:") + name; }

  // `tenantMap`: tenant name -> [point ids], as the controller's tenant list gives it.
  // `today` sets the default period (the previous calendar month) and the last day a period
  // can end on.
  explicit IssueBillPage(boost::json::object tenantMap, QDate today = QDate::currentDate(), QWidget* parent = nullptr);

  Observable<QDate> startDate;
  Observable<QDate> endDate;
  Observable<QString> selectedKey;

  // The tenant menu: key -> label, in menu order.
  const std::vector<std::pair<QString, QString>>& menu() const { return m_menu; }
  // The bill table of the last bill whose replies arrived (empty before).
  std::shared_ptr<const billing::BillTable> table() const { return m_table; }
  BillInfoPage* content() const { return m_content; }
  bool busy() const { return m_busy; }
  // The note that a new start date moved the end date, while the end is still that date;
  // empty otherwise.
  QString endNote() const;

  QCoro::Task<void> show();
  // The save action: one file per tenant of the shown bill, one after the other, one dialog.
  QCoro::Task<void> createCsvV1();

 protected:
  QWidget* build() override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void setContent(BillInfoPage* page);

  boost::json::object m_tenantMap;
  QDate m_today;
  std::vector<std::pair<QString, QString>> m_menu;
  std::shared_ptr<const billing::BillTable> m_table = std::make_shared<const billing::BillTable>();
  QPointer<BillInfoPage> m_content;
  QPointer<QVBoxLayout> m_contentArea;
  QPointer<QBoxLayout> m_controls;
  bool m_busy = false;
  // The end date a new start date moved the end to; invalid when none did.
  QDate m_endMovedTo;
  QPointer<QLabel> m_endNote;
};

}  // namespace zelmo
