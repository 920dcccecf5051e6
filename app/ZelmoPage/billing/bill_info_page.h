#pragma once
// The bill of one "show": asks the controller for the bill data of each tenant, one request
// after the other, builds the bill table and shows it as the tenant-bill PDF preview. The
// tenants whose request failed are named above the preview.
#include <QDate>
#include <QStringList>
#include <boost/json.hpp>
#include <functional>
#include <memory>

#include "ZelmoLib/billing/bill_table.h"
#include "ZelmoLib/observable.h"
#include "ZelmoPage/billing/pdf_preview_page.h"
#include "ZelmoWidget/kit/zelmo_page.h"

namespace zelmo {

class ZELMO_EXPORT BillInfoPage : public ZelmoPage {
  Q_OBJECT
 public:
  using Loaded = std::function<void(BillInfoPage*, std::shared_ptr<const billing::BillTable>)>;

  // `onLoaded` receives the table once every reply is in (not after a load error, and never
  // once the page has gone). `toDate`: the period has not ended (its last day is today).
  BillInfoPage(QStringList tenants, QDate start, QDate end, bool toDate, boost::json::object tenantMap,
               boost::json::object tariff, Loaded onLoaded, QWidget* parent = nullptr);

  enum class State { Loading, Failed, Loaded };
  Observable<State> state{State::Loading};

  std::shared_ptr<const billing::BillTable> table() const { return m_table; }
  PdfPreviewPage* preview() const { return m_preview; }

 protected:
  QWidget* build() override;

 private:
  QCoro::Task<void> load();

  QStringList m_tenants;
  QDate m_start;
  QDate m_end;
  bool m_toDate = false;
  boost::json::object m_tenantMap;
  boost::json::object m_tariff;
  // The words of a load that failed: why nothing went out, or that no answer came.
  QString m_failedWord;
  Loaded m_onLoaded;
  std::shared_ptr<const billing::BillTable> m_table;
  QPointer<PdfPreviewPage> m_preview;
};

}  // namespace zelmo
