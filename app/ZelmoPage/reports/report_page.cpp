#include "ZelmoPage/reports/report_page.h"

#include <QShowEvent>
#include <QTimer>
#include <algorithm>

#include "ZelmoLib/commands/billing_commands.h"
#include "ZelmoLib/commands/document_commands.h"
#include "ZelmoLib/commands/data_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/logging.h"
#include "ZelmoPage/billing/issue_bill_page.h"
#include "ZelmoPage/charts/energy_management_page.h"
#include "ZelmoPage/charts/trend_graph_page.h"
#include "ZelmoPage/reports/error_report_page.h"
#include "ZelmoPage/reports/op_report_page.h"
#include "ZelmoPage/report_settings/report_settings_page.h"
#include "ZelmoPage/shell/page_table.h"
#include "ZelmoWidget/charts/chart_state.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_icons.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

// Room above the first panel of the menu for its shade.
constexpr int kFirstPanelTop = 10;
// The widest the wide layout's menu grows for a long entry; beyond it the entry takes two lines.
constexpr int kMaxMenuWidth = 420;

bool offered(const char* feature) {
  ZelmoController* c = rsys().current();
  return c && c->model().isAvailable(QString::fromLatin1(feature));
}

// A report opened on what could not be read would count other periods (a default start day)
// or offer nothing to choose without saying why: the failed read gives its words instead, and
// the entry pressed again reads again.
template <class T>
std::optional<T> readOrWords(Outcome<T> read, const char* what, QString& words) {
  if (read) return std::move(read).value();
  qCWarning(lcUi) << what << "not read:" << read.word();
  words = readWordKey(read);
  return std::nullopt;
}

}  // namespace

ReportPage::ReportPage(QWidget* parent) : ZelmoPageWithSideMenu(parent) {
  setObjectName(QStringLiteral("reportPage"));
  title = QStringLiteral("report");
  hideAppBar = true;
}

QList<QStringList> ReportPage::composition() {
  QList<QStringList> groups;
  const bool trend = offered("trend_graph");
  const bool energy = offered("energy_graph");
  const bool op = offered("op_report");
  const bool err = offered("err_report");
  const bool qor = offered("qor");
  const bool billing = offered("qor_billing");
  if (trend && energy) groups << QStringList{QStringLiteral("trend_graph"), QStringLiteral("energy_man")};
  if (trend && !energy) groups << QStringList{QStringLiteral("trend_graph")};
  if (op && err) groups << QStringList{QStringLiteral("op_report"), QStringLiteral("err_report")};
  if (qor || billing) {
    QStringList g;
    if (billing) g << QStringLiteral("issue_bill");
    g << QStringLiteral("qor_data_analysis");
    groups << g;
  }
  if (op || err || trend || energy || billing) groups << QStringList{QStringLiteral("report_settings")};
  return groups;
}

QList<QWidget*> ReportPage::contentPages() {
  m_shown = composition();
  QList<QWidget*> items;
  auto spacer = [] {
    auto* gap = new QWidget;
    gap->setFixedHeight(12);
    gap->setObjectName(QStringLiteral("menuSpacer"));
    return gap;
  };
  // Wide, the menu grows (up to kMaxMenuWidth) until every entry's word fits on one line.
  QList<QList<QWidget*>> groups;
  int entryWidth = kMenuWidth - 40;
  for (const QStringList& group : m_shown) {
    QList<QWidget*> entries;
    for (const QString& key : group) {
      auto* icon = ZelmoIcons::icon(QStringLiteral("assets/icons/terms_conditions.svg"),
                                    {.color = ZelmoColors::active, .width = 20});
      // At most two lines: a narrow layout pass never makes the menu taller than its entries.
      auto* button = new ZelmoTextButton(
          key, {.leading = icon, .chevron = true, .onTap = [this, key] { launch(open(key)); }, .maxLines = 2});
      button->setObjectName(QStringLiteral("entry:") + key);
      entryWidth = std::max(entryWidth, button->sizeHint().width());
      entries << button;
    }
    groups << entries;
  }
  // A panel is 20 pixels wider than its entries, the menu 20 wider than its panels.
  m_menuWidth = std::min(entryWidth + 40, kMaxMenuWidth);
  for (const QList<QWidget*>& entries : groups) {
    // The first panel stands clear of the top edge of the scrolling menu, which would cut
    // its shade.
    const int top = items.isEmpty() ? kFirstPanelTop : 0;
    auto* panel = new Frame(
        entries, {.margin = {10, top, 10, 0}, .width = isWide ? std::optional<int>(m_menuWidth - 20) : std::nullopt});
    panel->setObjectName(QStringLiteral("menuGroup"));
    items << panel << spacer();
  }
  // With no group at all the menu is one spacer.
  if (m_shown.isEmpty()) items << spacer();
  return items;
}

void ReportPage::showEvent(QShowEvent* e) {
  ZelmoPageWithSideMenu::showEvent(e);
  recompose();
}

void ReportPage::recompose() {
  if (!isBuilt() || composition() == m_shown) return;
  // This page's own menu, not one of a side-menu page shown in its pane.
  for (auto* menu : findChildren<ZelmoSideMenu*>()) {
    QWidget* owner = menu->parentWidget();
    while (owner && !qobject_cast<ZelmoPageWithSideMenu*>(owner)) owner = owner->parentWidget();
    if (owner == this) {
      menu->setMenuItems(contentPages());
      return;
    }
  }
}

QCoro::Task<void> ReportPage::open(QString entry) {
  // Another report replaces the one shown: one that holds changes (report settings) asks first.
  if (!co_await alive(discardThen(this, [] { rsys().clearPages(); }))) co_return;
  const LatestTask::Turn turn = m_opens.next();
  auto c = rsys().currentShared();
  if (entry == QLatin1String("report_settings")) {
    rsys().pushPage(PageTable::make(QStringLiteral("ReportSettingsPage"), {.titleKey = entry}));
    co_return;
  }
  QString failed;
  // The report settings refused as a controller refuses those it does not hold yet.
  bool settingsRefused = false;
  if (entry == QLatin1String("trend_graph")) {
    rsys().chartState().clearHighlight();
    bj::array points;
    if (c && c->model().isAvailable(QStringLiteral("trend_graph")))
      points = readOrWords(co_await turn(c->data().getPointListTrend()), "trend points", failed).value_or(bj::array{});
    if (failed.isEmpty())
      rsys().pushPage(new TimeAxis(points));
    else
      co_await turn(ZelmoDialog::error(this, failed));
    co_return;
  }
  QWidget* page = nullptr;
  {
    auto waiting = waitingScreen();
    // The report opens once its data is read, under the waiting screen meanwhile.
    if (entry == QLatin1String("qor_data_analysis") || entry == QLatin1String("energy_man"))
      rsys().chartState().clearHighlight();
    if (entry == QLatin1String("issue_bill")) {
      std::optional<bj::object> tenants = bj::object{};
      if (c) tenants = readOrWords(co_await turn(c->billing().loadTenantInfo()), "tenants", failed);
      if (tenants) page = new IssueBillPage(std::move(*tenants));
    } else {
      std::optional<bj::object> settings = bj::object{};
      if (c) {
        Outcome<bj::object> read = co_await turn(c->billing().loadReportSettings());
        settingsRefused = isRefusedRead(read);
        settings = readOrWords(std::move(read), "report settings", failed);
      }
      if (!settings) {
        // Said below, once the waiting screen has gone.
      } else if (entry == QLatin1String("energy_man")) {
        page = new BarChart(*settings);
      } else if (entry == QLatin1String("op_report")) {
        page = new OperationReportPage(*settings, c ? c->model().pointIdList() : QStringList{});
      } else if (entry == QLatin1String("err_report")) {
        page = new ErrorReportPage(*settings);
      } else if (entry == QLatin1String("qor_data_analysis")) {
        page =
            PageTable::make(QStringLiteral("QorDataAnalysisPage"), {.reportSettings = &*settings, .titleKey = entry});
      }
    }
    // Made after the last wait: pushed at once, before the waiting screen closes.
    if (page) rsys().pushPage(page);
  }
  if (failed.isEmpty()) co_return;
  if (!settingsRefused) {
    co_await turn(ZelmoDialog::error(this, failed));
    co_return;
  }
  // The controller may hold no report settings yet: the reports open once it does, and the
  // user may start them from here.
  if (!(co_await turn(ZelmoDialog::confirm(this, QStringLiteral("report_settings_new")))).value_or(false)) co_return;
  QWidget* settingsPage =
      PageTable::make(QStringLiteral("ReportSettingsPage"), {.titleKey = QStringLiteral("report_settings")});
  if (auto* page = qobject_cast<ReportSettingsPage*>(settingsPage)) page->startNewWhenRefused();
  rsys().pushPage(settingsPage);
}

}  // namespace zelmo
