// The air-quality pages end to end against the simulator: tiles that change colour as a
// value crosses a threshold, the day chart of a device, and adding, editing and deleting a
// room with its thresholds. After each save the simulator's document is compared with the
// expected JSON, member order included; a refusal leaves it as it was and the editor open;
// an unread room document says that it could not be read and offers no change; a device card
// of the room editor opens its thresholds by keys and is read with their values
// (addresses 127.B.36.N).
#include "support/test_main.h"
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include "ZelmoLib/commands/site_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/words/screen_number.h"
#include "ZelmoPage/iaq/iaq_page.h"
#include "ZelmoPage/iaq/iaq_settings_pages.h"
#include "ZelmoWidget/charts/chart_line.h"
#include "ZelmoWidget/iaq/iaq_controls.h"
#include "ZelmoWidget/kit/text_input.h"
#include "settings_support.h"
#include "support/loopback.h"
#include "support/page_driver.h"
#include "tst_guest_rig.h"

namespace tst_iaq_pages {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::SimulatedSite;
namespace bj = boost::json;

namespace {

QHostAddress iaqAddress(int n) { return zelmo::test::loopbackAddress(36, n); }
const char* kDoc = "iaq_monitoring_settings.json";

struct IaqRig : SiteRig {
  static inline int next = 2;
  IaqRig() : SiteRig(iaqAddress(next++)) {}
  bool start(QSize size = {1280, 720}) {
    if (!SiteRig::start(size)) return false;
    test::await(conn->sites().loadRoomIaqData());
    return true;
  }
  QString document() { return SiteRig::document(kDoc); }
  QString roomId(const QString& name) {
    for (const QString& id : conn->sites().roomIaqList())
      if (json::stringOr(*conn->sites().roomIaqData(id), "name") == name) return id;
    return {};
  }
  void push(const char* point, const char* attr, double value) {
    site.sim().push(bj::array{"cos", bj::object{{point, bj::object{{attr, value}}}}});
  }
};

IaqTile* tileOf(QWidget* root, const QString& roomId) {
  for (IaqTile* t : root->findChildren<IaqTile*>())
    if (t->roomId() == roomId && t->isVisible()) return t;
  return nullptr;
}

template <class P>
P* waitShown(QWidget* root) {
  P* page = nullptr;
  waitUntil([&] { return (page = visibleChild<P>(root)) != nullptr; });
  settle();
  return page;
}

}  // namespace

class TstIaqPages : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanup() {
    IaqExpandInfo::clock() = [] { return QDateTime::currentDateTime(); };
    test::await(rsys().setLang(QStringLiteral("EN")));
    settle();
  }
  void tileFollowsThresholds();
  void roomSheetShowsNamesAsGiven();
  void dayChartOfToday_data();
  void dayChartOfToday();
  void dayChartNotReadIsSaid();
  void roomAddedEditedDeleted();
  void refusedSaveKeepsEditor();
  void untouchedThresholdsKeepTheirValue_data();
  void untouchedThresholdsKeepTheirValue();
  void unreadDocumentOffersNoChange();
  void deviceCardByKeys();
  void typedThresholdKeepsItsDigits();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstIaqPages::initTestCase() {
  m_env = SimulatedSite::prepareProcess("iaq-pages", iaqAddress(1));
  QVERIFY(test::await(rsys().load()));
}

void TstIaqPages::tileFollowsThresholds() {
  IaqRig rig;
  QVERIFY(rig.start());
  auto* page = new IaqPage;
  rig.root->setScreen(page);
  settle();
  const QString lobby = rig.roomId("Lobby");
  QVERIFY(!lobby.isEmpty());
  // Every value inside its thresholds: green.
  rig.push("iaq_co2_1", "av", 800);
  rig.push("iaq_pm25_1", "av", 12);
  rig.push("iaq_temp_1", "av", 23);
  rig.push("iaq_humi_1", "av", 50);
  QTRY_VERIFY(tileOf(rig.root.get(), lobby) && tileOf(rig.root.get(), lobby)->level() == 0);
  // CO2 over the caution level, then over the warning level.
  rig.push("iaq_co2_1", "av", 1200);
  QTRY_COMPARE(tileOf(rig.root.get(), lobby)->level(), 1);
  rig.push("iaq_co2_1", "av", 1600);
  QTRY_COMPARE(tileOf(rig.root.get(), lobby)->level(), 2);
  QCOMPARE(tileOf(rig.root.get(), lobby)->cells().value(0)->valueText(), QString("1600"));
  // A temperature out of its bounds alone is yellow, never orange.
  rig.push("iaq_co2_1", "av", 900);
  rig.push("iaq_temp_1", "av", 30);
  QTRY_COMPARE(tileOf(rig.root.get(), lobby)->level(), 1);
  // A device that lost its link shows "NA" and does not colour the tile.
  rig.push("iaq_temp_1", "av", 23);
  rig.site.sim().push(bj::array{"cos", bj::object{{"iaq_co2_1", bj::object{{"av", 1900}, {"comm_stat", false}}}}});
  QTRY_COMPARE(tileOf(rig.root.get(), lobby)->cells().value(0)->valueText(), QString("NA"));
  QCOMPARE(tileOf(rig.root.get(), lobby)->level(), 0);
}

void TstIaqPages::roomSheetShowsNamesAsGiven() {
  IaqRig rig;
  // A room named like a word key.
  rig.site.sim().model().section("documents")[kDoc] = bj::object{
      {"save", bj::array{bj::object{
                   {"id", "iaq_dh1"}, {"type", nullptr}, {"threshold_yellow", 45.0}, {"threshold_red", 60.0}}}}};
  QVERIFY(rig.start());
  auto* page = new IaqPage;
  rig.root->setScreen(page);
  settle();
  const QString id = rig.roomId("save");
  QTRY_VERIFY(tileOf(rig.root.get(), id));
  QCOMPARE(tileOf(rig.root.get(), id)->accessibleName(), QString("save"));
  page->openRoom(id);
  settle();
  auto* sheet = visibleChild<QWidget>(rig.root.get(), "iaqRoomSheet");
  QVERIFY(sheet);
  bool titled = false;
  for (QLabel* l : rig.root->findChildren<QLabel*>())
    if (l->isVisible() && l->text() == "save") titled = true;
  QVERIFY(titled);
  // The dehumidifier's humidity: no decimals on the tile, one in the sheet.
  rig.push("iaq_dh1", "av", 55.46);
  QTRY_COMPARE(tileOf(rig.root.get(), id)->cells().value(0)->valueText(), QString("55"));
  auto* entry = visibleChild<IaqExpandInfo>(rig.root.get());
  QVERIFY(entry);
  QTRY_COMPARE(entry->valueText(), QString("55.5"));
}

void TstIaqPages::dayChartOfToday_data() {
  QTest::addColumn<QTime>("at");
  QTest::newRow("12:00") << QTime(12, 0);
  QTest::newRow("23:30") << QTime(23, 30);
}

void TstIaqPages::dayChartOfToday() {
  QFETCH(QTime, at);
  const QDate today = QDate::currentDate();
  IaqExpandInfo::clock() = [today, at] { return QDateTime(today, at); };
  IaqRig rig;
  QVERIFY(rig.start());
  auto* page = new IaqPage;
  rig.root->setScreen(page);
  settle();
  page->openRoom(rig.roomId("Lobby"));
  settle();
  IaqExpandInfo* co2 = nullptr;
  for (auto* e : rig.root->findChildren<IaqExpandInfo*>())
    if (e->pointId() == "iaq_co2_1") co2 = e;
  QVERIFY(co2);
  // Expanded, collapsed and expanded again before the first reply: only the second counts.
  co2->toggle();
  co2->toggle();
  co2->toggle();
  QCOMPARE(co2->loads(), 2);
  QTRY_VERIFY(!co2->loading() && co2->chart());
  QTRY_VERIFY(co2->chart()->isVisible());
  // The chart starts at 00:00 of today, whatever the hour, and its series has samples.
  const auto& painter = co2->chart()->chartPainter();
  QCOMPARE(painter.startTime(), QDateTime(today, QTime(0, 0)));
  QCOMPARE(int(painter.series().size()), 1);
  QVERIFY(!painter.series()[0].points.empty());
  QCOMPARE(painter.series()[0].points.front().label, today.toString("yyyyMMdd") + "0000");
  QCOMPARE(co2->findChildren<ChartLine*>().size(), 1);
  QCOMPARE(co2->chart()->chartId(), QString("iaq_co2_1"));
}

// A day whose values the controller refused is said as not read, never drawn as a day
// without values; the next expansion reads it again.
void TstIaqPages::dayChartNotReadIsSaid() {
  IaqRig rig;
  QVERIFY(rig.start());
  auto* page = new IaqPage;
  rig.root->setScreen(page);
  settle();
  page->openRoom(rig.roomId("Lobby"));
  settle();
  IaqExpandInfo* co2 = nullptr;
  for (auto* e : rig.root->findChildren<IaqExpandInfo*>())
    if (e->pointId() == "iaq_co2_1") co2 = e;
  QVERIFY(co2);
  rig.site.sim().model().failOnce("get_trend", sim::SiteModel::Failure::Refuse);
  co2->toggle();
  QTRY_VERIFY(!co2->loading());
  auto* failed = co2->findChild<QLabel*>("iaqChartReadFailed");
  QVERIFY(failed && failed->isVisible());
  QCOMPARE(failed->text(), rsys().getWord("read_failed"));
  QVERIFY(!co2->chart());
  co2->toggle();
  co2->toggle();
  QTRY_VERIFY(!co2->loading() && co2->chart() && co2->chart()->isVisible());
  QVERIFY(!failed->isVisible());
}

void TstIaqPages::roomAddedEditedDeleted() {
  IaqRig rig;
  QVERIFY(rig.start());
  const QString before = rig.document();
  auto* list = new IaqMonitoringSettingsPage;
  rig.root->setScreen(list);
  settle();
  QVERIFY(clickNamed(rig.root.get(), "addRoom"));
  auto* editor = waitShown<ModifyIaqMonitoringSettingsPage>(rig.root.get());
  QVERIFY(editor);
  QTest::keyClicks(editor->findChild<ZelmoTextInput*>("roomName")->editor(), "Office");
  editor->openThresholds(std::nullopt);
  auto* thresholds = waitShown<ModifyIaqMonitoringRoomSettings>(rig.root.get());
  QVERIFY(thresholds);
  QVERIFY(thresholds->choices().contains("v3"));
  // Nothing chosen yet.
  QVERIFY(clickNamed(thresholds, "doneThresholds"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "fields_empty"));
  QVERIFY(answerDialog(rig.root.get()));
  thresholds->chosen.set("v3");
  settle();
  // As the field holds "1e3" typed, and four hundred digits: refused, saying what was read.
  thresholds->firstText.set(heldNumberText(QStringLiteral("1e3")));
  thresholds->secondText.set("1200");
  QVERIFY(clickNamed(thresholds, "doneThresholds"));
  QTRY_VERIFY(dialogText(rig.root.get()).contains(QStringLiteral("“1e3” is not a number.")));
  QVERIFY(answerDialog(rig.root.get()));
  thresholds->firstText.set(QString(400, u'9'));
  QVERIFY(clickNamed(thresholds, "doneThresholds"));
  QTRY_VERIFY(dialogText(rig.root.get()).contains(QStringLiteral("is outside the range of this field")));
  QVERIFY(answerDialog(rig.root.get()));
  thresholds->firstText.set("800");
  QVERIFY(clickNamed(thresholds, "doneThresholds"));
  settle();
  QCOMPARE(int(editor->devices.size()), 1);
  QVERIFY(clickNamed(editor, "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(answerDialog(rig.root.get()));
  QString expected = before;
  expected.chop(1);
  expected += R"(,"Office":[{"id":"v3","type":"co2","threshold_yellow":800.0,"threshold_red":1200.0}]})";
  QCOMPARE(rig.document(), expected);
  // The keyboard goes on from the room saved, in the list read again.
  const QString office = rig.roomId("Office");
  const auto focusOn = [&](const QString& name) {
    QWidget* f = QApplication::focusWidget();
    return f && f->isVisible() && f->objectName() == name && list->isAncestorOf(f);
  };
  QTRY_VERIFY(focusOn("room:" + office));

  // Edit: a new warning level; the untouched caution level stays.
  list->openEditor(office);
  editor = waitShown<ModifyIaqMonitoringSettingsPage>(rig.root.get());
  QVERIFY(editor && editor->selectedId == office);
  editor->openThresholds(QString("v3"));
  thresholds = waitShown<ModifyIaqMonitoringRoomSettings>(rig.root.get());
  QVERIFY(thresholds);
  QCOMPARE(thresholds->firstText.value(), QString("800.0"));
  thresholds->secondText.set("1300");
  QVERIFY(clickNamed(thresholds, "doneThresholds"));
  settle();
  QVERIFY(clickNamed(editor, "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(answerDialog(rig.root.get()));
  expected.replace(R"("threshold_red":1200.0)", R"("threshold_red":1300.0)");
  QCOMPARE(rig.document(), expected);
  QTRY_VERIFY(focusOn("room:" + office));

  // Delete.
  list->openEditor(office);
  editor = waitShown<ModifyIaqMonitoringSettingsPage>(rig.root.get());
  QVERIFY(clickNamed(editor, "deleteRoom"));
  QTRY_VERIFY(deleteAsked(rig.root.get()));
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(rig.document(), before);
  // Deleted: the list's first room has the keyboard.
  QTRY_VERIFY(focusOn("room:" + rig.conn->sites().roomIaqList().value(0)));
}

void TstIaqPages::refusedSaveKeepsEditor() {
  IaqRig rig;
  QVERIFY(rig.start());
  const QString before = rig.document();
  auto* list = new IaqMonitoringSettingsPage;
  rig.root->setScreen(list);
  settle();
  list->openEditor(rig.roomId("Lobby"));
  auto* editor = waitShown<ModifyIaqMonitoringSettingsPage>(rig.root.get());
  QVERIFY(editor);
  editor->name.set("Lobby 2");
  rig.site.sim().model().failOnce("save_json", sim::SiteModel::Failure::Refuse);
  QVERIFY(clickNamed(editor, "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "set_fail"));
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(rig.document(), before);
  QVERIFY(visibleChild<ModifyIaqMonitoringSettingsPage>(rig.root.get()) == editor);
  QCOMPARE(editor->name.value(), QString("Lobby 2"));
  QVERIFY(!rig.roomId("Lobby").isEmpty());
  // A name another room has is refused before anything is sent.
  editor->name.set("Archive");
  QVERIFY(clickNamed(editor, "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "same_name"));
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(rig.document(), before);
}

void TstIaqPages::untouchedThresholdsKeepTheirValue_data() {
  QTest::addColumn<QString>("unit");
  QTest::addColumn<QString>("shown");
  QTest::newRow("C") << "C"
                     << "20.6";
  QTest::newRow("F") << "F"
                     << "69.1";
}

void TstIaqPages::untouchedThresholdsKeepTheirValue() {
  QFETCH(QString, unit);
  QFETCH(QString, shown);
  IaqRig rig;
  rig.site.sim().model().section("documents")[kDoc] = bj::object{
      {"Hall", bj::array{bj::object{
                   {"id", "iaq_temp_1"}, {"type", "temp"}, {"threshold_yellow", 20.6}, {"threshold_red", 26.0}}}}};
  QVERIFY(rig.start());
  test::await(rsys().setTempUnit(unit));
  const QString before = rig.document();
  auto* list = new IaqMonitoringSettingsPage;
  rig.root->setScreen(list);
  settle();
  list->openEditor(rig.roomId("Hall"));
  auto* editor = waitShown<ModifyIaqMonitoringSettingsPage>(rig.root.get());
  QVERIFY(editor);
  editor->openThresholds(QString("iaq_temp_1"));
  auto* thresholds = waitShown<ModifyIaqMonitoringRoomSettings>(rig.root.get());
  QVERIFY(thresholds);
  QCOMPARE(thresholds->firstText.value(), shown);
  QVERIFY(clickNamed(thresholds, "doneThresholds"));
  settle();
  QVERIFY(clickNamed(editor, "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(rig.document(), before);
  test::await(rsys().setTempUnit("C"));
}

void TstIaqPages::unreadDocumentOffersNoChange() {
  IaqRig rig;
  QVERIFY(rig.start());
  rig.site.sim().model().failOnce("read_json", sim::SiteModel::Failure::Refuse);
  test::await(rig.conn->sites().loadRoomIaqData());
  QVERIFY(!rig.conn->sites().roomIaqReadable());
  auto* page = new IaqPage;
  rig.root->setScreen(page);
  settle();
  QTRY_VERIFY(visibleChild<QLabel>(rig.root.get(), "loadFailed"));
  auto* list = new IaqMonitoringSettingsPage;
  rig.root->setScreen(list);
  settle();
  QTRY_VERIFY(visibleChild<QLabel>(rig.root.get(), "loadFailed"));
  QVERIFY(!clickNamed(rig.root.get(), "addRoom"));
}

// A device of a stored room: its card is a Tab stop with a focus ring, pressed by Space as by a
// screen reader, and its thresholds are read as the language writes them.
void TstIaqPages::deviceCardByKeys() {
  IaqRig rig;
  rig.site.sim().model().section("documents")[kDoc] = bj::object{
      {"Hall",
       bj::array{bj::object{{"id", "v3"}, {"type", "co2"}, {"threshold_yellow", 1000}, {"threshold_red", 1500}}}}};
  QVERIFY(rig.start());
  test::await(rsys().setLang(QStringLiteral("ES")));
  auto* list = new IaqMonitoringSettingsPage;
  rig.root->setScreen(list);
  settle();
  list->openEditor(rig.roomId("Hall"));
  auto* editor = waitShown<ModifyIaqMonitoringSettingsPage>(rig.root.get());
  QVERIFY(editor);
  QWidget* root = rig.root.get();
  root->activateWindow();
  QVERIFY(tabTo(root, [](QWidget* w) { return qobject_cast<IaqSettings*>(w); }));
  auto* card = qobject_cast<IaqSettings*>(QApplication::focusWidget());
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(card);
  QCOMPARE(a->role(), QAccessible::PushButton);
  QVERIFY(a->actionInterface() &&
          a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  // Each threshold is read as its value, after the word of its row.
  QStringList read;
  for (QLabel* l : card->findChildren<QLabel*>())
    read << QAccessible::queryAccessibleInterface(l)->text(QAccessible::Name);
  const QString warning = rsys().getWord(QStringLiteral("warning"));
  QVERIFY2(read.contains(QStringLiteral("1500,0 ppm")), qPrintable(read.join('|')));
  QVERIFY2(read.contains(QStringLiteral("1000,0 ppm")), qPrintable(read.join('|')));
  QCOMPARE(read.count(warning), 1);
  // The focus ring shows on the focused card.
  const QImage shot = card->grab().toImage();
  card->clearFocus();
  settle();
  QVERIFY(card->grab().toImage() != shot);
  card->setFocus(Qt::TabFocusReason);
  settle();
  press(root, Qt::Key_Space);
  auto* thresholds = waitShown<ModifyIaqMonitoringRoomSettings>(rig.root.get());
  QVERIFY(thresholds);
  QCOMPARE(thresholds->chosen.value(), QString("v3"));
  QCOMPARE(thresholds->secondText.value(), QString("1500.0"));
}

// A threshold typed with more decimals than the point's values have keeps them (0,245 ppm in
// Spanish): on its card, in the sheet opened again and in what is saved; after "done" the
// keyboard is on the device's card.
void TstIaqPages::typedThresholdKeepsItsDigits() {
  IaqRig rig;
  rig.site.sim().model().section("documents")[kDoc] = bj::object{
      {"Hall",
       bj::array{bj::object{{"id", "v3"}, {"type", "co2"}, {"threshold_yellow", 1000}, {"threshold_red", 1500}}}}};
  QVERIFY(rig.start());
  test::await(rsys().setLang(QStringLiteral("ES")));
  auto* list = new IaqMonitoringSettingsPage;
  rig.root->setScreen(list);
  settle();
  list->openEditor(rig.roomId("Hall"));
  auto* editor = waitShown<ModifyIaqMonitoringSettingsPage>(rig.root.get());
  QVERIFY(editor);
  QWidget* root = rig.root.get();
  root->activateWindow();
  editor->openThresholds(QString("v3"));
  auto* thresholds = waitShown<ModifyIaqMonitoringRoomSettings>(root);
  QVERIFY(thresholds);
  typeInto(thresholds, QStringLiteral("firstThreshold"), QStringLiteral("0,245"));
  typeInto(thresholds, QStringLiteral("secondThreshold"), QStringLiteral("0,5"));
  QVERIFY(clickNamed(thresholds, "doneThresholds"));
  QTRY_VERIFY(!visibleChild<ModifyIaqMonitoringRoomSettings>(root));
  IaqSettings* card = nullptr;
  QTRY_VERIFY((card = visibleChild<IaqSettings>(editor, "device:v3")) != nullptr &&
              card->rowTexts().contains(QStringLiteral("0,245 ppm")));
  QVERIFY2(card->rowTexts().contains(QStringLiteral("0,5 ppm")), qPrintable(card->rowTexts().join('|')));
  QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(card));
  // Opened again, as typed.
  editor->openThresholds(QString("v3"));
  thresholds = waitShown<ModifyIaqMonitoringRoomSettings>(root);
  QVERIFY(thresholds);
  QCOMPARE(thresholds->firstText.value(), QString("0.245"));
  QCOMPARE(visibleChild<ZelmoTextInput>(thresholds, "firstThreshold")->editor()->text(), QString("0,245"));
  QVERIFY(!thresholds->hasUnsavedChanges());
  QVERIFY(clickNamed(root, "sheetClose"));
  QTRY_VERIFY(!visibleChild<ModifyIaqMonitoringRoomSettings>(root));
  QCOMPARE(dialogText(root), QString());
  QVERIFY(clickNamed(editor, "saveAction"));
  QTRY_VERIFY(dialogShows(root, "succeed"));
  QVERIFY(answerDialog(root));
  QVERIFY2(rig.document().contains(R"("threshold_yellow":0.245,"threshold_red":0.5)"), qPrintable(rig.document()));
  test::await(rsys().setLang(QStringLiteral("EN")));
}

ZELMO_TEST_MAIN(TstIaqPages)

}  // namespace tst_iaq_pages

#include "tst_iaq_pages.moc"
