// What the user meets when a request's outcome is unknown or an editor is left: the manager's
// site and region editors in their sheets ask before dropping changes, however the sheet is
// closed; a password change without answer logs in again with the password that holds and
// keeps only a proven one; an editor that found its new item after a reread says it edits
// it; an operation without answer is no refusal; the schedule list keeps the focus while it
// is read again.
// Loopback addresses 127.B.173.N: 1 for discovery, 2-39 the manager demos, 40 and up the
// demo sites (and their proxies).
#include "support/test_main.h"
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/commands/site_commands.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/settings/credential_store.h"
#include "ZelmoLib/timing.h"
#include "ZelmoPage/equipment/device_operation_page.h"
#include "ZelmoPage/equipment/group_operation_page.h"
#include "ZelmoPage/equipment/point_sheet.h"
#include "ZelmoPage/guest/guest_room_location_pages.h"
#include "ZelmoPage/iaq/iaq_settings_pages.h"
#include "ZelmoPage/msm/modify_msm_region_settings_page.h"
#include "ZelmoPage/msm/modify_msm_site_settings_page.h"
#include "ZelmoPage/msm/msm_settings_page.h"
#include "ZelmoPage/scenes/modify_scene_settings.h"
#include "ZelmoPage/scenes/scene_settings_page.h"
#include "ZelmoPage/schedules/schedule_settings_page.h"
#include "ZelmoPage/settings/device_settings_page.h"
#include "ZelmoPage/settings/modify_device_settings_page.h"
#include "ZelmoPage/settings/modify_user_page.h"
#include "ZelmoPage/settings/user_admin_page.h"
#include "ZelmoPage/shell/login_page.h"
#include "ZelmoPage/shell/password_page.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/keyed_region.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/scenes/operation_screen.h"
#include "fixtures/cut_proxy.h"
#include "fixtures/simulated_site.h"
#include "frame_support.h"
#include "frozen_rig.h"
#include "root_view.h"
#include "settings_support.h"
#include "fixtures/simulated_session.h"
#include "support/test_support.h"
#include "tst_msm_rig.h"

namespace tst_unknown_outcomes {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::SimulatedSite;
namespace bj = boost::json;
using namespace std::chrono_literals;

namespace {

constexpr int kBlock = 173;
int g_nextSite = 40;
QHostAddress siteAddress() { return loopbackAddress(kBlock, g_nextSite++); }

QString word(const char* key) { return rsys().getWord(QString::fromLatin1(key)); }

template <class P>
P* waitVisible(QWidget* in, const QString& name = {}) {
  P* found = nullptr;
  waitUntil([&] { return (found = visibleChild<P>(in, name)) != nullptr; });
  settle();
  return found;
}

// The demo site behind a proxy that freezes mid-save, on this program's addresses.
struct FrozenRig : FreezingSite {
  FrozenRig()
      : FreezingSite(loopbackAddress(kBlock, g_nextSite), loopbackAddress(kBlock, g_nextSite + 1),
                     QStringLiteral("02:00:00:5a:00:73")) {
    g_nextSite += 2;
  }
};

// The sheet that holds `inside`, closed the way the user chose.
void dismissSheet(QWidget* root, QWidget* inside, const QString& way) {
  Route* route = Route::of(inside);
  QVERIFY(route);
  if (way == "close button") {
    QVERIFY(clickNamed(route, "sheetClose"));
  } else if (way == "Escape") {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && route->isAncestorOf(focus) ? focus : route, Qt::Key_Escape);
  } else if (way == "barrier") {
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
  } else {
    // Dragged down by most of its height.
    QWidget* panel = route->content();
    const QPoint from = panel->geometry().topLeft() + QPoint(panel->width() / 2, 4);
    const QPoint to = from + QPoint(0, panel->height() * 8 / 10);
    QMouseEvent press(QEvent::MouseButtonPress, from, route->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(route, &press);
    QMouseEvent move(QEvent::MouseMove, to, route->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(route, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, route->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(route, &release);
  }
  settle();
  Q_UNUSED(root);
}

// The texts of the title the user sees for `page`: its bar's title, or the heading of the
// sheet that holds it, and the name screen readers know the sheet by.
QStringList shownTitles(ZelmoPage* page) {
  QStringList out;
  for (auto* label : page->findChildren<FittedLabel*>())
    if (label->isVisible()) out << label->text();
  for (QWidget* w = page; w; w = w->parentWidget())
    if (w->objectName() == QLatin1String("bottomSheetBox")) {
      out << w->accessibleName();
      for (auto* label : w->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (label->isVisible()) out << label->text();
    }
  return out;
}

}  // namespace

class TstUnknownOutcomes : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanup() {
    rsys().clearPages();
    settle();
  }

  void managerEditorsAskBeforeClosing_data();
  void managerEditorsAskBeforeClosing();
  void passwordChangeWithoutAnswer_data();
  void passwordChangeWithoutAnswer();
  void passwordChangedLate();
  void foundItemIsEdited_data();
  void foundItemIsEdited();
  void operationWithoutAnswer_data();
  void operationWithoutAnswer();
  void scheduleListKeepsFocusWhileRead();
  void secondClientWhileUnsure_data();
  void secondClientWhileUnsure();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstUnknownOutcomes::initTestCase() {
  m_env = SimulatedSite::prepareProcess("unknown-outcomes", loopbackAddress(kBlock, 1));
  QVERIFY(test::await(rsys().load()));
}

void TstUnknownOutcomes::managerEditorsAskBeforeClosing_data() {
  QTest::addColumn<QString>("editor");
  QTest::addColumn<QString>("way");
  QTest::addColumn<bool>("changed");
  for (const char* editor : {"site", "region"}) {
    for (const char* way : {"close button", "Escape", "barrier", "drag"})
      QTest::addRow("%s, %s", editor, way) << editor << way << true;
    QTest::addRow("%s unchanged", editor) << editor << "close button" << false;
  }
}

// A sheet editor with changes asks "Discard changes?" however it is closed, stays when told
// no and closes when told yes; without changes it closes at once.
void TstUnknownOutcomes::managerEditorsAskBeforeClosing() {
  QFETCH(QString, editor);
  QFETCH(QString, way);
  QFETCH(bool, changed);
  MsmRig rig(kBlock);
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* page = new MSMSettingsPage;
  rig.root->setScreen(page);
  QVERIFY(waitUntil([&] { return page->loadState().value() == settings::LoadState::Done; }));
  settle();
  QPointer<ZelmoPage> shown;
  if (editor == "site") {
    QVERIFY(clickWhenShown(page, "siteRow:s1"));
    auto* site = waitVisible<ModifyMSMSiteSettingsPage>(rig.root.get());
    QVERIFY(site && site->isEditMode());
    QTRY_VERIFY(visibleChild<ZelmoTextInput>(site, "input:floor_area"));
    if (changed) typeInto(site, "input:floor_area", "240");
    shown = site;
  } else {
    auto* tabs = page->findChild<TabSelection*>("msmTabs");
    QVERIFY(tabs);
    QTest::mouseClick(tabs->tabs()[1], Qt::LeftButton);
    settle();
    QVERIFY(waitUntil([&] { return page->loadState().value() == settings::LoadState::Done; }));
    auto* regions = waitVisible<ArrangeableList2>(page, "msmRegionList");
    QVERIFY(regions);
    QTest::mouseClick(regions->view()->viewport(), Qt::LeftButton, {}, regions->view()->rowRect(0).center());
    auto* region = waitVisible<ModifyMSMRegionSettingsPage>(rig.root.get());
    QVERIFY(region && region->isEditMode());
    if (changed) typeInto(region, "regionName", "West");
    shown = region;
  }
  QVERIFY(shown);
  const QString before = json::writeQ(rig.sites()) + json::writeQ(rig.documents());

  dismissSheet(rig.root.get(), shown, way);
  if (!changed) {
    QTRY_VERIFY(!shown || !shown->isVisible());
    QVERIFY(!dialogShows(rig.root.get(), "discard_changes"));
    return;
  }
  QTRY_VERIFY(dialogShows(rig.root.get(), "discard_changes"));
  QVERIFY(answerDialog(rig.root.get(), "cancel"));
  QVERIFY(shown && shown->isVisible());
  dismissSheet(rig.root.get(), shown, way);
  QTRY_VERIFY(dialogShows(rig.root.get(), "discard_changes"));
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY(!shown || !shown->isVisible());
  // Nothing was saved.
  QCOMPARE(json::writeQ(rig.sites()) + json::writeQ(rig.documents()), before);
}

void TstUnknownOutcomes::passwordChangeWithoutAnswer_data() {
  QTest::addColumn<bool>("reached");
  QTest::newRow("the controller took it") << true;
  QTest::newRow("it never reached the controller") << false;
}

// A password change without answer: the next login tries the new password, then the old
// one, and logs in with the one the controller holds. The credential store keeps the old
// password until a login proved the new one.
void TstUnknownOutcomes::passwordChangeWithoutAnswer() {
  QFETCH(bool, reached);
  FrozenRig rig;
  QVERIFY(rig.start());
  const QString old = SimulatedSite::kAdminPassword;
  const QString fresh = QStringLiteral("Night-Shift42");
  QVERIFY(test::await(rsys().updateLoginInfo(SimulatedSite::kAdmin, old, true)));
  QCOMPARE(rig.storedPassword().value_or(QString()), old);
  auto* page = new PasswordPage;
  rig.root->navigator()->pushRoute(page);
  settle();
  page->newPassword.set(fresh);
  page->confirmation.set(fresh);
  launch(page->save());
  QTRY_VERIFY(dialogShows(rig.root.get(), "conf_save"));
  rig.freezeOn(reached ? QStringLiteral("change_passwd") : QString());
  QVERIFY(answerDialog(rig.root.get()));
  // The dialogs that show `key`, however many are open.
  const auto panelsSaying = [&](const char* key) {
    QList<QWidget*> panels;
    for (QWidget* panel : rig.root->findChildren<QWidget*>(QStringLiteral("dialogPanel"))) {
      if (!panel->isVisible()) continue;
      for (QLabel* l : panel->findChildren<QLabel*>(QStringLiteral("dialogText")))
        if (l->isVisible() && l->text().contains(rsys().getWord(QString::fromLatin1(key)))) panels << panel;
    }
    return panels;
  };
  // "May have been applied" until the login that settles which password holds; then what
  // that login proved, in its place: one message, and the last word is the true one.
  const char* truth = reached ? "pass_change_applied" : "pass_change_not_applied";
  QTRY_COMPARE_WITH_TIMEOUT(panelsSaying(truth).size(), 1, kWaitMs);
  QCOMPARE(panelsSaying("save_unknown").size(), 0);
  QCOMPARE(rig.accountPassword(SimulatedSite::kAdmin), reached ? fresh : old);
  QVERIFY(rig.loggedInAgain());
  QVERIFY(!rig.conn->passwordUnsure());
  // The credential store keeps the password that login proved.
  QTRY_COMPARE(rig.storedPassword().value_or(QString()), reached ? fresh : old);
  QVERIFY(clickNamed(panelsSaying(truth).first(), QStringLiteral("ok")));
  settle();
  // A later login says nothing more.
  rig.conn->logout();
  QVERIFY(test::await(rig.conn->login(SimulatedSite::kAdmin, reached ? fresh : old)));
  settle();
  QCOMPARE(panelsSaying(truth).size(), 0);
  QCOMPARE(panelsSaying("save_unknown").size(), 0);
}

// A change without answer that the controller carries out only after the login that found
// it not taken: the next automatic login, with the old password, is refused. The login page
// says that the last change may have been carried out and offers its new password, which
// logs in.
void TstUnknownOutcomes::passwordChangedLate() {
  FrozenRig rig;
  QVERIFY(rig.start());
  const QString old = SimulatedSite::kAdminPassword;
  const QString fresh = QStringLiteral("Late-Shift42");
  // The entry a login from the login page connects with.
  const auto& ident = rig.site.sim().server().identity();
  rsys().localSettings.ctrl[json::toStd(rig.mac)] =
      boost::json::object{{"macaddr", json::fromQ(rig.mac)},   {"ipaddr", json::fromQ(rig.proxyAt.toString())},
                          {"model", json::fromQ(ident.model)}, {"version", json::fromQ(ident.version)},
                          {"name", json::fromQ(ident.name)},   {"user", json::fromQ(SimulatedSite::kAdmin)}};
  QVERIFY(test::await(rsys().updateLoginInfo(SimulatedSite::kAdmin, old, true)));
  // What the main page does with a refused login of the connection's own.
  QObject::connect(rig.conn.get(), &ZelmoController::loginRefused, rig.root.get(),
                   [&rig] { LoginPage::showInPlaceOf(rig.root->navigator()->host(), true); });
  auto* page = new PasswordPage;
  rig.root->navigator()->pushRoute(page);
  settle();
  page->newPassword.set(fresh);
  page->confirmation.set(fresh);
  launch(page->save());
  QTRY_VERIFY(dialogShows(rig.root.get(), "conf_save"));
  rig.freezeOn(QString());  // the change never reaches the controller
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY_WITH_TIMEOUT(dialogShows(rig.root.get(), "pass_change_not_applied"), kWaitMs);
  QVERIFY(answerDialog(rig.root.get()));
  QVERIFY(rig.loggedInAgain());
  QCOMPARE(rig.conn->passwordMaybeChanged(), std::optional<QString>(fresh));
  // The controller carries the change out now; then the link drops.
  for (auto& [id, v] : rig.section("accounts"))
    if (v.is_object() && json::stringOr(v.as_object(), "name") == SimulatedSite::kAdmin)
      v.as_object()["passwd"] = json::fromQ(fresh);
  rig.freezeOn(QString());
  QTRY_COMPARE_WITH_TIMEOUT(rsys().logoutReason.value(), QString("pass_maybe_changed"), kWaitMs);
  QTRY_VERIFY_WITH_TIMEOUT(dialogShows(rig.root.get(), "pass_offer_new"), kWaitMs);
  // The page goes once the new connection is in: held by a guarded pointer.
  QPointer<LoginPage> login = waitVisible<LoginPage>(rig.root.get());
  QVERIFY(login);
  auto* failure = login->findChild<QLabel*>("failureLine");
  QVERIFY(failure);
  QCOMPARE(failure->text(), rsys().getWord("pass_maybe_changed"));
  // (This rig's entry keeps no account name: the user's, as typed.)
  login->user.set(SimulatedSite::kAdmin);
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(login->passwdCopy, fresh);
  // A new connection logs in with the new password: the only one the controller now takes.
  QTRY_VERIFY_WITH_TIMEOUT(rsys().current() && rsys().current() != rig.conn.get() &&
                               rsys().current()->loginStatus().value() == QLatin1String("login"),
                           kWaitMs);
  if (login) QCOMPARE(login->passwdCopy, fresh);
}

void TstUnknownOutcomes::foundItemIsEdited_data() {
  QTest::addColumn<QString>("editor");
  QTest::newRow("scene") << "scene";
  QTest::newRow("account") << "account";
  QTest::newRow("guest-room location") << "location";
  QTest::newRow("air-quality room") << "iaq";
}

// An add whose outcome was unknown, found on the controller by the reread: the editor's title
// says it edits that item, and so does what screen readers know the page by.
void TstUnknownOutcomes::foundItemIsEdited() {
  QFETCH(QString, editor);
  FrozenRig rig;
  QVERIFY(rig.start(editor == "account" ? QSize(600, 720) : QSize(1280, 720)));
  QPointer<EditorPage> page;
  QString editKey;
  QString addKey;
  if (editor == "scene") {
    ModifySceneSettingsPage* scene = rig.newSceneWithOneAction("Frozen title");
    QVERIFY(scene);
    page = scene;
    editKey = "edit_scene";
    addKey = "add_scene";
    rig.freezeOn("scene");
    QVERIFY(clickNamed(scene, "save"));
  } else if (editor == "account") {
    auto* list = new UserAdminPage;
    rig.root->setScreen(list);
    QTRY_VERIFY(list->accountLoad.value() == settings::LoadState::Done);
    QVERIFY(clickWhenShown(list, "addAccount"));
    auto* user = waitVisible<ModifyUserPage>(rig.root.get());
    QVERIFY(user && !user->isEdit());
    QTest::keyClicks(user->findChild<ZelmoTextInput*>("userNameInput")->editor(), "late_shift");
    QTest::keyClicks(user->findChild<ZelmoTextInput*>("passwordInput")->editor(), "lateshift42");
    settle();
    page = user;
    editKey = "edit_account";
    addKey = "add_account";
    rig.freezeOn("add_account");
    QVERIFY(clickNamed(user, "saveAction"));
  } else if (editor == "iaq") {
    test::await(rig.conn->sites().loadRoomIaqData());
    auto* list = new IaqMonitoringSettingsPage;
    rig.root->setScreen(list);
    settle();
    QVERIFY(clickNamed(rig.root.get(), "addRoom"));
    auto* room = waitVisible<ModifyIaqMonitoringSettingsPage>(rig.root.get());
    QVERIFY(room && !room->selectedId);
    QTest::keyClicks(room->findChild<ZelmoTextInput*>("roomName")->editor(), "Annex air");
    room->openThresholds(std::nullopt);
    auto* thresholds = waitVisible<ModifyIaqMonitoringRoomSettings>(rig.root.get());
    QVERIFY(thresholds);
    thresholds->chosen.set("v3");
    settle();
    thresholds->firstText.set("800");
    thresholds->secondText.set("1200");
    QVERIFY(clickNamed(thresholds, "doneThresholds"));
    settle();
    QCOMPARE(int(room->devices.size()), 1);
    page = room;
    editKey = "edit_iaq_room";
    addKey = "add_iaq_room";
    rig.freezeOn("save_json");
    QVERIFY(clickNamed(room, "saveAction"));
  } else {
    auto* list = new GuestRoomLocationSettingsPage;
    rig.root->setScreen(list);
    QTRY_VERIFY(list->load.value() == settings::LoadState::Done);
    QVERIFY(clickWhenShown(list, "addLocation"));
    auto* location = waitVisible<ModifyGuestRoomLocationPage>(rig.root.get());
    QVERIFY(location && !location->candidates.isEmpty());
    location->name.set("Annex");
    location->selection.set(SelectionMap{{location->candidates.first(), true}});
    settle();
    page = location;
    editKey = "edit_location";
    addKey = "add_location";
    rig.freezeOn("save_json");
    QVERIFY(clickNamed(location, "saveLocation"));
  }
  QVERIFY(shownTitles(page).contains(word(addKey.toLatin1())));
  QTRY_VERIFY(dialogShows(rig.root.get(), "save_unknown"));
  QVERIFY(answerDialog(rig.root.get()));
  QVERIFY(rig.loggedInAgain());
  QVERIFY(waitUntil([&] { return !page || !page->saveUnsure.value(); }));
  QVERIFY(page);
  const QStringList titles = shownTitles(page);
  QVERIFY2(titles.contains(word(editKey.toLatin1())) && !titles.contains(word(addKey.toLatin1())),
           qPrintable(titles.join(" | ")));
  QCOMPARE(page->accessibleName(), word(editKey.toLatin1()));
  if (editor == "iaq") {
    // The second save changes the room it found, and is not refused for the room's name.
    QVERIFY(qobject_cast<ModifyIaqMonitoringSettingsPage*>(page.data())->selectedId);
    QVERIFY(clickNamed(page, "saveAction"));
    QTRY_VERIFY(dialogShows(rig.root.get(), "succeed") || dialogShows(rig.root.get(), "same_name"));
    QVERIFY(dialogShows(rig.root.get(), "succeed"));
    QVERIFY(answerDialog(rig.root.get()));
  }
}

void TstUnknownOutcomes::operationWithoutAnswer_data() {
  QTest::addColumn<QString>("sheet");
  QTest::newRow("point") << "point";
  QTest::newRow("group") << "group";
}

// An operation whose answer never came may have been carried out: the sheet says so (never
// "set_fail"; the group sheet in its line, once) and, once the link is back, shows what the
// controller holds.
void TstUnknownOutcomes::operationWithoutAnswer() {
  QFETCH(QString, sheet);
  FrozenRig rig;
  QVERIFY(rig.start());
  if (sheet == "point") {
    QVERIFY(openPointSheet(rig.root.get(), "sw3"));
    auto* page = waitVisible<DeviceOperationPage>(rig.root.get());
    QVERIFY(page);
    IconStateButton* power = nullptr;
    for (auto* b : page->findChildren<IconStateButton*>())
      if (b->isVisible() && b->asset().endsWith("power.svg")) power = b;
    QVERIFY(power);
    QCOMPARE(power->shownLabelKey(), QString("off"));
    rig.freezeOn("op");
    QTest::mouseClick(power, Qt::LeftButton, {}, power->rect().center());
    QTRY_VERIFY(dialogShows(rig.root.get(), "save_unknown"));
    QVERIFY(!dialogShows(rig.root.get(), "set_fail"));
    QVERIFY(answerDialog(rig.root.get()));
    QVERIFY(rig.loggedInAgain());
    // The site switched it on: the sheet shows it.
    QCOMPARE(json::stringOr(rig.section("points")["sw3"].as_object(), "stat"), QString("on"));
    QTRY_COMPARE(power->shownLabelKey(), QString("on"));
  } else {
    auto* page = new GroupOperationPage(json::parseObject(R"({"id":"grp1","ac":["sp"]})").value());
    rig.root->navigator()->pushRoute(page);
    settle();
    const double target = page->setpoint.value() == 24.0 ? 23.0 : 24.0;
    rig.freezeOn("op");
    page->setpoint.set(target);
    QTRY_COMPARE_WITH_TIMEOUT(page->status.value(), rsys().getWord("save_unknown"), kWaitMs);
    QVERIFY(rig.loggedInAgain());
    QVERIFY(!dialogShows(rig.root.get(), "set_fail"));
    QVERIFY(!dialogShows(rig.root.get(), "save_unknown"));
  }
}

// The schedule list read again after a switch toggled by keys: the tiles stay while it is
// read, the focus stays on the switch, and a spinner that takes no focus tells screen
// readers that it is loading.
void TstUnknownOutcomes::scheduleListKeepsFocusWhileRead() {
  fixtures::SimulatedSession s(siteAddress());
  QVERIFY(s.logIn());
  auto root = shownRoot({1280, 720});
  auto* page = new ScheduleSettingsPage;
  root->setScreen(page);
  QWidget* sw = waitVisible<QWidget>(page, "enable_prog1");
  QVERIFY(sw);
  auto* list = page->findChild<KeyedRegion*>("programList");
  QVERIFY(list);
  root->activateWindow();
  sw->setFocus(Qt::TabFocusReason);
  QCOMPARE(QApplication::focusWidget(), sw);
  struct Seen {
    QString focus;
    QString spinnerName;
    bool spinnerFocusable = false;
  };
  std::vector<Seen> whileReading;
  QObject::connect(list, &KeyedRegion::rebuilt, page, [&] {
    if (page->load.value() != int(ScheduleSettingsPage::Load::Running)) return;
    QWidget* focus = QApplication::focusWidget();
    Seen seen{
        focus && list->isAncestorOf(focus) ? focus->objectName() : QStringLiteral("(outside the list)"), {}, false};
    if (auto* spinner = visibleChild<QWidget>(list, "loadSpinner")) {
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(spinner);
      seen.spinnerName = a ? a->text(QAccessible::Name) : QString();
      seen.spinnerFocusable = spinner->focusPolicy() != Qt::NoFocus;
    }
    whileReading.push_back(seen);
  });
  QTest::keyClick(sw, Qt::Key_Space);
  QVERIFY(waitUntil([&] { return !whileReading.empty(); }));
  QVERIFY(waitUntil([&] { return page->load.value() == int(ScheduleSettingsPage::Load::Done); }));
  settle();
  for (const Seen& seen : whileReading) {
    QCOMPARE(seen.focus, QString("enable_prog1"));
    QCOMPARE(seen.spinnerName, word("loading"));
    QVERIFY(!seen.spinnerFocusable);
  }
  QWidget* focus = QApplication::focusWidget();
  QVERIFY(focus && focus->objectName() == "enable_prog1");
}

void TstUnknownOutcomes::secondClientWhileUnsure_data() {
  QTest::addColumn<QString>("editor");
  QTest::addColumn<bool>("applied");     // whether the save without answer reached the site
  QTest::addColumn<bool>("covered");     // whether a full-screen page covers the editor meanwhile
  QTest::addColumn<bool>("noticeOpen");  // whether the save's notice is still open then
  for (const char* editor : {"device", "scene"}) {
    QTest::addRow("%s, saved without answer", editor) << editor << true << false << false;
    QTest::addRow("%s, lost on the way", editor) << editor << false << false << false;
    QTest::addRow("%s, covered when the link is back", editor) << editor << true << true << false;
    QTest::addRow("%s, its notice still open when the link is back", editor) << editor << true << false << true;
  }
}

// A rename without answer; while the link is down another client renames the same item (and
// gives it another icon). Once the link is back the editor keeps what was typed and says,
// beside it, what the controller now holds (a covered editor at its next save; the icon
// named alone, never by its file name); nothing goes out until the user has seen
// that, and the save after it sends the typed name knowingly.
void TstUnknownOutcomes::secondClientWhileUnsure() {
  QFETCH(QString, editor);
  QFETCH(bool, applied);
  QFETCH(bool, covered);
  QFETCH(bool, noticeOpen);
  FrozenRig rig;
  QVERIFY(rig.start());
  // The other client, straight on the site.
  std::unique_ptr<ZelmoController> other = rig.site.connection();
  QVERIFY(SimulatedSite::logIn(*other));
  // The link comes back when the test says so, after the other client's change.
  test::TimingScope slow;
  slow->reconnectShort = slow->reconnectMedium = slow->reconnectLong = 60s;
  const bool scene = editor == "scene";
  const QString typed = scene ? QStringLiteral("All off X") : QStringLiteral("Lighting 2");
  const QString peer = scene ? QStringLiteral("All off peer") : QStringLiteral("Lighting peer");
  QString id;
  QPointer<EditorPage> page;
  if (scene) {
    QVERIFY(!rig.conn->model().sceneIdList().isEmpty());
    id = rig.conn->model().sceneIdList().first();
    auto* list = new SceneSettingsPage;
    rig.root->navigator()->pushRoute(list);
    settle();
    list->openEditor(id);
    page = waitVisible<ModifySceneSettingsPage>(rig.root.get());
    QVERIFY(page);
    typeInto(page, "sceneName", typed);
  } else {
    id = QStringLiteral("sw1");
    auto* list = new DeviceSettingsPage;
    rig.root->setScreen(list);
    settle();
    list->openEditor(id);
    page = waitVisible<ModifyDeviceSettingsPage>(rig.root.get());
    QVERIFY(page);
    typeInto(page, "nameInput", typed);
  }
  const QString saveButton = scene ? QStringLiteral("save") : QStringLiteral("saveAction");
  // The item's name as the site holds it.
  const auto stored = [&] {
    return json::stringOr(rig.section(scene ? "scenes" : "points")[json::toStd(id)].as_object(), "name");
  };
  rig.freezeOn(applied ? (scene ? QStringLiteral("scene") : QStringLiteral("op")) : QString());
  QVERIFY(clickNamed(page, saveButton));
  QTRY_VERIFY(dialogShows(rig.root.get(), "save_unknown"));
  if (!noticeOpen) QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY(rig.conn->loginStatus().value() != QLatin1String("login"));
  QVERIFY(page->saveUnsure.value());
  // Meanwhile the other client renames the item.
  // (and gives it another icon, which a file name would not tell the user)
  const QString peerIcon = QStringLiteral("Peer_icon.png");
  const Sent renamed = scene
                           ? test::await(other->equipment().modifyScene(
                                 id, SceneChange{peer, peerIcon, json::stringOr(other->model().sceneData(id), "owner"),
                                                 json::getObject(other->model().sceneData(id), "action")
                                                     ? *json::getObject(other->model().sceneData(id), "action")
                                                     : bj::object()}))
                           : test::await(other->equipment().operate(
                                 id, bj::object{{"name", json::fromQ(peer)}, {"icon", json::fromQ(peerIcon)}}));
  QVERIFY2(renamed.isAnswered(), qPrintable(renamed.word()));
  QCOMPARE(stored(), peer);
  QPointer<QWidget> cover;
  if (covered) {
    cover = new QWidget;
    rig.root->navigator()->pushRoute(cover);
    settle();
    QVERIFY(!page->isVisible());
  }
  QVERIFY(rig.conn->reconnectNow());
  QVERIFY(rig.loggedInAgain());
  QVERIFY(waitUntil([&] { return page && !page->saveUnsure.value(); }));
  if (covered) {
    // Nothing is said over the page on top; the next save says it and sends nothing.
    settle();
    QVERIFY(!dialogShows(rig.root.get(), "reread_differs"));
    Route::of(cover)->close();
    settle();
    QVERIFY(clickNamed(page, saveButton));
  }
  // Said beside what was typed, which stays; the controller keeps the other client's name.
  QTRY_VERIFY(dialogShows(rig.root.get(), "reread_differs"));
  const QString said = dialogText(rig.root.get());
  QVERIFY2(said.contains(peer) && said.contains(typed), qPrintable(said));
  QVERIFY2(!said.contains(peerIcon), qPrintable(said));
  QVERIFY2(said.contains(word("held_part_differs").arg(word("icon"))), qPrintable(said));
  QVERIFY(page);
  QCOMPARE(page->findChild<ZelmoTextInput*>(scene ? "sceneName" : "nameInput")->editor()->text(), typed);
  const auto heldName = [&] {
    return scene ? json::stringOr(rig.conn->model().sceneData(id), "name")
                 : json::stringOr(*rig.conn->model().pointData(id), "name");
  };
  QCOMPARE(heldName(), peer);
  // A save before the notice was answered sends nothing.
  if (auto* device = qobject_cast<ModifyDeviceSettingsPage*>(page.data()))
    launch(device->_save());
  else
    launch(qobject_cast<ModifySceneSettingsPage*>(page.data())->save());
  settle();
  QCOMPARE(stored(), peer);
  QVERIFY(answerDialog(rig.root.get()));
  QVERIFY(!dialogShows(rig.root.get(), "reread_differs"));
  // One notice told the return: none said before it is left behind.
  settle();
  QCOMPARE(dialogText(rig.root.get()), QString());
  // Seen: the next save sends what was typed.
  QVERIFY(clickNamed(page, saveButton));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QCOMPARE(stored(), typed);
}

ZELMO_TEST_MAIN(TstUnknownOutcomes)

}  // namespace tst_unknown_outcomes

#include "tst_unknown_outcomes.moc"
