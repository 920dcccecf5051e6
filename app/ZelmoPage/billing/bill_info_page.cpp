#include "ZelmoPage/billing/bill_info_page.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "ZelmoLib/commands/billing_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoPage/billing/pdf_preview_page.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

// What the bills shown do not account for, above the preview: the heading, the hours in no
// zone once, then each tenant's zones without figures and points without readings (named
// with their tenant when the bill has several), at most kShown lines and "…".
QStringList incompleteNotes(const billing::BillTable& table) {
  constexpr qsizetype kShown = 8;
  const auto word = [](const QString& k) { return rsys().getWord(k); };
  QStringList lines =
      billing::billNotes(table.uncovered, billing::TenantBill{}, word, [](std::size_t) { return QString(); });
  for (const billing::TenantBill& t : table.tenants) {
    const QStringList notes = billing::billNotes({}, t, word, [&](std::size_t i) {
      const QString& id = t.points[i].id;
      ZelmoController* c = rsys().current();
      const auto info = c ? c->model().pointData(id) : nullptr;
      const QString name = info ? json::stringOr(*info, "name") : QString();
      return name.isEmpty() ? id : name;
    });
    for (const QString& n : notes) lines << (table.tenants.size() > 1 ? t.tenant + QStringLiteral(" - ") + n : n);
  }
  if (lines.isEmpty()) return lines;
  if (lines.size() > kShown) {
    lines = lines.mid(0, kShown);
    lines << QString(QChar(0x2026));
  }
  lines.prepend(word(QStringLiteral("bill_incomplete")));
  return lines;
}

}  // namespace

BillInfoPage::BillInfoPage(QStringList tenants, QDate start, QDate end, bool toDate, bj::object tenantMap,
                           bj::object tariff, Loaded onLoaded, QWidget* parent)
    : ZelmoPage(parent),
      m_tenants(std::move(tenants)),
      m_start(start),
      m_end(end),
      m_toDate(toDate),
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
  auto* failed = new QLabel;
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

  bind(state, [this, stack, loadedCol, failed](const State& s) {
    stack->setCurrentIndex(static_cast<int>(s));
    if (s == State::Failed) failed->setText(rsys().getWord(m_failedWord));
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
    if (const QStringList notes = incompleteNotes(*m_table); !notes.isEmpty()) {
      auto* note = new QLabel(notes.join(u'\n'));
      note->setObjectName(QStringLiteral("billIncomplete"));
      // Zone and point names are the controller's text: never laid out as markup.
      note->setTextFormat(Qt::PlainText);
      note->setWordWrap(true);
      note->setFont(ZelmoStyle::std.font());
      note->setContentsMargins(8, 4, 8, 4);
      QPalette pal = note->palette();
      pal.setColor(QPalette::WindowText, ZelmoColors::alert);
      note->setPalette(pal);
      loadedCol->addWidget(note);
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
  for (const QString& tenant : m_tenants) {
    ZelmoController* c = rsys().current();
    if (!c) {
      m_failedWord = readWordKey(OutcomeKind::NotSent, QString::fromLatin1(not_sent::kOffline));
      state.set(State::Failed);
      co_return;
    }
    auto reply = co_await alive(c->billing().getBillData(from, to, tenant));
    // A tenant the controller refuses is left out of the bill and named; a request that
    // went out without answer, or could not go out, fails the whole load.
    if (reply.isUnknown() || reply.isNotSent()) {
      qCWarning(lcUi) << "bill data not loaded:" << reply.word();
      m_failedWord = reply.isUnknown() && reply.word() == QLatin1String(unknown_why::kTimeout)
                         ? QStringLiteral("connection_timeout")
                         : readWordKey(reply);
      state.set(State::Failed);
      co_return;
    }
    // A refused tenant has no bill in its reply: the table names it as failed.
    replies.push_back({tenant, reply ? std::move(reply).value() : bj::object{}});
  }
  billing::BillTable table = billing::buildBillTable(replies, m_tenantMap, m_tariff, m_start, m_end);
  table.toDate = m_toDate;
  m_table = std::make_shared<const billing::BillTable>(std::move(table));
  if (m_onLoaded) m_onLoaded(this, m_table);
  state.set(State::Loaded);
}

}  // namespace zelmo
