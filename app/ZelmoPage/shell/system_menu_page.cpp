#include "ZelmoPage/shell/system_menu_page.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ZelmoLib/commands/account_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/logging.h"
#include "ZelmoPage/settings/favourite_settings_page.h"
#include "ZelmoPage/shell/main_page.h"
#include "ZelmoPage/shell/page_table.h"
#include "ZelmoPage/shell/shell_roles.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/shell/shell_controls.h"

namespace zelmo {

namespace {

QString asset(const char* name) { return QStringLiteral("assets/icons/%1.svg").arg(QLatin1String(name)); }

}  // namespace

SystemPage::SystemPage(Observable<int>& tabIndex, Observable<QString>& language, QWidget* parent)
    : ZelmoPage(parent), m_tabIndex(tabIndex), m_language(language) {
  setObjectName(QStringLiteral("systemPage"));
  // No title bar: the page is known by the word of its tab.
  title = QStringLiteral("sys");
  m_storedModel = shell::storedModel();
  m_currentModel = shell::currentModel();
  // The class of the account that logged in, also inside an entered site: a "User" of the
  // multi-site manager keeps the user's entries there.
  m_class = shell::accountClass();
  m_siteMode = shell::inSiteMode();
  m_entries = contentPages();
}

QList<SystemPage::Entry> SystemPage::contentPages() const {
  const bool admin = m_class == QLatin1String("Admin");
  const bool msm = shell::isMultiSiteManagerModel(m_currentModel);
  const bool noAutomation = shell::isWithoutAutomation(m_currentModel);
  const bool noEmStop = shell::isWithoutEmergencyStop(m_currentModel);
  auto has = [](const char* feature) { return shell::available(QString::fromLatin1(feature)); };
  QList<Entry> out;
  auto offer = [&](bool when, const char* key, const char* icon, Panel panel, const char* page) {
    if (when) out << Entry{QString::fromLatin1(key), asset(icon), panel, QString::fromLatin1(page)};
  };
  using P = Panel;
  offer(msm, "msm_settings", "multistate", P::Automation, "MSMSettingsPage");
  offer(admin && has("schedule") && !noAutomation, "schedule", "schedule", P::Automation, "ScheduleSettingsPage");
  offer(admin && has("interlock") && !noAutomation && !msm, "interlock", "interlock", P::Automation, "InterlockPage");
  offer(admin && has("change_over") && !noAutomation && !msm, "change_over", "auto_change_over", P::Automation,
        "AutomaticChangeoverPage");
  offer(admin && has("em_stop") && !noAutomation && !msm && !noEmStop, "em_stop", "fire_alarm", P::Automation,
        "EmergencyStopPage");
  offer(has("scene") && !noAutomation && !msm, "scene", "default_scene", P::Automation, "SceneSettingsPage");

  offer(!msm, "fav_settings", "favorite_default", P::Settings, "FavouriteSettingsPage");
  offer(admin && !msm, "grp_settings", "tab_group_default", P::Settings, "GroupSettingsPage");
  offer(admin && !msm, "dev_settings", "point_setup", P::Settings, "DeviceSettingsPage");
  offer(admin && has("iaq_mon") && !msm, "iaq_room_set", "iaq_monitoring", P::Settings, "IaqMonitoringSettingsPage");
  offer(admin && has("unit_manage") && !noAutomation, "hotel_gr_man", "bed_room", P::Settings,
        "GuestRoomManagementPage");
  offer(admin && has("history"), "history", "history", P::Settings, "HistoryPage");

  offer(admin, "user_admin", "user_administration", P::Account, "UserAdminPage");
  offer(true, "passwd", "password", P::Account, "PasswordPage");
  offer(true, "lang", "language", P::Account, "LanguageSelectionPage");

  offer(admin, "qr_code_gen", "qr_code", P::About, "QrCodePage");
  offer(true, "term_cond", "terms_conditions", P::About, "TermsConditionPage");
  offer(true, "ver_info", "terms_conditions", P::About, "VersionInfoPage");

  offer(true, m_siteMode ? "exit" : "logout", "logout", P::Logout, "");
  return out;
}

QAbstractButton* SystemPage::systemButton(const Entry& entry) {
  if (entry.panel == Panel::Logout) return shell::menuRow(entry.key, entry.icon, false, [this] { logout(); });
  return shell::menuRow(entry.key, entry.icon, true, [this, entry] { open(entry); });
}

QWidget* SystemPage::build() {
  ZelmoPage::build();
  static const char* names[] = {"automationPanel", "settingsPanel", "accountPanel", "aboutPanel", "logoutPanel"};
  QList<QList<QWidget*>> rows(5);
  for (const Entry& e : m_entries) rows[int(e.panel)] << systemButton(e);
  for (int i = 0; i < rows.size(); ++i) {
    if (rows[i].isEmpty()) {
      m_panels << nullptr;
      continue;
    }
    // A raised panel; its own width is set by the arrangement.
    auto* panel = new Frame(rows[i], {.padding = {6, 6, 6, 6}, .width = 300});
    panel->setObjectName(QString::fromLatin1(names[i]));
    panel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_panels << panel;
  }

  auto* inner = new QWidget;
  inner->setObjectName(QStringLiteral("systemMenu"));
  // No title bar: the page's word heads its panels.
  auto* page = new QVBoxLayout(inner);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  auto* heading = new QWidget;
  heading->setObjectName(QStringLiteral("pageHeading"));
  auto* headingLine = new QHBoxLayout(heading);
  headingLine->setContentsMargins(16, 12, 16, 0);
  headingLine->addWidget(titleLabel());
  page->addWidget(heading);
  auto* outer = new QHBoxLayout;
  page->addLayout(outer);
  outer->setContentsMargins(16, 16, 16, 16);
  outer->setSpacing(ZelmoMetrics::sectionSpacing);
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  left->setSpacing(ZelmoMetrics::sectionSpacing);
  right->setSpacing(ZelmoMetrics::sectionSpacing);
  outer->addStretch(1);
  outer->addLayout(left, 0);
  outer->addLayout(right, 0);
  outer->addStretch(1);
  m_left = left;
  m_right = right;
  QScrollArea* scroll = shell::verticalScroll(inner, QStringLiteral("systemScroll"));
  if (Navigator* nav = Navigator::of(this))
    bind(nav->windowSize(), [this](const QSize& s) { arrange(s.width()); });
  else
    arrange(window()->width());
  body = scroll;
  return body;
}

// The panels in one column (automation, settings, account, about, logout) or, wider than
// 680 pixels, in two: automation and settings on the left, the others on the right. The
// same panel widgets move; nothing is made again.
void SystemPage::arrange(int width) {
  const bool two = ZelmoMetrics::isRoomy(width);
  const int columnWidth = two ? std::min(420, (width - 16 * 3) / 2) : std::min(560, width - 32);
  for (const QPointer<QWidget>& p : m_panels) {
    if (!p) continue;
    // At its fixed width a panel is as tall as its rows there (not as at its narrowest).
    const int w = std::max(200, columnWidth);
    p->setFixedWidth(w);
    const int h = p->hasHeightForWidth() ? p->heightForWidth(w) : -1;
    p->setFixedHeight(h > 0 ? h : p->sizeHint().height());
  }
  if (m_arranged && two == m_twoColumns) return;
  m_arranged = true;
  m_twoColumns = two;
  if (two)
    wideScreen();
  else
    narrowScreen();
}

void SystemPage::narrowScreen() {
  for (const QPointer<QWidget>& p : m_panels) {
    if (!p) continue;
    m_left->removeWidget(p);
    m_right->removeWidget(p);
    m_left->addWidget(p);
  }
  // Only the trailing stretch, which keeps the column at the top, stays.
  for (int i = m_left->count() - 1; i >= 0; --i)
    if (!m_left->itemAt(i)->widget()) delete m_left->takeAt(i);
  while (m_right->count()) delete m_right->takeAt(0);
  m_left->addStretch(1);
}

void SystemPage::wideScreen() {
  for (int i = 0; i < m_panels.size(); ++i) {
    QWidget* p = m_panels[i];
    if (!p) continue;
    m_left->removeWidget(p);
    m_right->removeWidget(p);
    (i <= int(Panel::Settings) ? m_left : m_right)->addWidget(p);
  }
  for (QVBoxLayout* col : {m_left, m_right}) {
    for (int i = col->count() - 1; i >= 0; --i)
      if (!col->itemAt(i)->widget()) delete col->takeAt(i);
    col->addStretch(1);
  }
}

void SystemPage::open(Entry entry) {
  // The side-menu pages left go first: one that holds changes asks, and the entry opens only
  // once they went.
  rsys().clearPages([self = QPointer<SystemPage>(this), entry] {
    if (self) self->openNow(entry);
  });
}

void SystemPage::openNow(const Entry& entry) {
  // The page opens at once and reads what it shows itself.
  PageArgs args{.tabIndex = &m_tabIndex, .language = &m_language, .titleKey = entry.key};
  QWidget* page = PageTable::make(entry.page, args);
  if (Navigator* nav = Navigator::of(this)) nav->pushRoute(page);
  if (auto* favourites = qobject_cast<FavouriteSettingsPage*>(page)) launch(favourites->readHeld());
}

void SystemPage::logout() {
  if (m_siteMode) {
    MainPage::leaveSite(this);
    return;
  }
  Navigator* nav = Navigator::of(this);
  if (!nav) return;
  // Every page goes: one that holds changes asks first, and nothing logs out meanwhile.
  ZelmoPage::whenDiscarded(nav->host(), [self = QPointer<SystemPage>(this)] {
    if (!self) return;
    rsys().clearPages();
    ZelmoController* ctrl = rsys().current();
    if (ctrl) ctrl->logout();
    // A password the user did not ask to keep goes with the log-out, before the login page
    // reads the entry.
    launch(rsys().localSettings.forgetUnrememberedPassword());
    MainPage::replaceAllWith(self, PageTable::make(QStringLiteral("LoginPage"), {.titleKey = QStringLiteral("login")}));
  });
}

}  // namespace zelmo
