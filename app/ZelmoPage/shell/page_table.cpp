/*
 * Makes pages by name from one hash of factories that is built at its first use. An opener calls
 * make() with a name and a PageArgs; the factory under that name picks the arguments its page
 * needs and returns a new widget, and a name without a usable factory ends in a NotReadyPage.
 * has() and set() work on the same hash, so an entry set at run time counts from the next make()
 * on. The first use also hands the favourite settings the factories of the pages they link to.
 */
#include "ZelmoPage/shell/page_table.h"

#include "ZelmoPage/charts/realtime_energy_viewer_page.h"
#include "ZelmoPage/equipment/group_pages.h"
#include "ZelmoPage/equipment/unit_activity_page.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoPage/guest/guest_room_management_page.h"
#include "ZelmoPage/guest/guest_room_page.h"
#include "ZelmoPage/iaq/iaq_page.h"
#include "ZelmoPage/iaq/iaq_settings_pages.h"
#include "ZelmoPage/interlock/changeover_page.h"
#include "ZelmoPage/interlock/emergency_stop_page.h"
#include "ZelmoPage/interlock/interlock_page.h"
#include "ZelmoPage/history/history_page.h"
#include "ZelmoPage/layout/layout_viewer_page.h"
#include "ZelmoPage/reports/report_page.h"
#include "ZelmoPage/report_settings/report_settings_page.h"
#include "ZelmoPage/msm/msm_page.h"
#include "ZelmoPage/msm/msm_settings_page.h"
#include "ZelmoPage/msm_report/error_report_msm_page.h"
#include "ZelmoPage/msm_report/msm_report_settings_page.h"
#include "ZelmoPage/qor/qor_data_analysis_page.h"
#include "ZelmoPage/scenes/scene_settings_page.h"
#include "ZelmoPage/schedules/schedule_settings_page.h"
#include "ZelmoPage/schedules/modify_calendar_pages.h"
#include "ZelmoPage/settings/device_settings_page.h"
#include "ZelmoPage/settings/favourite_settings_page.h"
#include "ZelmoPage/settings/group_settings_page.h"
#include "ZelmoPage/settings/user_admin_page.h"
#include "ZelmoPage/shell/login_page.h"
#include "ZelmoPage/shell/password_page.h"
#include "ZelmoPage/shell/qr_pages.h"
#include "ZelmoPage/shell/select_language_page.h"
#include "ZelmoPage/shell/terms_condition_page.h"
#include "ZelmoPage/shell/version_page.h"
#include "ZelmoWidget/equipment/device_screen.h"
#include "ZelmoWidget/equipment/group_screen.h"
#include "ZelmoWidget/equipment/scene_screen.h"
#include "ZelmoWidget/kit/panels.h"

namespace zelmo {

namespace {

// The scene list runs a scene and then asks its opener's refresh holder for a new list; an
// opener without one gets a holder that lives as long as the screen.
QWidget* sceneScreen(const PageArgs& a) {
  // With a holder from the opener, nothing here takes ownership of it.
  if (a.refresh) return new SceneScreen(rsys().currentShared(), *a.refresh, a.favorite);
  // The screen's constructor needs a holder, so the holder has to exist first and can get its
  // parent only afterwards. From setParent() on, the screen deletes it together with its other
  // children; without that line the holder would leak.
  auto* own = new RefreshHolder;
  auto* screen = new SceneScreen(rsys().currentShared(), *own, a.favorite);
  own->setParent(screen);
  return screen;
}

}  // namespace

// The function-local static is filled once, on the first call, and handed out by a reference that
// can be written through: set() changes the very table that make() and has() read. Names must be
// unique, since in a QHash a second entry with the same key replaces the first.
QHash<QString, PageTable::Factory>& PageTable::entries() {
  // The pages of other parts of the application join here, one line each.
  static QHash<QString, Factory> table{
      {QStringLiteral("LoginPage"), [](const PageArgs&) { return new LoginPage; }},
      {QStringLiteral("LanguageSelectionPage"),
       [](const PageArgs& a) { return new LanguageSelectionPage(a.language); }},
      {QStringLiteral("TermsConditionPage"), [](const PageArgs&) { return new TermsConditionPage; }},
      {QStringLiteral("QrCodePage"), [](const PageArgs& a) { return new QrCodePage(a.titleKey); }},
      {QStringLiteral("PasswordPage"), [](const PageArgs&) { return new PasswordPage; }},
      {QStringLiteral("FavouriteSettingsPage"), [](const PageArgs&) { return new FavouriteSettingsPage; }},
      {QStringLiteral("DeviceSettingsPage"), [](const PageArgs&) { return new DeviceSettingsPage; }},
      {QStringLiteral("GroupSettingsPage"), [](const PageArgs&) { return new GroupSettingsPage; }},
      {QStringLiteral("UserAdminPage"), [](const PageArgs&) { return new UserAdminPage; }},
      {QStringLiteral("SceneSettingsPage"), [](const PageArgs&) { return new SceneSettingsPage; }},
      {QStringLiteral("ScenePage"), [](const PageArgs&) { return new ScenePage; }},
      {QStringLiteral("ScheduleSettingsPage"), [](const PageArgs&) { return new ScheduleSettingsPage; }},
      {QStringLiteral("InterlockPage"), [](const PageArgs&) { return new InterlockPage; }},
      {QStringLiteral("EmergencyStopPage"), [](const PageArgs&) { return new EmergencyStopPage; }},
      {QStringLiteral("AutomaticChangeoverPage"), [](const PageArgs&) { return new AutomaticChangeoverPage; }},
      {QStringLiteral("VersionInfoPage"), [](const PageArgs&) { return new VersionInfoPage; }},
      {QStringLiteral("RealtimeEnergyViewerPage"), [](const PageArgs&) { return new RealtimeEnergyViewerPage; }},
      {QStringLiteral("ReportPage"), [](const PageArgs&) { return new ReportPage; }},
      {QStringLiteral("ReportSettingsPage"), [](const PageArgs&) { return new ReportSettingsPage; }},
      {QStringLiteral("GroupPage"), [](const PageArgs& a) { return new GroupPage(a.ids); }},
      {QStringLiteral("LayoutViewerPage"),
       [](const PageArgs& a) -> QWidget* {
         // The page cannot be made without the holder of the selected layout, so a missing one
         // gives the not-ready page instead of a null dereference. Missing layouts are milder and
         // become an empty document. The inner conditional yields a copy of the opener's layouts,
         // so later changes to that object do not reach the page. The cast gives both branches the
         // common type that the conditional operator needs.
         return a.selectedLayout ? static_cast<QWidget*>(new LayoutViewerPage(
                                       *a.selectedLayout, a.layouts ? *a.layouts : boost::json::object{}))
                                 : new NotReadyPage(QStringLiteral("LayoutViewerPage"), a.titleKey, a.embedded);
       }},
      {QStringLiteral("DeviceScreen"),
       [](const PageArgs& a) { return new DeviceScreen(rsys().current(), a.ids, a.favorite); }},
      {QStringLiteral("GroupScreen"),
       [](const PageArgs& a) { return new GroupScreen(rsys().current(), a.ids, a.favorite); }},
      {QStringLiteral("SceneScreen"), [](const PageArgs& a) { return sceneScreen(a); }},
      {QStringLiteral("GuestRoomPage"), [](const PageArgs&) { return new GuestRoomPage; }},
      {QStringLiteral("GuestRoomManagementPage"), [](const PageArgs&) { return new GuestRoomManagementPage; }},
      {QStringLiteral("IaqPage"), [](const PageArgs&) { return new IaqPage; }},
      {QStringLiteral("UnitActivityPage"), [](const PageArgs&) { return new UnitActivityPage; }},
      {QStringLiteral("IaqMonitoringSettingsPage"), [](const PageArgs&) { return new IaqMonitoringSettingsPage; }},
      {QStringLiteral("HistoryPage"), [](const PageArgs&) { return new HistoryPage; }},
      {QStringLiteral("MSMPage"),
       [](const PageArgs& a) { return new MSMPage(a.appliedSearchField, a.appliedSearchText); }},
      {QStringLiteral("MSMSettingsPage"), [](const PageArgs&) { return new MSMSettingsPage; }},
      {QStringLiteral("ErrorReportMsmPage"),
       [](const PageArgs& a) -> QWidget* {
         // The same rule as for the layout viewer: the page works on the opener's holders, so
         // without them the not-ready page takes its place under the same title.
         return a.errorReportProvs ? static_cast<QWidget*>(new ErrorReportMsmPage(*a.errorReportProvs))
                                   : new NotReadyPage(QStringLiteral("ErrorReportMsmPage"), a.titleKey, a.embedded);
       }},
      {QStringLiteral("MsmReportSettingsPage"), [](const PageArgs&) { return new MsmReportSettingsPage; }},
      {QStringLiteral("QorDataAnalysisPage"),
       [](const PageArgs& a) {
         // Unlike the holders above, missing report settings do not stop the page: it starts from
         // an empty document. Settings that are there are copied by the conditional.
         return new QorDataAnalysisPage(a.reportSettings ? *a.reportSettings : boost::json::object{});
       }},
      {QStringLiteral("ModifyScheduleCalendarPage2"), [](const PageArgs&) { return new ModifyScheduleCalendarPage2; }},
  };
  // The favourite settings link to the device, group and scene settings.
  static const bool linked = [] {
    // These are factories and not widgets, so nothing is made until a link is followed. They
    // construct the three pages directly and not through the table; an entry replaced with set()
    // therefore changes what make() returns but not where these links lead.
    FavouriteSettingsPage::linkedPages() = {[] { return static_cast<QWidget*>(new DeviceSettingsPage); },
                                            [] { return static_cast<QWidget*>(new GroupSettingsPage); },
                                            [] { return static_cast<QWidget*>(new SceneSettingsPage); }};
    // The value has no meaning of its own. It gives the static something to be initialised with,
    // which is what makes the lambda run once and not on every call of entries().
    return true;
  }();
  // Nothing reads the variable, so this keeps the compiler from warning about it.
  Q_UNUSED(linked);
  return table;
}

// Every call makes a new widget; nothing is cached here. The factories in this table pass no
// parent, so placing and owning the page is up to the opener.
QWidget* PageTable::make(const QString& name, const PageArgs& args) {
  const auto it = entries().constFind(name);
  // The second test looks at the std::function itself, because calling an empty one throws. The
  // factory is called through the iterator, so it must not change the table while it runs.
  if (it != entries().constEnd() && *it) return (*it)(args);
  return new NotReadyPage(name, args.titleKey, args.embedded);
}

// True says that a factory is registered, not that the real page will come out of it:
// "LayoutViewerPage" has an entry, yet make() gives a NotReadyPage for it when no selected layout
// is handed over.
bool PageTable::has(const QString& name) { return entries().contains(name); }

// An existing entry of that name is replaced, and removing an unknown name does nothing. The
// built-in entries are in place before the change is made, even when this is the first use of the
// table, so they cannot overwrite it later.
void PageTable::set(const QString& name, Factory factory) {
  if (factory)
    entries().insert(name, std::move(factory));
  else
    entries().remove(name);
}

// The parameter `name` has been moved from once the initialiser list is done, so the body must
// read m_name instead.
NotReadyPage::NotReadyPage(QString name, QString titleKey, bool embedded, QWidget* parent)
    : ZelmoPage(parent), m_name(std::move(name)), m_embedded(embedded) {
  title = std::move(titleKey);
  // The name tells which page is absent: for "ReportPage" the object is called
  // "notReady:ReportPage". The empty screen inside it is plainly "notReady", whatever the page.
  setObjectName(QStringLiteral("notReady:") + m_name);
}

QWidget* NotReadyPage::build() {
  ZelmoPage::build();
  // Inside another page (a main tab, a home view) the page names itself in its own words;
  // on a route of its own its app bar does.
  auto* empty =
      m_embedded ? new EmptyScreen(QStringLiteral("assets/icons/no_data.svg"), title, QStringLiteral("page_not_ready"))
                 : new EmptyScreen(QStringLiteral("assets/icons/no_data.svg"), QStringLiteral("page_not_ready"));
  empty->setObjectName(QStringLiteral("notReady"));
  QList<QWidget*> items{empty};
  // The body is not assigned here but left to the base class. The callback captures by reference,
  // so it may run only while build() is still active.
  QuickBuild(
      [&] {
        // An embedded page makes no bar of its own, as its title already stands in the empty
        // screen.
        if (!m_embedded) appBar = createAppBar(titleLabel(), {.leading = leading});
      },
      items);
  return body;
}

}  // namespace zelmo
