#include "ZelmoPage/billing/bill_info_page.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/global_access.h"
#include "ZelmoLib/logging.h"
#include "ZelmoPage/billing/pdf_preview_page.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;

BillInfoPage::BillInfoPage(QStringList tenants, QDate start, QDate end, bj::object tenantMap, bj::object tariff,
                           Loaded onLoaded, QWidget* parent)
    : ZelmoPage(parent),
      m_tenants(std::move(tenants)),
      m_start(start),
      m_end(end),
      m_tenantMap(std::move(tenantMap)),
      m_tariff(std::move(tariff)),
      m_onLoaded(std::move(onLoaded)) {
  title = QStringLiteral("bill_info");
}

QWidget* BillInfoPage::build() {
  ZelmoPage::build();
  auto* stack = new QStackedWidget;
  auto* loading = new QWidget;
  auto* loadingCol = new QVBoxLayout(loading);
  loadingCol->addStretch(1);
  loadingCol->addWidget(new ProgressSpinner, 0, Qt::AlignCenter);
  loadingCol->addStretch(1);
  auto* failed = new QLabel(rsys().getWord(QStringLiteral("connection_timeout")));
  failed->setObjectName(QStringLiteral("billLoadFailed"));
  failed->setTextFormat(Qt::PlainText);
  failed->setAlignment(Qt::AlignCenter);
  failed->setFont(TextStyle{24, 400}.font());
  auto* loaded = new QWidget;
  auto* loadedCol = new QVBoxLayout(loaded);
  loadedCol->setContentsMargins(0, 0, 0, 0);
  stack->addWidget(loading);
  stack->addWidget(failed);
  stack->addWidget(loaded);

  bind(state, [this, stack, loadedCol](const State& s) {
    stack->setCurrentIndex(static_cast<int>(s));
    if (s != State::Loaded || m_preview || !m_table) return;
    if (!m_table->failed.isEmpty()) {
      auto* names = new QLabel(rsys().getWord(QStringLiteral("failed")) + QStringLiteral(": ") +
                               m_table->failed.join(QStringLiteral(", ")));
      names->setObjectName(QStringLiteral("billFailedTenants"));
      // Tenant names are the controller's text: never laid out as markup.
      names->setTextFormat(Qt::PlainText);
      names->setWordWrap(true);
      names->setFont(ZelmoStyle::std.font());
      QPalette pal = names->palette();
      pal.setColor(QPalette::WindowText, ZelmoColors::alert);
      names->setPalette(pal);
      loadedCol->addWidget(names);
    }
    if (m_table->empty()) {
      loadedCol->addStretch(1);
      return;
    }
    m_preview = new PdfPreviewPage(m_table);
    loadedCol->addWidget(m_preview, 1);
  });
  launch(load());
  body = stack;
  return body;
}

QCoro::Task<void> BillInfoPage::load() {
  std::vector<billing::BillReply> replies;
  const QList<int> from{m_start.year(), m_start.month(), m_start.day()};
  const QList<int> to{m_end.year(), m_end.month(), m_end.day()};
  try {
    for (const QString& tenant : m_tenants) {
      ZelmoController* c = rsys().current();
      bj::object reply;
      if (c)
        reply = co_await alive(c->getBillData(from, to, tenant));
      replies.push_back({tenant, std::move(reply)});
    }
  } catch (const PageGone&) {
    throw;
  } catch (const std::exception& e) {
    qCWarning(lcUi) << "bill data not loaded:" << e.what();
    state.set(State::Failed);
    co_return;
  }
  m_table = std::make_shared<const billing::BillTable>(
      billing::buildBillTable(replies, m_tenantMap, m_tariff, m_start, m_end));
  if (m_onLoaded) m_onLoaded(this, m_table);
  state.set(State::Loaded);
}

}  // namespace zelmo
