/*
 * Picks a period and a tenant, shows their bill and saves the shown figures as CSV. The
 * constructor sets the default period and the tenant menu, and listeners keep the end date from
 * falling before the start. show() checks the choice, loads the tariff and puts a BillInfoPage
 * into the content area; that page fetches the bill data by itself and hands its table back
 * through a callback. createCsvV1() works from that table alone, so it depends on an earlier
 * show() whose replies have arrived.
 */
#include "ZelmoPage/billing/issue_bill_page.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QResizeEvent>

#include "ZelmoLib/billing/bill_csv.h"
#include "ZelmoLib/billing/bill_summary.h"
#include "ZelmoLib/commands/billing_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoPage/billing/bill_info_page.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/date_fields.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;

const QString IssueBillPage::kAllKey = QStringLiteral("all");

namespace {
// Shows a dialog without waiting for it.
void showError(QWidget* page, const QString& key) {
  // The lambda captures nothing and takes its data as parameters, because a coroutine keeps its
  // parameters but not the closure it was started from. The QPointer skips the dialog when the
  // page is already gone.
  launch([](QPointer<QWidget> p, QString k) -> QCoro::Task<void> {
    if (p) co_await ZelmoDialog::error(p, k);
  }(page, key));
}
}  // namespace

// The default period is the whole previous month: for a today of 15 March 2026 the first of the
// month is 1 March, which gives 1 to 28 February. The dates are set before the listeners below are
// attached, so these defaults do not count as a moved end.
IssueBillPage::IssueBillPage(bj::object tenantMap, QDate today, QWidget* parent)
    : ZelmoPage(parent), m_tenantMap(std::move(tenantMap)), m_today(today) {
  title = QStringLiteral("issue_bill");
  setBackButton();
  const QDate firstOfMonth(today.year(), today.month(), 1);
  startDate.set(firstOfMonth.addMonths(-1));
  endDate.set(firstOfMonth.addDays(-1));
  // Reads the member, since the parameter of almost the same name has been moved from.
  for (const auto& [name, ids] : m_tenantMap) {
    (void)ids;
    const QString n = json::toQ(name);
    m_menu.emplace_back(tenantKey(n), n);
  }
  // The all-tenants entry comes last, and only when there is at least one tenant; otherwise the
  // menu stays empty.
  if (!m_menu.empty()) m_menu.emplace_back(kAllKey, rsys().getWord(QStringLiteral("all_tenant")));

  auto* save = new StdIconButton(QStringLiteral("assets/icons/save_data.svg"), [this] { launch(createCsvV1()); },
                                 {.color = ZelmoColors::fontBlack});
  save->setObjectName(QStringLiteral("saveCsv"));
  save->setToolTip(rsys().getWord(QStringLiteral("save")));
  actions << save;
  setLent(save);

  // An end before the start moves to the day after it, but never past today: a day that has
  // not begun has no figures. The move is said, so that a longer period is not billed unseen.
  startDate.listen(this, [this](const QDate&, const QDate& s) {
    if (endDate.value() >= s) return;
    // With today 10 March, a start of 5 March moves an earlier end to 6 March, and a start of 10
    // March gives 10 March. The outer max keeps the end from preceding a start later than today.
    // The date is stored before endDate is set because the end listener compares against it and
    // would otherwise drop the note.
    m_endMovedTo = std::max(s, std::min(s.addDays(1), m_today));
    endDate.set(m_endMovedTo);
    // Before build() there is no label yet; build() asks endNote() itself, so an earlier move is
    // still shown.
    if (!m_endNote) return;
    m_endNote->setText(endNote());
    m_endNote->show();
    announceAlert(m_endNote);
  });
  endDate.listen(this, [this](const QDate&, const QDate& e) {
    if (e == m_endMovedTo) return;
    m_endMovedTo = QDate();
    if (m_endNote) m_endNote->hide();
  });
}

// Compares with the current end date again, so the text is empty as soon as the end differs from
// the date it was moved to.
QString IssueBillPage::endNote() const {
  if (!m_endMovedTo.isValid() || endDate.value() != m_endMovedTo) return QString();
  return rsys()
      .getWord(QStringLiteral("end_date_moved"))
      .arg(DateSelector::dateText(m_endMovedTo, displayLocale().language.value_or(QStringLiteral("EN"))));
}

QWidget* IssueBillPage::build() {
  ZelmoPage::build();
  auto* page = new QWidget;
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  QList<QWidget*> acts;
  for (const auto& a : actions) acts << a.data();
  appBar = createAppBar(titleLabel(), {.leading = leading, .actions = acts});
  col->addWidget(appBar);

  // Period panel: the end field's earliest date is the start date, so it follows the start.
  auto* period = new QWidget;
  auto* periodRow = new QHBoxLayout(period);
  periodRow->setContentsMargins(ZelmoMetrics::pagePadding);
  auto* start = new DateSelector(startDate, startDate.value());
  start->setLastDate(m_today);
  start->setObjectName(QStringLiteral("startDate"));
  nameByLabel(start, rsys().getWord(QStringLiteral("start_date")));  // "Start date: 01/03/2026"
  periodRow->addWidget(start);
  auto* dash = new QLabel(QStringLiteral(" - "));
  dash->setFont(ZelmoStyle::std.font());
  periodRow->addWidget(dash);
  periodRow->addWidget(region(
      [this](KeyedRegion& r) {
        const QDate s = r.watch(startDate);
        // The key contains the start date, so a new start gives a new key and the end field is
        // made again with that start as its earliest date.
        r.child(QStringLiteral("end ") + s.toString(Qt::ISODate), [&] {
          auto* end = new DateSelector(endDate, endDate.value(), s);
          end->setLastDate(m_today);
          end->setObjectName(QStringLiteral("endDate"));
          nameByLabel(end, rsys().getWord(QStringLiteral("end_date")));
          return end;
        });
      },
      Qt::Horizontal));
  periodRow->addStretch(1);
  // The end moved by a new start is said under the period until another end is picked.
  auto* note = new QLabel(endNote());
  setAccessibleRole(note, QAccessible::StaticText);
  note->setObjectName(QStringLiteral("endMoved"));
  note->setFont(ZelmoStyle::std.font());
  note->setWordWrap(true);
  note->setContentsMargins(ZelmoMetrics::pagePadding.left(), 0, ZelmoMetrics::pagePadding.right(), 0);
  note->setVisible(!note->text().isEmpty());
  m_endNote = note;

  std::vector<PopupMenuEntry> entries;
  for (const auto& [key, label] : m_menu) entries.push_back({key, label});
  auto* menu = new ZelmoPopupMenu(selectedKey, selectedKey.value(), entries,
                                  {.hintText = rsys().getWord(QStringLiteral("sel_tenant")),
                                   .isKeyword = false,
                                   .margin = ZelmoMetrics::pagePadding,
                                   .width = 300});
  menu->setObjectName(QStringLiteral("tenantMenu"));
  nameByLabel(menu, rsys().getWord(QStringLiteral("tenant")));  // "Tenant: Shop 1"

  // Starts stacked; resizeEvent() turns the same layout into a row when the page is wide.
  auto* controls = new QBoxLayout(QBoxLayout::TopToBottom);
  controls->setContentsMargins(0, 0, 0, 0);
  controls->addWidget(period, 0, Qt::AlignLeft);
  controls->addWidget(note);
  controls->addWidget(menu, 0, Qt::AlignLeft);
  controls->addStretch(1);
  m_controls = controls;
  col->addLayout(controls);

  auto* showButton = new ZelmoButton(QStringLiteral("show"), {.callback = [this] { launch(show()); },
                                                              .color = ZelmoColors::active,
                                                              .labelStyle = ZelmoStyle::std.withColor(Qt::white)});
  showButton->setObjectName(QStringLiteral("showButton"));
  col->addWidget(showButton, 0, Qt::AlignLeft);

  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::HLine);
  divider->setObjectName(QStringLiteral("divider"));
  col->addWidget(divider);

  auto* area = new QWidget;
  area->setObjectName(QStringLiteral("contentArea"));
  m_contentArea = new QVBoxLayout(area);
  m_contentArea->setContentsMargins(0, 0, 0, 0);
  col->addWidget(area, 1);

  body = page;
  return body;
}

void IssueBillPage::resizeEvent(QResizeEvent* e) {
  ZelmoPage::resizeEvent(e);
  // A resize can arrive before build() has made the controls.
  if (m_controls)
    m_controls->setDirection(ZelmoMetrics::isWide(e->size().width()) ? QBoxLayout::LeftToRight
                                                                     : QBoxLayout::TopToBottom);
}

// Takes the old bill off the screen at once but deletes it later from the event loop, as its own
// code may still be running. Null just clears the area.
void IssueBillPage::setContent(BillInfoPage* page) {
  if (m_content) {
    m_content->hide();
    m_content->deleteLater();
  }
  m_content = page;
  if (page && m_contentArea) m_contentArea->addWidget(page, 1);
}

QCoro::Task<void> IssueBillPage::show() {
  if (m_busy) co_return;
  m_busy = true;
  // Resets m_busy on every way out of the coroutine, early returns included. The page may be
  // destroyed during an await, so the QPointer is checked before the raw pointer is used.
  struct Clear {
    IssueBillPage* p;
    QPointer<IssueBillPage> alive;
    ~Clear() {
      if (alive) p->m_busy = false;
    }
  } clear{this, this};

  setContent(nullptr);
  const QString key = selectedKey.value();
  if (key.isEmpty()) {
    showError(this, QStringLiteral("select_tenant"));
    co_return;
  }
  // An end after today is pulled back to today, though never before the start.
  if (endDate.value() > m_today) endDate.set(std::max(startDate.value(), m_today));
  // Both dates are copied before the tariff is awaited, so a change in the date fields meanwhile
  // does not reach this bill.
  const QDate start = startDate.value();
  const QDate end = endDate.value();
  // daysTo() leaves out the first day: 1 January to 1 February gives 31 and passes as 32 billed
  // days, while 2 February gives 32 and is refused.
  if (start.daysTo(end) >= 32) {
    showError(this, QStringLiteral("start_date_end_date_one_month"));
    co_return;
  }
  QStringList tenants;
  for (const auto& [k, label] : m_menu) {
    if (k == kAllKey) continue;
    if (key == kAllKey || key == k) tenants << label;
  }
  bj::object tariff;
  // Without a current controller the tariff stays empty and the bill page is still made; if there
  // is still none when that page loads, it reports the failure itself.
  if (ZelmoController* c = rsys().current()) {
    // A bill without its tariff would price no zone: it is not made, and the read is said.
    auto read = co_await alive(c->billing().loadPriceInfo());
    if (!read) {
      qCWarning(lcUi) << "tariff not loaded:" << read.word();
      showError(this, readWordKey(read));
      co_return;
    }
    tariff = std::move(read).value();
  }
  // show() ends, and m_busy clears, before the bill page has its replies. A second show() can
  // therefore replace a page that is still loading, and this page may be gone by the time the
  // callback runs.
  QPointer<IssueBillPage> self(this);
  // A period up to today is not over: its bill holds the figures so far and says so.
  setContent(new BillInfoPage(tenants, start, end, end >= m_today, m_tenantMap, tariff,
                              [self](BillInfoPage* from, std::shared_ptr<const billing::BillTable> t) {
                                // Only the bill on screen publishes its table.
                                if (self && self->m_content == from) self->m_table = std::move(t);
                              }));
}

QCoro::Task<void> IssueBillPage::createCsvV1() {
  // Holds its own reference, so a bill shown during the export cannot swap the table under it.
  const std::shared_ptr<const billing::BillTable> table = m_table;
  if (!table || table->empty()) {
    co_await alive(ZelmoDialog::error(this, QStringLiteral("select_tenant")));
    co_return;
  }
  QHash<QString, QString> words;
  for (const QString& k : billing::billCsvWordKeys()) words.insert(k, rsys().getWord(k));
  // The words are looked up beforehand and copied into the lambda; a key without an entry stands
  // for itself.
  auto word = [words](const QString& k) { return words.value(k, k); };
  auto pointName = [](const QString& id) {
    ZelmoController* c = rsys().current();
    const auto info = c ? c->model().pointData(id) : nullptr;
    const QString name = info ? json::stringOr(*info, "name") : QString();
    return name.isEmpty() ? id : name;
  };
  billing::BillExportResult result;
  {
    // The inner block limits the waiting screen to the exports, so it ends before the closing
    // dialog opens.
    auto waiting = waitingScreen();
    result = co_await alive(billing::exportBillCsv(table, word, rsys().dateFormat(), pointName));
    // Several tenants: a summary file of every tenant's figures and the grand total beside.
    if (billing::hasBillSummary(*table)) {
      const QString summary = co_await alive(billing::exportBillSummaryCsv(
          table, [](const QString& k) { return rsys().getWord(k); }, rsys().dateFormat()));
      // An empty name means that the summary was not written, so the name it would have had joins
      // the failed files.
      if (summary.isEmpty())
        result.failed << billing::billSummaryFileName(*table, rsys().getWord(QStringLiteral("bill_summary")));
      else
        result.written << summary;
    }
  }
  // A single failed file turns the message into an error that lists only the failures, even when
  // other files were written.
  if (result.failed.isEmpty())
    // An incomplete bill is saved as it is, and the message says it is incomplete.
    co_await alive(ZelmoDialog::saved(
        this, result.written, result.incomplete ? rsys().getWord(QStringLiteral("bill_saved_incomplete")) : QString()));
  else
    co_await alive(ZelmoDialog::error(this, rsys().getWord(QStringLiteral("failed")) + QStringLiteral(": ") +
                                                result.failed.join(QStringLiteral(", "))));
}

}  // namespace zelmo
