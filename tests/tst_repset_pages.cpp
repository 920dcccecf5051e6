// The report settings page end to end against the simulator: what it loads, what its
// rules make of it and what "save" stores; items the page could not read are neither
// editable nor sent, and a refused step stops the sequence (addresses 127.B.38.N).
#include "support/test_main.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include "ZelmoLib/report_settings/report_settings_model.h"
#include "ZelmoLib/timing.h"
#include "ZelmoPage/qor/qor_unit_price_settings_page.h"
#include "ZelmoPage/report_settings/report_settings_page.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/expand_switch_tile.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/qor/qor_tariff_widgets.h"
#include "ZelmoWidget/report_settings/energy_category_list.h"
#include "ZelmoWidget/report_settings/meter_group_list.h"
#include "a11y_audit.h"
#include "settings_support.h"
#include "support/timing_scope.h"

namespace tst_repset_pages {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::SimulatedSite;
using Failure = sim::SiteModel::Failure;
namespace rs = report_settings;
namespace bj = boost::json;

namespace {

// Text that is no JSON object gives an empty object, so a slip in a literal below shows up as
// missing data and not as a parse error.
bj::object parse(const char* text) { return json::parseObject(text).value_or(bj::object{}); }

// Meters of both usages, a category and a tenant on top of the demo site; `qor` offers QOR
// billing.
// These cases count meters exactly: the site's own meters make way for the case's.
void dropSiteMeters(SettingsRig& rig) {
  auto& points = rig.section("points");
  // The ids are copied first and erased after the loop: erasing while walking the object would
  // invalidate its iterators, and the keys are only views into it.
  std::vector<std::string> meters;
  for (const auto& [id, p] : points)
    if (const auto* o = p.if_object()) {
      const QString usage = json::stringOr(*o, "usage");
      if (usage == QLatin1String("emeter") || usage == QLatin1String("wmeter")) meters.emplace_back(id);
    }
  for (const auto& id : meters) points.erase(id);
}

void prepare(SettingsRig& rig, bool qor) {
  // What the cases below rely on: em1 is held by the category "Lights", em2 by the generator and
  // wm1 by water consumption, so wm2 is the one meter still free. Called before the rig starts, so
  // that the page's first reads already meet this data.
  dropSiteMeters(rig);
  auto& points = rig.section("points");
  points["em1"] = parse(R"({"name":"Main","type":"Meter","usage":"emeter","icon":"meter"})");
  points["em2"] = parse(R"({"name":"Solar","type":"SMeter","usage":"emeter","icon":"Meter.png"})");
  points["wm1"] = parse(R"({"name":"Tap","type":"Meter","usage":"wmeter","icon":"meter"})");
  points["wm2"] = parse(R"({"name":"Rain","type":"Meter","usage":"wmeter","icon":"meter"})");
  auto& functions = rig.section("functions");
  // `qor` is off in every prepared case, so QOR billing rests on `qor_billing` alone.
  functions["qor"] = false;
  functions["qor_billing"] = qor;
  rig.model()["report_settings"] = parse(
      R"({"start_month":3,"start_day":25,"categories":{"is_show_energy_categories":true,"is_energy_generator_enabled":false,)"
      R"("is_water_consumption_enabled":true,"is_recycled_water_enabled":false,)"
      R"("energy":{"100":{"is_enabled":true,"name":"Lights","points":["em1"]}},)"
      R"("energy_generator":{"name":"Gen","points":["em2"]},"water_consumption":{"points":["wm1"]},"recycled_water":{}}})");
  // The site keeps a tenant as an object with its points, while the page's tenants() holds the
  // bare list: this tenant reads {"Shop":["em1"]} there.
  rig.model()["tenants"] = parse(R"({"Shop":{"points":["em1"]}})");
  rig.model()["owner"] = parse(R"({"name":"Owner Ltd","addr1":"1 Street","tel":"123"})");
}

// Returns once no load is running, whether the loads went well or failed; a case that needs a
// certain outcome asks loadState() itself.
ReportSettingsPage* openPage(SettingsRig& rig) {
  auto* page = new ReportSettingsPage;
  rig.root->setScreen(page);
  waitUntil([&] { return !page->loadsRunning(); });
  settle();
  return page;
}

// The JSON text keeps the order of the members, so comparing it checks order as well as content.
// Indexing a boost::json object adds a null member for a missing key; where absence matters, ask
// contains() and not this.
QString stored(SettingsRig& rig, const char* section) { return json::writeQ(rig.model()[section]); }

// A missing group, a missing list and an empty list all read as an empty list here.
QStringList groupPoints(const bj::object& settings, const char* group) {
  const bj::object* cats = json::getObject(settings, "categories");
  const bj::object* g = cats ? json::getObject(*cats, group) : nullptr;
  const bj::array* points = g ? json::getArray(*g, "points") : nullptr;
  return points ? json::toStringList(*points) : QStringList();
}

// Several widgets may carry the same name, and findChildren() also returns hidden ones, so each is
// asked. Qt counts a widget as visible only when its parents are shown too.
bool visibleNamed(QWidget* in, const QString& name) {
  for (QWidget* w : in->findChildren<QWidget*>(name))
    if (w->isVisible()) return true;
  return false;
}

// Takes what the sheet holds by its "add" or "done" button.
void acceptSheet(SettingsRig& rig) {
  // A failed QVERIFY returns from this helper alone: the failure is recorded, but the calling case
  // runs on. The same holds for the other helpers here that check.
  QVERIFY(clickNamed(rig.root.get(), "sheetAccept"));
  settle();
}

// The question a sheet that holds what was typed asks before it goes, answered yes.
void letTypingGo(SettingsRig& rig) {
  // The question may come up only after some turns of the event loop, so it is waited for before
  // it is answered.
  QTRY_VERIFY(dialogShows(rig.root.get(), "discard_changes"));
  QVERIFY(answerDialog(rig.root.get()));
}

void closeSheet(SettingsRig& rig) {
  // With several crosses on show the last one found is taken; hidden ones are passed over.
  StdIconButton* close = nullptr;
  for (auto* b : rig.root->findChildren<StdIconButton*>("sheetClose"))
    if (b->isVisible()) close = b;
  QVERIFY(close);
  QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
  settle();
}

// Gives the last visible match, or null when there is none, so callers check it before use. A null
// name matches every object name, which finds a widget by its type alone.
template <class W>
W* visible(QWidget* in, const QString& name) {
  W* found = nullptr;
  for (W* w : in->findChildren<W*>(name))
    if (w->isVisible()) found = w;
  return found;
}

// Types at the end of the visible text field `name`, key by key.
void typeAtEnd(QWidget* in, const QString& name, const QString& text) {
  auto* input = visible<ZelmoTextInput>(in, name);
  QVERIFY2(input, qPrintable(name));
  input->editor()->setFocus();
  // Moves the cursor to the end without selecting anything, so the keys add to the text and
  // replace nothing: "Kit" followed by "chen" gives "Kitchen".
  input->editor()->end(false);
  QTest::keyClicks(input->editor(), text);
  settle();
}

// Null when no visible tile has the name. Only a closed tile is clicked, so calling it on an open
// one leaves it open; whether the click did open the tile is left for the caller to check.
ExpandSwitchTile* expand(ReportSettingsPage* page, const QString& tileName) {
  auto* tile = visible<ExpandSwitchTile>(page, tileName);
  if (!tile) return nullptr;
  QWidget* row = tile->findChild<QWidget*>("tileTitleRow");
  if (!tile->isExpanded()) QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2));
  settle();
  return tile;
}

// Taps the row of `id` in the choices of a meter list.
void tapChoice(MeterGroupList* meters, const QString& id) {
  QVERIFY(meters);
  auto* list = meters->findChild<MultiSelection*>();
  // The position in shownKeys() is used as the row in the view, which holds as long as the list
  // shows its keys in that order. An id that is not offered gives -1 and fails the check below.
  const int row = meters->shownKeys().indexOf(id);
  QVERIFY(list && list->isVisible() && row >= 0);
  // A row outside the viewport cannot be clicked. The events are processed after the scroll so
  // that rowRect() gives the place where the row has ended up.
  list->view()->scrollTo(list->view()->model()->index(row, 0));
  QCoreApplication::processEvents();
  QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, list->view()->rowRect(row).center());
  settle();
}

// Adds a category through its sheet, as a user does.
void addCategory(SettingsRig& rig, ReportSettingsPage* page, const QString& name) {
  // The tile is opened first, because the add button is shown inside it.
  QVERIFY(expand(page, "showCatTile"));
  QVERIFY(clickNamed(page, "addCategory"));
  settle();
  typeAtEnd(rig.root.get(), "categoryName", name);
  acceptSheet(rig);
}

// The QOR point list is answered only by the reply time-out, kept short meanwhile (yet long
// enough for the other reads and the steps taken while it runs on a loaded machine).
struct LateQorPoints {
  // This initialiser runs before the constructor's body, so it keeps the time-out as it was. The
  // destructor puts it back even when a failed check leaves the case early.
  std::chrono::milliseconds old = Timing::current().replyTimeout;
  explicit LateQorPoints(SettingsRig& rig) {
    Timing::current().replyTimeout = std::chrono::milliseconds(4000);
    // Just the next request for the list goes unanswered. Make this object before the page is
    // opened, as that is when the list is asked for.
    rig.site.sim().model().failOnce("qor_point_list", Failure::Silent);
  }
  ~LateQorPoints() { Timing::current().replyTimeout = old; }
};

// Opens the page and waits for its settings only.
ReportSettingsPage* openSettings(SettingsRig& rig) {
  auto* page = new ReportSettingsPage;
  rig.root->setScreen(page);
  // Waits for this one item, unlike openPage(), so other items may still be loading on return.
  // With LateQorPoints in place the QOR point list is.
  waitUntil([page] { return page->loadState(ReportSettingsPage::Settings) != ReportSettingsPage::Load::Running; });
  settle();
  return page;
}

// Reads what the site has stored; groupPoints() on page->settings() reads what the page holds,
// which may not be saved yet.
QStringList storedPoints(SettingsRig& rig, const char* group) {
  return groupPoints(rig.model()["report_settings"].as_object(), group);
}

}  // namespace

// Each case builds its own SettingsRig and alters the site's model before the start, so no case
// sees another's data. What they share is the process environment set up once in initTestCase().
class TstRepsetPages : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  // Runs after every case and lets pending events finish, so that they do not run into the next
  // one.
  void cleanup() { settle(); }

  void emptySettingsSaveDefaults();
  void loadedSettingsSavedBack();
  void monthMovesDay_data();
  void monthMovesDay();
  void failedSettingsLoadSaysSo_data();
  void failedSettingsLoadSaysSo();
  void failedItemRetried_data();
  void failedItemRetried();
  void emptyTenantNameIsNamed();
  void failedItemNeitherEditableNorSent_data();
  void failedItemNeitherEditableNorSent();
  void refusedStepStopsSequence();
  void categoryAddedWithHighestKey();
  void addButtonsShareOneLook();
  void waterListsExcludeEachOther();
  void categorySheetOutlivesLateLoad();
  void lateLoadLeavesTilesAndHoldsSave();
  void waterChoiceSurvivesRebuild_data();
  void waterChoiceSurvivesRebuild();
  void deletionKeepsOrder();
  void categorySwitchKeepsItsRow();
  void priceNotAsShownBlocksSave_data();
  void priceNotAsShownBlocksSave();
  void unbilledTenantPointKeptUntilRemoved();
  void tenantNameReadAsAnothersIsRefused();
  void sheetsTakeOnlyWhatIsAccepted_data();
  void sheetsTakeOnlyWhatIsAccepted();

 private:
  // Holds the temporary directory for as long as the test object lives; QTemporaryDir removes the
  // directory when it goes.
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstRepsetPages::initTestCase() {
  // Set before settingsAddress() is called, so that the address falls into this program's own
  // subnet.
  settingsSubnet() = 38;
  m_env = SimulatedSite::prepareProcess("repset-pages", settingsAddress(1));
  // The cases compare texts on screen with rsys().getWord(), so the words have to be loaded before
  // the first one runs.
  QVERIFY(test::await(rsys().load()));
}

void TstRepsetPages::emptySettingsSaveDefaults() {
  SettingsRig rig;
  // A controller that has never kept report settings.
  dropSiteMeters(rig);
  // The section is removed and not just emptied, so the page has to cope with its absence.
  rig.model().erase("report_settings");
  rig.section("functions")["qor_billing"] = false;
  rig.section("functions")["qor"] = false;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* page = openPage(rig);
  QCOMPARE(page->loadState(ReportSettingsPage::Settings), ReportSettingsPage::Load::Done);
  // The page holds month and day as text keys, the month counted from 0: "0" is January. They are
  // the defaults for settings that were never kept.
  QCOMPARE(page->startMonth.value(), QStringLiteral("0"));
  QCOMPARE(page->startDay.value(), QStringLiteral("1"));
  // Billing always has its section; with no meters on the site and QOR off, the water and tenant
  // sections stay hidden.
  QVERIFY(visibleNamed(page, "billingSection"));
  QVERIFY(!visibleNamed(page, "waterSection"));
  QVERIFY(!visibleNamed(page, "tenantSection"));
  QVERIFY(clickNamed(rig.root.get(), "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  // The defaults are written out in full, with month and day turned from the page's text keys back
  // into numbers.
  QCOMPARE(stored(rig, "report_settings"),
           QStringLiteral(R"({"start_month":0,"start_day":1,"categories":{"is_show_energy_categories":false,)"
                          R"("is_energy_generator_enabled":false,"is_water_consumption_enabled":false,)"
                          R"("is_recycled_water_enabled":false,"energy":{},"energy_generator":{},)"
                          R"("water_consumption":{},"recycled_water":{}}})"));
  // Without QOR nothing of the bills is sent.
  QVERIFY(!rig.model().contains("tenants"));
  QVERIFY(answerDialog(rig.root.get()));
}

void TstRepsetPages::loadedSettingsSavedBack() {
  SettingsRig rig;
  prepare(rig, true);
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  // Taken before the page is opened, to show below that a save without any edit writes back the
  // same text.
  const QString tenantsBefore = stored(rig, "tenants");
  auto* page = openPage(rig);
  QCOMPARE(page->startMonth.value(), QStringLiteral("3"));
  QCOMPARE(page->startDay.value(), QStringLiteral("25"));
  QVERIFY(page->showCategories.value());
  QVERIFY(visibleNamed(page, "waterSection"));
  QVERIFY(visibleNamed(page, "tenant:Shop"));
  QVERIFY(clickNamed(rig.root.get(), "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QCOMPARE(stored(rig, "tenants"), tenantsBefore);
  // The owner is stored with its full set of fields: those the site had left out, such as "addr2"
  // and "email", come back as null.
  QCOMPARE(stored(rig, "owner"), QStringLiteral(R"({"name":"Owner Ltd","addr1":"1 Street","addr2":null,)"
                                                R"("postalcode":null,"contact":null,"tel":"123","email":null})"));
  // Nothing was edited, so the text equals what prepare() put there, member order included.
  QCOMPARE(
      stored(rig, "report_settings"),
      QStringLiteral(R"({"start_month":3,"start_day":25,"categories":{"is_show_energy_categories":true,)"
                     R"("is_energy_generator_enabled":false,"is_water_consumption_enabled":true,)"
                     R"("is_recycled_water_enabled":false,)"
                     R"("energy":{"100":{"is_enabled":true,"name":"Lights","points":["em1"]}},)"
                     R"("energy_generator":{"name":"Gen","points":["em2"]},"water_consumption":{"points":["wm1"]},)"
                     R"("recycled_water":{}}})"));
  QVERIFY(answerDialog(rig.root.get()));
}

// Months count from 0: 0 is January, 1 February, 3 April. `shownDay` is the day right after
// loading, `expectedDay` the day after the month was set.
void TstRepsetPages::monthMovesDay_data() {
  QTest::addColumn<int>("loadedMonth");
  QTest::addColumn<int>("loadedDay");
  QTest::addColumn<QString>("shownDay");
  QTest::addColumn<QString>("newMonth");
  QTest::addColumn<QString>("expectedDay");
  QTest::newRow("January 31 to April") << 0 << 31 << "31"
                                       << "3"
                                       << "30";
  QTest::newRow("January 31 to February") << 0 << 31 << "31"
                                          << "1"
                                          << "28";
  QTest::newRow("15 kept") << 0 << 15 << "15"
                           << "3"
                           << "15";
  // The day is already cut on loading: February 31 shows as 28 before the user touches anything.
  QTest::newRow("loaded February 31") << 1 << 31 << "28"
                                      << "1"
                                      << "28";
}

void TstRepsetPages::monthMovesDay() {
  QFETCH(int, loadedMonth);
  QFETCH(int, loadedDay);
  QFETCH(QString, shownDay);
  QFETCH(QString, newMonth);
  QFETCH(QString, expectedDay);
  SettingsRig rig;
  // The whole section is replaced and has no "categories", so these rows also cover settings that
  // lack them.
  rig.model()["report_settings"] = bj::object{{"start_month", loadedMonth}, {"start_day", loadedDay}};
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* page = openPage(rig);
  QCOMPARE(page->startDay.value(), shownDay);
  // Sets the value the page listens to, without going through the month's control; the day has to
  // follow by itself.
  page->startMonth.set(newMonth);
  settle();
  QCOMPARE(page->startDay.value(), expectedDay);
  // The days on offer follow the month as well: 28 for "1", 30 for "3" and 31 for the others.
  QCOMPARE(page->dayKeys().size(), newMonth == "1" ? 28 : newMonth == "3" ? 30 : 31);
  QVERIFY(clickNamed(rig.root.get(), "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  const bj::object& s = rig.model()["report_settings"].as_object();
  // A missing or unreadable number gives -1, which matches no row and fails the comparison.
  QCOMPARE(json::getInt(s, "start_month").value_or(-1), newMonth.toInt());
  QCOMPARE(json::getInt(s, "start_day").value_or(-1), expectedDay.toInt());
  QVERIFY(answerDialog(rig.root.get()));
}

void TstRepsetPages::failedSettingsLoadSaysSo_data() {
  QTest::addColumn<QString>("how");  // "refused, started anew", "refused, kept", "no answer"
  QTest::newRow("refused, started anew") << "new";
  QTest::newRow("refused, not started") << "kept";
  QTest::newRow("no answer") << "silent";
}

// Settings the controller refuses ("NG", as while it holds none) are offered anew: started,
// the page shows the default settings and saves them; else, and after no answer (which is
// never offered anew), it says that they could not be read, offers nothing to save, and
// Retry reads them again.
void TstRepsetPages::failedSettingsLoadSaysSo() {
  QFETCH(QString, how);
  SettingsRig rig;
  prepare(rig, false);
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  const QString before = stored(rig, "report_settings");
  test::TimingScope shorter;
  // Only the unanswered row has to sit out the time-out, so it alone gets a shorter one.
  if (how == "silent") shorter->replyTimeout = std::chrono::milliseconds(1500);
  // Just the next read fails, so the Retry further down gets the site's true settings.
  rig.site.sim().model().failOnce("load_report_setting", how == "silent" ? Failure::Silent : Failure::Refuse);
  // The page is opened by hand and not by openPage(), because the refused rows bring up a question
  // that is answered before the wait for the loads.
  auto* page = new ReportSettingsPage;
  rig.root->setScreen(page);
  if (how != "silent") {
    QTRY_VERIFY_WITH_TIMEOUT(dialogShows(rig.root.get(), "doc_start_new"), ZELMO_TEST_WAIT_MS);
    QVERIFY(answerDialog(rig.root.get(), how == "new" ? QStringLiteral("ok") : QStringLiteral("cancel")));
  }
  waitUntil([&] { return !page->loadsRunning(); });
  settle();
  // Once answered, the question must not come up again.
  QVERIFY(!dialogShows(rig.root.get(), "doc_start_new"));
  if (how == "new") {
    QCOMPARE(page->loadState(ReportSettingsPage::Settings), ReportSettingsPage::Load::Done);
    QCOMPARE(page->startMonth.value(), QStringLiteral("0"));
    QCOMPARE(page->startDay.value(), QStringLiteral("1"));
    // Settings started anew count as what the page opened with: they are no edit of the user's,
    // yet they can be saved.
    QVERIFY(!page->hasUnsavedChanges());
    QVERIFY(clickNamed(rig.root.get(), "saveAction"));
    QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
    QVERIFY(answerDialog(rig.root.get()));
    const bj::object& s = rig.model()["report_settings"].as_object();
    QCOMPARE(json::getInt(s, "start_month").value_or(-1), 0);
    QCOMPARE(json::getInt(s, "start_day").value_or(-1), 1);
    // From here on it is about the "kept" and "silent" rows, where the read has failed.
    return;
  }
  QCOMPARE(page->loadState(ReportSettingsPage::Settings), ReportSettingsPage::Load::Failed);
  auto* failed = visible<QWidget>(page, "readFailed");
  QVERIFY(failed);
  QCOMPARE(failed->findChild<QLabel*>("loadFailed")->text(), rsys().getWord("read_failed"));
  // clickNamed() returns false when there is nothing it can click, which is what is wanted of the
  // save button here.
  QVERIFY(!clickNamed(rig.root.get(), "saveAction"));
  // Calling save() directly goes round the missing button: the page itself must refuse to send
  // settings it never read.
  launch(page->save());
  settle();
  QCOMPARE(stored(rig, "report_settings"), before);
  // After no answer the link was closed: Retry reads once it is back.
  QTRY_COMPARE_WITH_TIMEOUT(rig.conn->loginStatus().value(), QString("login"), ZELMO_TEST_WAIT_MS);
  QVERIFY(clickNamed(page, "retryRead"));
  QTRY_COMPARE_WITH_TIMEOUT(page->loadState(ReportSettingsPage::Settings), ReportSettingsPage::Load::Done,
                            ZELMO_TEST_WAIT_MS);
  // 3 and 25 come from prepare(); the defaults would be "0" and "1", so Retry has really read the
  // site's settings.
  QCOMPARE(page->startMonth.value(), QStringLiteral("3"));
  QCOMPARE(page->startDay.value(), QStringLiteral("25"));
  QVERIFY(!page->hasUnsavedChanges());
  QVERIFY(clickNamed(rig.root.get(), "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(answerDialog(rig.root.get()));
}

// An item that could not be read has its own Retry; read then, it is what the page opened
// with (no change to ask about) and it is edited and sent as the others.
void TstRepsetPages::failedItemRetried_data() { failedItemNeitherEditableNorSent_data(); }

void TstRepsetPages::failedItemRetried() {
  // The rows are those of failedItemNeitherEditableNorSent(); their "section" column is not needed
  // here.
  QFETCH(QString, load);
  QFETCH(int, item);
  QFETCH(QString, shown);
  SettingsRig rig;
  prepare(rig, true);
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  // Refuses one request of this kind, so the page's first read fails and the one made by Retry
  // gets its answer.
  rig.site.sim().model().failOnce(load, Failure::Refuse);
  auto* page = openPage(rig);
  QCOMPARE(page->loadState(ReportSettingsPage::Item(item)), ReportSettingsPage::Load::Failed);
  QVERIFY(visibleNamed(page, shown));
  // The button's name is built from the name of the failure label, for example
  // "retry:tenantsFailed".
  QVERIFY(clickNamed(page, "retry:" + shown));
  QTRY_COMPARE_WITH_TIMEOUT(page->loadState(ReportSettingsPage::Item(item)), ReportSettingsPage::Load::Done,
                            ZELMO_TEST_WAIT_MS);
  settle();
  QVERIFY(!visibleNamed(page, shown));
  QVERIFY(!page->hasUnsavedChanges());
  // The tenants are shown only when both their own data and the QOR point list are there, so
  // either item brings "Shop" back.
  if (item == ReportSettingsPage::Tenants || item == ReportSettingsPage::QorPoints)
    QVERIFY(visibleNamed(page, "tenant:Shop"));
  else if (item == ReportSettingsPage::Owner)
    QCOMPARE(json::stringOr(*page->owner(), "name"), QStringLiteral("Owner Ltd"));
}

// A tenant left without a name is refused before anything is sent, in words that name what
// is missing, never as a setting that could not be saved.
void TstRepsetPages::emptyTenantNameIsNamed() {
  SettingsRig rig;
  prepare(rig, true);
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  const QString before = stored(rig, "tenants");
  auto* page = openPage(rig);
  auto* row = visible<QWidget>(page, "tenant:Shop");
  QVERIFY(row);
  QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2));
  settle();
  auto* input = visible<ZelmoTextInput>(rig.root.get(), "tenantName");
  QVERIFY(input);
  input->editor()->setFocus();
  input->editor()->selectAll();
  // The name is emptied by a key press and not by setting the text, so the field handles it as a
  // user's edit.
  QTest::keyClick(input->editor(), Qt::Key_Backspace);
  settle();
  acceptSheet(rig);
  // The sheet itself takes the empty name; it is the save that refuses it.
  QVERIFY(rs::hasEmptyTenantName(page->tenants()));
  QVERIFY(clickNamed(rig.root.get(), "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "no_tenant_name"));
  QVERIFY(!dialogShows(rig.root.get(), "set_fail"));
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(stored(rig, "tenants"), before);
}

// `load` is the request that is refused, `item` the page's item that fails with it, `shown` the
// label put in its place and `section` where the site keeps the data, with "/" between the levels.
void TstRepsetPages::failedItemNeitherEditableNorSent_data() {
  QTest::addColumn<QString>("load");
  QTest::addColumn<int>("item");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<QString>("section");
  QTest::newRow("tenants") << "load_tenant" << int(ReportSettingsPage::Tenants) << "tenantsFailed"
                           << "tenants";
  // Without the point list the tenants cannot be edited either, so this row expects the same label
  // and the same untouched section as the one above.
  QTest::newRow("qor points") << "qor_point_list" << int(ReportSettingsPage::QorPoints) << "tenantsFailed"
                              << "tenants";
  QTest::newRow("owner") << "load_owner_info" << int(ReportSettingsPage::Owner) << "owner_settingsFailed"
                         << "owner";
  QTest::newRow("tariffs") << "load_price_info" << int(ReportSettingsPage::Tariffs) << "unit_price_settingsFailed"
                           << "qor/price_info";
  // The unit price settings need both the tariffs and the calendar, so a failure of either shows
  // the same label.
  QTest::newRow("holiday calendar") << "load_holiday_calendar" << int(ReportSettingsPage::Calendar)
                                    << "unit_price_settingsFailed"
                                    << "qor/holiday_calendar";
}

void TstRepsetPages::failedItemNeitherEditableNorSent() {
  QFETCH(QString, load);
  QFETCH(int, item);
  QFETCH(QString, shown);
  QFETCH(QString, section);
  SettingsRig rig;
  prepare(rig, true);
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  // Set after the start and before the page is opened, so it is the page's own read that is
  // refused.
  rig.site.sim().model().failOnce(load, Failure::Refuse);
  auto* page = openPage(rig);
  QCOMPARE(page->loadState(ReportSettingsPage::Item(item)), ReportSettingsPage::Load::Failed);
  QVERIFY(visibleNamed(page, shown));
  QCOMPARE(page->findChild<QLabel*>(shown)->text(), rsys().getWord("read_failed"));
  // Saved without it: whatever the site holds for it stays untouched, as if it were new.
  bj::object* store = &rig.model();
  // A path of one part, such as "tenants", stays in the report model; for "qor/price_info" the
  // loop steps into the section "qor", and the last part is the key there.
  const QStringList path = section.split('/');
  for (int i = 0; i + 1 < path.size(); ++i) store = &rig.site.sim().model().section(json::toStd(path[i]));
  const std::string key = json::toStd(path.last());
  (*store)[key] = bj::string("untouched");
  // The other items are still saved and the save reports success; the marker text put in above
  // would be gone if this item had been sent too.
  QVERIFY(clickNamed(rig.root.get(), "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QCOMPARE((*store)[key], bj::value("untouched"));
  QVERIFY(answerDialog(rig.root.get()));
}

void TstRepsetPages::refusedStepStopsSequence() {
  SettingsRig rig;
  prepare(rig, true);
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* page = openPage(rig);
  // An edit that differs from the stored month 3, so that it would show if the settings were sent
  // in spite of the refusal.
  page->startMonth.set("5");
  settle();
  const QString before = stored(rig, "report_settings");
  // The owner goes out before the report settings. Refusing that step must keep the later one from
  // being sent, which the unchanged settings below prove.
  rig.site.sim().model().failOnce("save_owner_info", Failure::Refuse);
  QVERIFY(clickNamed(rig.root.get(), "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "set_fail"));
  QCOMPARE(stored(rig, "report_settings"), before);
  QVERIFY(answerDialog(rig.root.get()));
  // The page stays with its edit, and the next save sends it.
  QCOMPARE(page->startMonth.value(), QStringLiteral("5"));
  QVERIFY(clickNamed(rig.root.get(), "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QCOMPARE(json::getInt(rig.model()["report_settings"].as_object(), "start_month").value_or(-1), 5);
  QVERIFY(answerDialog(rig.root.get()));
}

// The tenants' and the categories' "+" look the same: one size, one colour.
void TstRepsetPages::addButtonsShareOneLook() {
  SettingsRig rig;
  prepare(rig, true);
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* page = openPage(rig);
  QVERIFY(expand(page, "showCatTile"));
  QWidget* tenants = nullptr;
  QWidget* categories = nullptr;
  // The pointers are set inside the condition, so each try looks both buttons up again and they
  // are valid once it holds.
  QTRY_VERIFY_WITH_TIMEOUT(
      (tenants = visible<QWidget>(page, "addTenant")) && (categories = visible<QWidget>(page, "addCategory")), 10000);
  // The mean colour of the drawn pixels of each button.
  auto ink = [](QWidget* w) {
    // Converted to a format with alpha, so that pixels nothing was drawn on can be told from drawn
    // ones.
    const QImage img = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    double r = 0, g = 0, b = 0, n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        // Leaves out see-through pixels and the near-white ground, where all three channels are
        // above 200, so that just the drawn shape goes into the mean.
        if (c.alpha() < 200 || (c.red() > 200 && c.green() > 200 && c.blue() > 200)) continue;
        r += c.red();
        g += c.green();
        b += c.blue();
        ++n;
      }
    // With no drawn pixel at all there is nothing to divide by; the invalid colour then fails the
    // check below.
    return n > 0 ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
  };
  QCOMPARE(tenants->size(), categories->size());
  const QColor a = ink(tenants), c = ink(categories);
  QVERIFY(a.isValid() && c.isValid());
  // The differences of the three channels are added up: 10 each gives 30 and passes, 15 each gives
  // 45 and fails. That leaves room for slightly different edge pixels.
  QVERIFY2(qAbs(a.red() - c.red()) + qAbs(a.green() - c.green()) + qAbs(a.blue() - c.blue()) < 40,
           qPrintable(QString("tenants %1, categories %2").arg(a.name(), c.name())));
}

void TstRepsetPages::categoryAddedWithHighestKey() {
  SettingsRig rig;
  prepare(rig, false);
  // The last key is not the highest: a new category must not take "101" again.
  auto& energy = rig.model()["report_settings"].as_object()["categories"].as_object()["energy"].as_object();
  energy["101"] = parse(R"({"is_enabled":false,"name":"Pumps","points":[]})");
  // Key 100 is taken out and put in again so that it stands behind 101, the order in which the
  // last key is not the highest.
  energy.erase("100");
  energy["100"] = parse(R"({"is_enabled":true,"name":"Lights","points":["em1"]})");
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* page = openPage(rig);
  auto* tile = page->findChild<ExpandSwitchTile*>("showCatTile");
  QVERIFY(tile);
  tile->setExpanded(true);
  settle();
  QVERIFY(clickNamed(page, "addCategory"));
  settle();
  ZelmoTextInput* name = nullptr;
  for (auto* t : rig.root->findChildren<ZelmoTextInput*>("categoryName"))
    if (t->isVisible()) name = t;
  QVERIFY(name);
  // Sets the name through the field's value instead of key by key; what is tested here is the key
  // the category gets, not the typing.
  name->holder().set(QStringLiteral("Kitchen"));
  MultiSelection* meters = nullptr;
  // Hidden lists of the same name may exist as well, so only a visible one is taken.
  for (auto* m : rig.root->findChildren<MultiSelection*>("categoryMeters"))
    if (m->isVisible()) meters = m;
  QVERIFY(meters);
  // em1 belongs to "Lights" and em2 to the generator: nothing is offered.
  QCOMPARE(meters->view()->model()->rowCount(), 0);
  acceptSheet(rig);
  const bj::object& cats = page->settings().at("categories").as_object();
  // The page's own settings, not saved yet: the new category stands last under 102, is switched on
  // and has no points, and the two before it are unchanged.
  QCOMPARE(json::writeQ(cats.at("energy")),
           QStringLiteral(R"({"101":{"is_enabled":false,"name":"Pumps","points":[]},)"
                          R"("100":{"is_enabled":true,"name":"Lights","points":["em1"]},)"
                          R"("102":{"is_enabled":true,"name":"Kitchen","points":[]}})"));
}

void TstRepsetPages::waterListsExcludeEachOther() {
  SettingsRig rig;
  prepare(rig, false);
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* page = openPage(rig);
  // The tiles stay closed here: findChild() also returns hidden widgets, and shownKeys() tells
  // what a list offers without it being on screen.
  auto* consumption = page->findChild<MeterGroupList*>("water_consumptionList");
  auto* recycle = page->findChild<MeterGroupList*>("recycled_waterList");
  QVERIFY(consumption && recycle);
  QCOMPARE(consumption->shownKeys(), QStringList({"wm1", "wm2"}));
  // wm1 is held by water consumption, so only wm2 is left for the recycled list.
  QCOMPARE(recycle->shownKeys(), QStringList({"wm2"}));
  // Choosing wm2 for consumption takes it from the recycled list; giving it up brings it back.
  SelectionMap pick{{"wm1", true}, {"wm2", true}};
  consumption->selection().set(pick);
  settle();
  QCOMPARE(recycle->shownKeys(), QStringList());
  // prepare() gave this group points but no name, so storing the choice adds a null name.
  QCOMPARE(json::writeQ(page->settings().at("categories").at("water_consumption")),
           QStringLiteral(R"({"name":null,"points":["wm1","wm2"]})"));
  // The meter given up stays in the map as false; it must count as not chosen, just like one that
  // is absent.
  consumption->selection().set(SelectionMap{{"wm1", true}, {"wm2", false}});
  settle();
  QCOMPARE(recycle->shownKeys(), QStringList({"wm2"}));
  // Offered again but not ticked. The fallback is true, so a missing entry would fail the check as
  // well.
  QCOMPARE(recycle->selection().value().value("wm2", true), false);
}

void TstRepsetPages::categorySheetOutlivesLateLoad() {
  SettingsRig rig;
  prepare(rig, true);
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  LateQorPoints late(rig);
  auto* page = openSettings(rig);
  // Makes sure that the load is still going on; had it ended already, the case would prove nothing
  // about an open sheet.
  QCOMPARE(page->loadState(ReportSettingsPage::QorPoints), ReportSettingsPage::Load::Running);
  QVERIFY(expand(page, "showCatTile"));
  QVERIFY(clickNamed(page, "addCategory"));
  settle();
  typeAtEnd(rig.root.get(), "categoryName", "Kit");
  // The load ends under the open sheet; typing goes on and "add" takes the entry.
  QTRY_COMPARE_WITH_TIMEOUT(page->loadState(ReportSettingsPage::QorPoints), ReportSettingsPage::Load::Failed, kWaitMs);
  settle();
  // The same field takes the rest of the word, so "Kitchen" below shows that neither the sheet nor
  // its text was replaced when the load ended.
  typeAtEnd(rig.root.get(), "categoryName", "chen");
  acceptSheet(rig);
  const bj::object& energy = page->settings().at("categories").at("energy").as_object();
  QCOMPARE(json::writeQ(energy), QStringLiteral(R"({"100":{"is_enabled":true,"name":"Lights","points":["em1"]},)"
                                                R"("101":{"is_enabled":true,"name":"Kitchen","points":[]}})"));
  QVERIFY(visible<QWidget>(page, "category:101"));
}

void TstRepsetPages::lateLoadLeavesTilesAndHoldsSave() {
  SettingsRig rig;
  prepare(rig, true);
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  LateQorPoints late(rig);
  auto* page = openSettings(rig);
  // A QPointer turns null when its widget is deleted, so tiles built anew by the end of the load
  // would be noticed below.
  QPointer<ExpandSwitchTile> categories = expand(page, "showCatTile");
  QPointer<ExpandSwitchTile> water = expand(page, "waterConsumptionTile");
  QVERIFY(categories && water);
  QVERIFY(categories->isExpanded() && water->isExpanded());
  // Nothing is saved while a load runs: no waiting screen to sit behind.
  QVERIFY(!clickNamed(rig.root.get(), "saveAction"));
  QTRY_COMPARE_WITH_TIMEOUT(page->loadState(ReportSettingsPage::QorPoints), ReportSettingsPage::Load::Failed, kWaitMs);
  settle();
  // The same widgets as before the load ended and not merely tiles of the same name, so they have
  // also kept their open state.
  QCOMPARE(visible<ExpandSwitchTile>(page, "showCatTile"), categories.data());
  QCOMPARE(visible<ExpandSwitchTile>(page, "waterConsumptionTile"), water.data());
  QVERIFY(categories->isExpanded() && water->isExpanded());
  // The failed point list shows in the tenants' place and leaves the tiles above alone.
  QVERIFY(visible<QWidget>(page, "tenantsFailed"));
  // Offered now (the unanswered request has closed the test's connection, so it is not sent).
  auto* save = visible<QWidget>(rig.root.get(), "saveAction");
  QVERIFY(save && save->isEnabled());
}

// Two ways to make the page build its lists again after a choice in them; neither may change what
// was chosen.
void TstRepsetPages::waterChoiceSurvivesRebuild_data() {
  QTest::addColumn<QString>("rebuild");
  QTest::newRow("category added") << "category";
  QTest::newRow("categories off and on") << "switch";
}

void TstRepsetPages::waterChoiceSurvivesRebuild() {
  QFETCH(QString, rebuild);
  SettingsRig rig;
  prepare(rig, false);
  auto& cats = rig.model()["report_settings"].as_object()["categories"].as_object();
  // wm1 is saved in both water groups. Each list leaves out the other group's meters, so a rebuild
  // that took nothing but the offered meters would lose it.
  cats["water_consumption"] = parse(R"({"points":["wm1"]})");
  cats["recycled_water"] = parse(R"({"points":["wm1"]})");
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* page = openPage(rig);
  QVERIFY(expand(page, "waterConsumptionTile"));
  QVERIFY(expand(page, "waterRecycleTile"));
  tapChoice(page->findChild<MeterGroupList*>("water_consumptionList"), "wm2");
  const auto held = [&](const char* group) { return groupPoints(page->settings(), group); };
  // wm1 is also held by the other group and so stands behind the free meter wm2 in the list; the
  // points are kept in the order of the list, which gives wm2, wm1.
  QCOMPARE(held("water_consumption"), QStringList({"wm2", "wm1"}));
  QCOMPARE(held("recycled_water"), QStringList({"wm1"}));
  if (rebuild == "category") {
    addCategory(rig, page, "Kitchen");
  } else {
    auto* tile = visible<ExpandSwitchTile>(page, "showCatTile");
    QVERIFY(tile);
    // Two clicks: the categories go off and come back on, and the tile's contents are shown anew.
    for (int i = 0; i < 2; ++i) {
      // Looked up again in each round, since the first click may have replaced the switch.
      auto* sw = tile->findChild<QWidget*>("tileSwitch");
      QTest::mouseClick(sw, Qt::LeftButton, {}, sw->rect().center());
      settle();
    }
    QVERIFY(page->showCategories.value());
  }
  // The same lists as before the rebuild, in the same order; below, the save has to store them
  // like that as well.
  QCOMPARE(held("water_consumption"), QStringList({"wm2", "wm1"}));
  QCOMPARE(held("recycled_water"), QStringList({"wm1"}));
  QVERIFY(clickNamed(rig.root.get(), "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QCOMPARE(storedPoints(rig, "water_consumption"), QStringList({"wm2", "wm1"}));
  QCOMPARE(storedPoints(rig, "recycled_water"), QStringList({"wm1"}));
  QVERIFY(answerDialog(rig.root.get()));
}

void TstRepsetPages::deletionKeepsOrder() {
  SettingsRig rig;
  prepare(rig, true);
  auto& energy = rig.model()["report_settings"].as_object()["categories"].as_object()["energy"].as_object();
  energy["101"] = parse(R"({"is_enabled":true,"name":"Pumps","points":[]})");
  energy["102"] = parse(R"({"is_enabled":true,"name":"Fans","points":[]})");
  // The entry to be deleted stands first in both objects, so that a change in the order of those
  // left would show.
  rig.model()["tenants"] = parse(R"({"Shop":{"points":[]},"Cafe":{"points":[]},"Bank":{"points":[]}})");
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* page = openPage(rig);
  QVERIFY(expand(page, "showCatTile"));
  QVERIFY(clickWhenShown(page, "deleteCategory:100"));
  QVERIFY(answerDialog(rig.root.get()));
  // Each tenant's delete button is named by its tenant; a screen reader's press on "Delete
  // Shop" deletes Shop.
  const QString deleteItem = rsys().getWord(QStringLiteral("delete_item"));
  for (const char* tenant : {"Shop", "Cafe", "Bank"}) {
    auto* del = visible<QWidget>(page, QStringLiteral("deleteTenant:") + QLatin1String(tenant));
    QVERIFY(del);
    QCOMPARE(del->accessibleName(), deleteItem.arg(QLatin1String(tenant)));
  }
  // The second deletion goes through the accessibility interface and not the mouse, the way a
  // screen reader presses a button.
  QAccessibleInterface* delShop = findAccessible(rig.root.get(), QAccessible::PushButton, deleteItem.arg("Shop"));
  QVERIFY(delShop);
  QVERIFY(actionsOf(delShop).contains(QAccessibleActionInterface::pressAction()));
  delShop->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QTRY_VERIFY(deleteAsked(rig.root.get()));
  QVERIFY(answerDialog(rig.root.get()));
  QStringList keys;
  for (const auto& m : page->settings().at("categories").at("energy").as_object()) keys << json::toQ(m.key());
  // The plain erase() of boost::json moves the last member into the gap: deleting 100 from 100,
  // 101, 102 that way would leave 102, 101. The page has to keep 101, 102, and Cafe before Bank.
  QCOMPARE(keys, QStringList({"101", "102"}));
  QCOMPARE(json::writeQ(page->tenants()), QStringLiteral(R"({"Cafe":[],"Bank":[]})"));
}

void TstRepsetPages::categorySwitchKeepsItsRow() {
  SettingsRig rig;
  prepare(rig, false);
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* page = openPage(rig);
  QVERIFY(expand(page, "showCatTile"));
  // Kept as a QPointer to find out whether the click replaces the row; it must be the same switch
  // afterwards, not a new one of that name.
  QPointer<QWidget> sw = visible<QWidget>(page, "categorySwitch:100");
  QVERIFY(sw);
  QTest::mouseClick(sw, Qt::LeftButton, {}, sw->rect().center());
  settle();
  QCOMPARE(visible<QWidget>(page, "categorySwitch:100"), sw.data());
  const bj::object& energy = page->settings().at("categories").at("energy").as_object();
  QCOMPARE(energy.at("100").at("is_enabled"), bj::value(false));
}

void TstRepsetPages::priceNotAsShownBlocksSave_data() {
  // None of these reads as the price a save would send, though each can be reached by typing key
  // by key.
  QTest::addColumn<QString>("typed");
  QTest::newRow("letters") << "abc";
  QTest::newRow("decimal comma") << "0,26";
  QTest::newRow("sign alone") << "-";
}

// A price field left with a text that is not the price a save would send (the map keeps the
// last number, here the 0 of the cleared field): the save names the tab and zone and sends
// nothing; the sheet opened again shows the text, and a number typed over it saves.
void TstRepsetPages::priceNotAsShownBlocksSave() {
  QFETCH(QString, typed);
  SettingsRig rig;
  prepare(rig, true);
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* page = openPage(rig);
  // A valid edit made beside the bad price. It must not be sent while the price blocks the save,
  // and has to go out with the save that succeeds at the end.
  page->startMonth.set("6");
  settle();
  const QString settingsBefore = stored(rig, "report_settings");
  const QString tenantsBefore = stored(rig, "tenants");
  const auto storedPrices = [&] { return json::writeQ(rig.site.sim().model().section("qor")["price_info"]); };
  const QString pricesBefore = storedPrices();
  // Opens the unit price sheet and gives the price field of its second zone, or null as soon as a
  // step fails. It is called again after closing, as the sheet is opened anew and the old pointer
  // may be gone.
  const auto priceField = [&]() -> QLineEdit* {
    if (!clickNamed(page, "unit_price_settings")) return nullptr;
    QorUnitPriceSettingsPage* sheet = nullptr;
    waitUntil([&] { return (sheet = visible<QorUnitPriceSettingsPage>(rig.root.get(), {})) != nullptr; });
    if (!sheet) return nullptr;
    // value() gives null for a missing index, so a sheet with fewer than two zones ends in the
    // caller's check and not in a crash.
    QorZoneBlock* evening = sheet->zoneBlocks().value(1);
    return evening ? evening->priceInput()->editor() : nullptr;
  };
  QLineEdit* field = priceField();
  QVERIFY(field);
  // Named for a reader by its tab, its zone and what it holds.
  QCOMPARE(field->accessibleName(),
           rsys().getWord("weekday") + ", " + rsys().getWord("zone2") + ", " + rsys().getWord("unit_price"));
  QCOMPARE(field->text(), QString("0.24"));
  field->setFocus();
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  // Key by key; every refusal is answered and the typing goes on in the field.
  for (const QChar c : typed) {
    // The focus is put back before each key, as a dialog answered in the round before may have
    // taken it.
    field->setFocus();
    QTest::keyClicks(field, QString(c));
    settle();
    if (dialogShows(rig.root.get(), "invalid_input")) QVERIFY(answerDialog(rig.root.get()));
  }
  // The refused keys still stand in the field: telling the user does not undo the typing.
  QCOMPARE(field->text(), typed);
  closeSheet(rig);
  QVERIFY(clickNamed(rig.root.get(), "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "price_not_number"));
  QVERIFY2(
      dialogText(rig.root.get()).contains(rsys().getWord("weekday") + ", " + rsys().getWord("zone2") + " (Evening)"),
      qPrintable(dialogText(rig.root.get())));
  QVERIFY(answerDialog(rig.root.get()));
  settle();
  // All three are compared, since a save that stopped halfway could have sent the steps that come
  // before the prices.
  QCOMPARE(storedPrices(), pricesBefore);
  QCOMPARE(stored(rig, "report_settings"), settingsBefore);
  QCOMPARE(stored(rig, "tenants"), tenantsBefore);
  // The text is still there when the sheet opens again; a price over it clears the way.
  field = priceField();
  QVERIFY(field);
  QCOMPARE(field->text(), typed);
  field->setFocus();
  // With everything selected the first key replaces the old text, so the bad text does not mix
  // with the new price.
  field->selectAll();
  QTest::keyClicks(field, "0.26");
  settle();
  closeSheet(rig);
  QVERIFY(clickNamed(rig.root.get(), "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  const bj::object& prices = rig.site.sim().model().section("qor")["price_info"].as_object();
  // Of the zone's two prices just the first was typed; the second keeps its 0.0.
  QCOMPARE(json::writeQ(prices.at("zone").at("weekday").at("zone2").at("price")), QString("[0.26,0.0]"));
  QCOMPARE(json::getInt(rig.model()["report_settings"].as_object(), "start_month").value_or(-1), 6);
  QVERIFY(answerDialog(rig.root.get()));
}

// A tenant's point outside the QOR point list is listed in its editor as not billed, kept
// across a rename and a change of the billed points, and gone once the user removes it.
void TstRepsetPages::unbilledTenantPointKeptUntilRemoved() {
  SettingsRig rig;
  prepare(rig, true);
  // em1 is a meter outside the QOR point list, ac1 and ac5 are in it. "Bank" is there to show that
  // the other tenant and the order stay as they are.
  rig.model()["tenants"] = parse(R"({"Shop":{"points":["ac1","em1"]},"Bank":{"points":["ac5"]}})");
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* page = openPage(rig);
  // Opens a tenant's editor by a click on its row and waits for the name field. A failed check
  // leaves only this lambda, so what follows must not take the editor for granted.
  const auto openEditor = [&](const QString& name) {
    auto* row = visible<QWidget>(page, "tenant:" + name);
    QVERIFY2(row, qPrintable(name));
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2));
    settle();
    QTRY_VERIFY(visible<ZelmoTextInput>(rig.root.get(), "tenantName"));
  };
  // Renamed, nothing tapped in the list.
  openEditor("Shop");
  QWidget* unbilled = visible<QWidget>(rig.root.get(), "unbilled:em1");
  QVERIFY(unbilled);
  QStringList shown;
  for (auto* l : unbilled->findChildren<QLabel*>()) shown << l->text();
  QVERIFY2(shown.contains("Main") && shown.contains(rsys().getWord("not_billed")), qPrintable(shown.join('|')));
  typeAtEnd(rig.root.get(), "tenantName", " 2");
  acceptSheet(rig);
  // A rename alone keeps the tenant's place and both of its points, although em1 is not in the
  // list of points on offer.
  QCOMPARE(json::writeQ(page->tenants()), QString(R"({"Shop 2":["ac1","em1"],"Bank":["ac5"]})"));
  // A billed point added: the unbilled one stays behind the chosen ones.
  openEditor("Shop 2");
  auto* list = visible<MultiSelection>(rig.root.get(), "tenantPoints");
  QVERIFY(list);
  // The second row of the list is ac2, as the result below shows; ac1 above it is already ticked
  // and stays so.
  list->view()->scrollTo(list->view()->model()->index(1, 0));
  QCoreApplication::processEvents();
  QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, list->view()->rowRect(1).center());
  settle();
  acceptSheet(rig);
  // The points are put together from the ticked ones in the order of the list, with the unbilled
  // em1 after them: ac1, ac2, em1.
  QCOMPARE(json::writeQ(page->tenants()), QString(R"({"Shop 2":["ac1","ac2","em1"],"Bank":["ac5"]})"));
  // Removed on request.
  openEditor("Shop 2");
  QVERIFY(clickNamed(rig.root.get(), "removeUnbilled:em1"));
  settle();
  // The row may go only after some turns of the event loop, so its absence is waited for before
  // the sheet is accepted.
  QTRY_VERIFY(!visible<QWidget>(rig.root.get(), "unbilled:em1"));
  acceptSheet(rig);
  QCOMPARE(json::writeQ(page->tenants()), QString(R"({"Shop 2":["ac1","ac2"],"Bank":["ac5"]})"));
  QVERIFY(clickNamed(rig.root.get(), "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  // On saving, each list goes back into the site's form, an object with "points", and the removed
  // em1 is gone there too.
  QCOMPARE(stored(rig, "tenants"), QString(R"({"Shop 2":{"points":["ac1","ac2"]},"Bank":{"points":["ac5"]}})"));
  QVERIFY(answerDialog(rig.root.get()));
}

// A tenant added under a name that reads as one already there (its case and blanks aside)
// is refused as the same name, and the page keeps one tenant of that name.
void TstRepsetPages::tenantNameReadAsAnothersIsRefused() {
  SettingsRig rig;
  prepare(rig, true);
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* page = openPage(rig);
  QVERIFY(clickNamed(page, "addTenant"));
  settle();
  // "shop " differs from "Shop" by its case and a blank at the end, which is not enough for a name
  // of its own.
  typeAtEnd(rig.root.get(), "tenantName", "shop ");
  acceptSheet(rig);
  QTRY_VERIFY(dialogShows(rig.root.get(), "same_name"));
  QVERIFY(answerDialog(rig.root.get()));
  // The refusal leaves the sheet open with the typed name, so it has to be closed, and the
  // question about discarding that name answered, before the page is looked at.
  closeSheet(rig);
  letTypingGo(rig);
  QVERIFY(visibleNamed(page, "tenant:Shop"));
  QVERIFY(!visibleNamed(page, "tenant:shop "));
}

// Which sheet a row opens and, below, how it leaves it; every sheet is tried with every way out.
enum class Sheet { TenantAdd, TenantEdit, CategoryAdd, CategoryEdit };
enum class Out { Close, Escape, Accept };
}  // namespace tst_repset_pages
// The macros make the two enums usable as columns of the data table. They have to stand in the
// global namespace, so the test's namespace is closed around them.
Q_DECLARE_METATYPE(tst_repset_pages::Sheet)
Q_DECLARE_METATYPE(tst_repset_pages::Out)
namespace tst_repset_pages {

void TstRepsetPages::sheetsTakeOnlyWhatIsAccepted_data() {
  QTest::addColumn<Sheet>("sheet");
  QTest::addColumn<Out>("way");
  QTest::addColumn<QString>("typed");    // the name the sheet is given
  QTest::addColumn<QString>("refusal");  // said over the sheet, which stays with what was typed
  QTest::addColumn<QString>("names");    // the tenants or energy categories afterwards
  // One entry per sheet: `taken` are the names after the sheet was accepted, `untouched` those
  // after it was left or refused. `duplicate` reads as another entry's name once case and blanks
  // are put aside, such as " cafe" for Cafe.
  const struct {
    Sheet sheet;
    const char* tag;
    const char* typed;
    const char* taken;
    const char* duplicate;
    const char* untouched;
  } sheets[] = {{Sheet::TenantAdd, "new tenant", "Bank", "Shop,Cafe,Bank", "shop ", "Shop,Cafe"},
                {Sheet::TenantEdit, "tenant Shop", "Bank", "Bank,Cafe", " cafe", "Shop,Cafe"},
                {Sheet::CategoryAdd, "new category", "Heat", "Lights,Pumps,Heat", "LIGHTS", "Lights,Pumps"},
                {Sheet::CategoryEdit, "category Lights", "Heat", "Heat,Pumps", "pumps", "Lights,Pumps"}};
  // Each sheet gives four rows, sixteen in all; the empty refusal of the first three means that no
  // message is expected.
  for (const auto& s : sheets) {
    QTest::addRow("%s, closed by its cross", s.tag) << s.sheet << Out::Close << s.typed << "" << s.untouched;
    QTest::addRow("%s, Escape", s.tag) << s.sheet << Out::Escape << s.typed << "" << s.untouched;
    QTest::addRow("%s, taken", s.tag) << s.sheet << Out::Accept << s.typed << "" << s.taken;
    // Accepted with another's name: the sheet is to refuse it with "same_name", so the names stay
    // as they were.
    QTest::addRow("%s, another's name", s.tag) << s.sheet << Out::Accept << s.duplicate << "same_name" << s.untouched;
  }
}

// The tenant and energy-category sheets take what was typed by their "add" or "done" button
// alone: the cross and Escape leave everything as it was (once the question whether what was
// typed may go was answered yes), and a name read as another's is refused in words while the
// sheet stays open with what was typed.
void TstRepsetPages::sheetsTakeOnlyWhatIsAccepted() {
  QFETCH(Sheet, sheet);
  QFETCH(Out, way);
  QFETCH(QString, typed);
  QFETCH(QString, refusal);
  QFETCH(QString, names);
  SettingsRig rig;
  prepare(rig, true);
  rig.model()["tenants"] = parse(R"({"Shop":{"points":["em1"]},"Cafe":{"points":[]}})");
  // A second category beside "Lights", so that a rename has another's name to collide with; it
  // also makes 102 the next free key.
  rig.model()["report_settings"].as_object()["categories"].as_object()["energy"].as_object()["101"] =
      parse(R"({"is_enabled":true,"name":"Pumps","points":[]})");
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* page = openPage(rig);
  const bool tenant = sheet == Sheet::TenantAdd || sheet == Sheet::TenantEdit;
  const QString field = tenant ? "tenantName" : "categoryName";
  // The names in the order the page holds them, read from its data and not from its widgets:
  // tenants by their key, categories by their "name".
  const auto shownNames = [&] {
    QStringList out;
    if (tenant)
      for (const auto& m : page->tenants()) out << json::toQ(m.key());
    else
      for (const auto& m : page->settings().at("categories").at("energy").as_object())
        out << json::stringOr(m.value().as_object(), "name");
    return out.join(',');
  };
  // The categories stand inside this tile, which has to be open before one of them or the add
  // button can be clicked.
  if (!tenant) QVERIFY(expand(page, "showCatTile"));
  QWidget* opener = nullptr;
  // New entries are opened by the add button, existing ones by a click on their own row.
  switch (sheet) {
    case Sheet::TenantAdd:
      opener = namedButton(page, "addTenant");
      break;
    case Sheet::TenantEdit:
      opener = visible<QWidget>(page, "tenant:Shop");
      break;
    case Sheet::CategoryAdd:
      opener = namedButton(page, "addCategory");
      break;
    case Sheet::CategoryEdit:
      opener = visible<QWidget>(page, "category:100");
      break;
  }
  QVERIFY(opener);
  QTest::mouseClick(opener, Qt::LeftButton, {}, QPoint(20, opener->height() / 2));
  QTRY_VERIFY(visible<ZelmoTextInput>(rig.root.get(), field));
  // The field has to end up with just the typed name: for the tenant Shop it is "Bank", not
  // "ShopBank".
  typeInto(rig.root.get(), field, typed);
  switch (way) {
    case Out::Close:
      closeSheet(rig);
      letTypingGo(rig);
      break;
    case Out::Escape:
      // The key goes to the field being edited, so Escape has to work while the focus is in the
      // text.
      QTest::keyClick(visible<ZelmoTextInput>(rig.root.get(), field)->editor(), Qt::Key_Escape);
      letTypingGo(rig);
      break;
    case Out::Accept:
      acceptSheet(rig);
      break;
  }
  if (!refusal.isEmpty()) {
    QTRY_VERIFY(dialogShows(rig.root.get(), refusal));
    QVERIFY(answerDialog(rig.root.get()));
    // After the refusal the sheet must still be there with the typed text, and the page's names
    // unchanged. It is then left by its cross, so that the checks below hold for these rows too.
    auto* kept = visible<ZelmoTextInput>(rig.root.get(), field);
    QVERIFY(kept);
    QCOMPARE(kept->editor()->text(), typed);
    QCOMPARE(shownNames(), names);
    closeSheet(rig);
    letTypingGo(rig);
  }
  QTRY_VERIFY(!visible<ZelmoTextInput>(rig.root.get(), field));
  settle();
  // No dialog may be left over, neither the question about discarding nor a refusal.
  QCOMPARE(dialogText(rig.root.get()), QString());
  QCOMPARE(shownNames(), names);
  // Taken: the keyboard is on the row of what the sheet changed.
  if (way == Out::Accept && refusal.isEmpty()) {
    // A new tenant's row is named by what was typed, "tenant:Bank". The edited category keeps its
    // key 100, and the new one got 102, the next after 101.
    const QString row = sheet == Sheet::TenantAdd || sheet == Sheet::TenantEdit ? "tenant:" + typed
                        : sheet == Sheet::CategoryEdit                          ? QStringLiteral("category:100")
                                                                                : QStringLiteral("category:102");
    // The focus moves some time after the sheet has closed, and meanwhile there may be no focus
    // widget at all, so the name is asked again and again with null allowed for.
    QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), row);
  }
}

ZELMO_TEST_MAIN(TstRepsetPages)

}  // namespace tst_repset_pages

#include "tst_repset_pages.moc"
