// The administrator's settings pages end to end against the simulator: favourites, the
// point settings editor, groups and accounts. Each main path changes what the site keeps
// and a re-read shows it; each refusal leaves the site, the held lists and the user's edit
// as they were and shows the page's word (addresses 127.B.17.N).
#include "support/test_main.h"
#include <QAccessible>
#include <QLabel>
#include <QScrollArea>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "ZelmoLib/api/command_args.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoPage/interlock/changeover_page.h"
#include "ZelmoPage/schedules/modify_schedule_page.h"
#include "ZelmoPage/schedules/schedule_settings_page.h"
#include "ZelmoPage/settings/device_settings_page.h"
#include "ZelmoPage/settings/favourite_settings_page.h"
#include "ZelmoPage/settings/group_settings_page.h"
#include "ZelmoPage/settings/modify_device_settings_page.h"
#include "ZelmoPage/settings/modify_group_settings_page.h"
#include "ZelmoPage/settings/modify_user_page.h"
#include "ZelmoPage/settings/user_admin_page.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/entry_list.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "settings_support.h"

namespace tst_settings_pages {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::SimulatedSite;
namespace bj = boost::json;

namespace {

// An absent key, or one that holds no array, gives an empty list and not a crash, so comparing it
// with an expected list fails with both lists printed. A check that expects an empty list could
// not tell an empty array from a missing key.
QStringList listOf(const bj::object& o, const char* key) {
  const bj::array* a = json::getArray(o, key);
  return a ? json::toStringList(*a) : QStringList();
}

// `n` characters outside the basic plane (two UTF-16 units each).
QString wideName(int n) {
  QString s;
  // fromUcs4 with length 1 turns one code point into a surrogate pair, so wideName(51) has a
  // size() of 102 while it holds 51 characters. That gap is what separates counting characters
  // from counting UTF-16 units.
  for (int i = 0; i < n; ++i) s += QString::fromUcs4(U"\U0001F600", 1);
  return s;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and a slot whose name ends in
// _data supplies the rows for the slot of the same name. A new test has to be declared here to run
// at all. As the class sits in a .cpp file, its meta-object code comes in through the .moc include
// at the end.
class TstSettingsPages : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  // Qt Test calls this after each test function, and after each row of a data-driven one. By then
  // the rig, a local of the test, is already destroyed, so settle() runs between two simulated
  // sites and not within one.
  void cleanup() { settle(); }

  // favourites
  void favouritesSaved();
  void favouritesRefusedKeepHeldLists();
  void favouritesOfUserAccountOfferNoLinks();
  void favouritesFollowTheWindowSize_data();
  void favouritesFollowTheWindowSize();
  void favouritesOfASiteReadFromTheModel();

  // point settings
  void pointRenamedShowsInList();
  void pointEditorChecks_data();
  void pointEditorChecks();
  void pointEditorRefusedKeepsEdit();
  void limitRowsOnlyWhereSent_data();
  void limitRowsOnlyWhereSent();

  // groups
  void groupAddedAndDeleted();
  void groupEditKeepsMembersItCannotShow();
  void groupEditorWaitsForPointList();
  void groupSaveRefused();
  void groupNames_data();
  void groupNames();
  void groupListFollowsSite();
  void namesCountedInCharacters();

  // lists of every point and group
  void siteListsDrawOnlyTheirRows_data();
  void siteListsDrawOnlyTheirRows();
  void typedNameFindsItsRow_data();
  void typedNameFindsItsRow();
  void editorListsShowTheChosen();

  // accounts
  void userAccountAddedWithoutUserReg();
  void storedNameFailingRuleStaysEditable();
  void passwordRules_data();
  void passwordRules();
  void passwordNeverLogged();
  void userAccountIsRefused();
  void accountRowReadsItsNameApart();

 private:
  // QTemporaryDir deletes its directory when it is destroyed, so it is held for as long as the
  // test object lives. As a local of initTestCase() it would be gone before the first test began.
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstSettingsPages::initTestCase() {
  // The process is prepared before rsys().load(), so the load already meets the test's own
  // surroundings. If either line fails, Qt Test runs none of the tests, which spares a long list
  // of failures that come from the same cause.
  m_env = SimulatedSite::prepareProcess("settings-pages", settingsAddress(1));
  QVERIFY(test::await(rsys().load()));
}

// ---- favourites ---------------------------------------------------------------------------

void TstSettingsPages::favouritesSaved() {
  // Each test builds its own rig, and with it its own simulated site, so accounts, groups and
  // points changed here do not reach the next test. Changes to the site's content can be made
  // before start(), to be there at login, or after it, to surprise a client that is already logged
  // in.
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* page = new FavouriteSettingsPage;
  rig.root->setScreen(page);
  settle();
  auto* devices = page->findChild<MultiSelection*>("favList:dev");
  QVERIFY(devices && devices->isVisible());
  // "ac2" stands before the stored favourites "sw1" ... in the point list; untick "ac1".
  const QStringList ids = rig.conn->model().pointIdList();
  // tapRow() takes a row number. The list shows the points in the order of pointIdList(), so the
  // index in that list is also the row to tap.
  tapRow(devices, int(ids.indexOf("ac2")));
  tapRow(devices, int(ids.indexOf("ac1")));
  QVERIFY(clickNamed(page, "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  const bj::object* fav = json::getObject(rig.account("1"), "favorite");
  QVERIFY(fav);
  // The save writes the list order and not the order of the taps: "ac2" was picked last yet comes
  // first, because it stands above "sw1" in the point list. "ac1" is gone and the other five keep
  // their places.
  QCOMPARE(listOf(*fav, "device"), QStringList({"ac2", "sw1", "lk1", "rgb1", "al1", "v1"}));
  // Nothing was touched in the group list, but its favourites must still be there after the save.
  // A save that sent just the edited list would lose them here.
  QCOMPARE(listOf(*fav, "group"), QStringList({"grp1", "grp6"}));
  // The client's own model must follow the site after a successful save. Checking the site alone
  // would miss a client that goes on showing the old favourites until the next login.
  QCOMPARE(rig.conn->model().favoriteDevice(), QStringList({"ac2", "sw1", "lk1", "rgb1", "al1", "v1"}));
  QVERIFY(answerDialog(rig.root.get()));
}

void TstSettingsPages::favouritesRefusedKeepHeldLists() {
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* page = new FavouriteSettingsPage;
  rig.root->setScreen(page);
  settle();
  const QStringList before = rig.conn->model().favoriteDevice();
  // Both earlier states are taken as copies. A reference into the site or the model would follow a
  // wrong change and the later comparisons would then compare a value with itself.
  const bj::object storedBefore = *json::getObject(rig.account("1"), "favorite");
  // The controller no longer knows the account name: it answers with a word of its own.
  rig.account("1")["name"] = "Renamed";
  // Row 0 is the first id of pointIdList(), which is the point looked up again below.
  tapRow(page->findChild<MultiSelection*>("favList:dev"), 0);
  QVERIFY(clickNamed(page, "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "set_fail"));
  // The refusal has to leave three things apart from one another: the client's held favourites and
  // the site's stored ones stay as they were, while the page's own selection keeps the new pick.
  QCOMPARE(rig.conn->model().favoriteDevice(), before);
  QCOMPARE(*json::getObject(rig.account("1"), "favorite"), storedBefore);
  // The pick stays on screen for another try.
  QVERIFY(page->selection[FavouriteSettingsPage::Devices].value(rig.conn->model().pointIdList().first()) !=
          before.contains(rig.conn->model().pointIdList().first()));
  QVERIFY(answerDialog(rig.root.get()));
}

void TstSettingsPages::favouritesOfUserAccountOfferNoLinks() {
  // 1280 wide gives the wide layout and 600 the narrow one. The two place their links differently,
  // so both are checked, each with a rig of its own because the window size is given at start().
  for (const QSize size : {QSize(1280, 720), QSize(600, 720)}) {
    SettingsRig rig;
    QVERIFY(rig.start(SimulatedSite::kUser, SimulatedSite::kUserPassword, size));
    auto* page = new FavouriteSettingsPage;
    rig.root->setScreen(page);
    settle();
    QVERIFY(!page->isAdmin);
    QCOMPARE(visibleChild<QWidget>(page, "footerLink"), nullptr);
    QCOMPARE(visibleChild<QWidget>(page, "link:dev_settings"), nullptr);
    // The list must be there, which shows that the page was drawn. Without this line a blank page
    // would pass the two checks for absent links.
    QVERIFY(page->findChild<MultiSelection*>("favList:dev"));
  }
}

void TstSettingsPages::favouritesFollowTheWindowSize_data() {
  QTest::addColumn<QSize>("first");
  QTest::addColumn<QSize>("then");
  QTest::addColumn<int>("listWidth");
  // The expected width comes from the second window size. A narrow window gives the list all but
  // 40 pixels: 420 - 40 = 380 and 700 - 40 = 660. A wide one gives it a third of nine tenths of
  // the window less 16: 900 * 0.9 / 3 = 270, so 254.
  QTest::newRow("narrow to narrower") << QSize(700, 720) << QSize(420, 720) << 380;
  QTest::newRow("narrow to wider") << QSize(420, 720) << QSize(700, 720) << 660;
  QTest::newRow("wide to narrower") << QSize(1280, 720) << QSize(900, 720) << int(900 * 0.9 / 3) - 16;
}

// Resized on the same side of the wide/narrow switch, the lists take the new width, so the
// hearts and the last tab stay inside the window.
void TstSettingsPages::favouritesFollowTheWindowSize() {
  QFETCH(QSize, first);
  QFETCH(QSize, then);
  QFETCH(int, listWidth);
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword, first));
  auto* page = new FavouriteSettingsPage;
  rig.root->setScreen(page);
  settle();
  auto* devices = page->findChild<MultiSelection*>("favList:dev");
  QVERIFY(devices && devices->isVisible());
  // The window is resized after the page has been drawn at the first size. Starting straight at
  // the second size would test the first layout again and not the way it follows a change.
  rig.root->resize(then);
  auto* frame = qobject_cast<Frame*>(devices->parentWidget());
  QVERIFY(frame);
  // The layout may follow the resize a little later, hence the wait. The tolerance of 16 pixels is
  // far smaller than the error of a list that kept its old width: from 1280 to 900 the old width
  // would be 1280 * 0.9 / 3 - 16 = 368, which is 114 away from 254.
  QTRY_VERIFY2_WITH_TIMEOUT(qAbs(frame->width() - listWidth) <= 16, qPrintable(QString::number(frame->width())),
                            ZELMO_TEST_WAIT_MS);
  // A right width does not prove a right place, so the frame is mapped into window coordinates and
  // must lie wholly inside the window.
  const QRect inWindow(frame->mapTo(rig.root.get(), QPoint(0, 0)), frame->size());
  QVERIFY2(rig.root->rect().contains(inWindow),
           qPrintable(QString("list at %1,%2 %3 wide").arg(inWindow.x()).arg(inWindow.y()).arg(inWindow.width())));
  // The tab bar is looked for in the narrow layout alone. It is tested by its right edge, which is
  // where a bar laid out for the earlier, wider window would stick out.
  if (!ZelmoMetrics::isWide(then.width())) {
    auto* tabs = page->findChild<TabSelection*>();
    QVERIFY(tabs);
    const QRect tabsInWindow(tabs->mapTo(rig.root.get(), QPoint(0, 0)), tabs->size());
    QVERIFY(tabsInWindow.right() <= then.width());
  }
}

// The favourites of a site of 2,000 points: each list holds every point (every group with a
// member in the point list) in the controller's order, each row named by its point, the
// account's favourites ticked; a tap and Space tick and untick; the save sends each list in
// the controller's order. A favourite group the list cannot show (no member in the point
// list) stays chosen through a tick in the group list, and a favourite point that is gone is
// not sent.
void TstSettingsPages::favouritesOfASiteReadFromTheModel() {
  bj::object content = sim::SiteModel::generated(2000);
  // "grpGone" has one member, "gone1", which is no point of the generated site, so the group list
  // has nothing to show for it. The stored favourites name both of them, and "p1999" stands before
  // "p5", against the controller's order.
  content["groups"].as_object()["grpGone"] = bj::object{
      {"name", "Old wing"}, {"icon", ""}, {"mp", bj::array{"gone1"}}, {"temp_targ", nullptr}, {"value_targ", nullptr}};
  content["accounts"].as_object()["1"].as_object()["favorite"] = bj::object{
      {"device", bj::array{"p1999", "p5", "gone1"}}, {"group", bj::array{"grp3", "grpGone"}}, {"scene", bj::array{}}};
  // The content is moved into the rig, so `content` must not be read after this line. Later looks
  // at the site go through rig.account() and rig.section().
  SettingsRig rig(std::move(content));
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* page = new FavouriteSettingsPage;
  rig.root->setScreen(page);
  MultiSelection* devices = nullptr;
  MultiSelection* groups = nullptr;
  // The pointer is assigned inside the macro, so the lookup is repeated until the list is visible
  // and the last result stays in `devices` for the rest of the test.
  QTRY_VERIFY((devices = visibleChild<MultiSelection>(page, "favList:dev")) != nullptr);
  QTRY_VERIFY((groups = visibleChild<MultiSelection>(page, "favList:group")) != nullptr);
  settle();
  const QStringList points = rig.conn->model().pointIdList();
  QCOMPARE(points.size(), 2000);
  QAbstractItemModel* rows = devices->view()->model();
  QCOMPARE(rows->rowCount(), 2000);
  // The ticks are read from the check-state role of the view's model, which is what is drawn, and
  // not from page->selection. The result comes in row order, so "p5" precedes "p1999" although the
  // account stores them the other way round.
  const auto ticked = [](QAbstractItemModel* m) {
    QList<int> out;
    for (int i = 0; i < m->rowCount(); ++i)
      if (m->index(i, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked) out << i;
    return out;
  };
  QCOMPARE(ticked(rows), QList<int>({int(points.indexOf("p5")), int(points.indexOf("p1999"))}));
  for (const int row : {0, 1000, 1999})
    QCOMPARE(rows->index(row, 0).data().toString(),
             rsys().getWord(json::stringOr(*rig.conn->model().pointData(points[row]), "name")));
  // The site has 201 groups with "grpGone", and the list shows 200. The single tick is on row 2,
  // which is "grp3" counted from zero.
  QCOMPARE(groups->view()->model()->rowCount(), 200);
  QCOMPARE(ticked(groups->view()->model()), QList<int>({2}));
  // Two stored favourites have no row, yet opening the page must not count as an edit. A page that
  // compared the visible ticks with the stored lists would report unsaved changes here, before the
  // user did anything.
  QVERIFY(!page->hasUnsavedChanges());

  // The last point ticked by a tap, "p5" unticked from the keyboard, "grp1" ticked.
  tapRow(devices, 1999);
  QTRY_VERIFY(page->selection[FavouriteSettingsPage::Devices].value("p2000"));
  // Space acts on the current row of the focused view, so focus and current index are both set
  // before the key is sent.
  devices->view()->setFocus(Qt::OtherFocusReason);
  devices->view()->setCurrentIndex(rows->index(int(points.indexOf("p5")), 0));
  QTest::keyClick(devices->view(), Qt::Key_Space);
  QTRY_VERIFY(!page->selection[FavouriteSettingsPage::Devices].value("p5"));
  tapRow(groups, 0);
  QTRY_VERIFY(page->selection[FavouriteSettingsPage::Groups].value("grp1"));
  // "p1999" is row 1998 and "p2000" row 1999. "p5" has lost its tick in the drawn rows as well as
  // in the page's selection.
  QCOMPARE(ticked(rows), QList<int>({int(points.indexOf("p1999")), 1999}));
  QVERIFY(page->hasUnsavedChanges());

  QVERIFY(clickNamed(page, "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  const bj::object* fav = json::getObject(rig.account("1"), "favorite");
  QVERIFY(fav);
  // The two kinds of missing entries are treated differently. The favourite point "gone1" is
  // dropped by the save, while the favourite group "grpGone" is kept and sent last, although
  // another group was ticked in the same list.
  QCOMPARE(listOf(*fav, "device"), QStringList({"p1999", "p2000"}));
  QCOMPARE(listOf(*fav, "group"), QStringList({"grp1", "grp3", "grpGone"}));
  QVERIFY(answerDialog(rig.root.get()));
  // After a successful save the saved state is the new baseline, so the page has nothing unsaved,
  // with the same ticks that counted as changes a moment ago.
  QVERIFY(!page->hasUnsavedChanges());
}

// ---- point settings ---------------------------------------------------------------------

void TstSettingsPages::pointRenamedShowsInList() {
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* list = new DeviceSettingsPage;
  rig.root->setScreen(list);
  settle();
  QVERIFY(tapWhenListed(list, "pointList", "sw2"));
  auto* editor = waitForChild<ModifyDeviceSettingsPage>(rig.root.get());
  QVERIFY(editor);
  QCOMPARE(editor->pointId, QString("sw2"));
  QLineEdit* name = editor->findChild<ZelmoTextInput*>("nameInput")->editor();
  // With everything selected the typed text replaces the old name. Without this the new text would
  // be added to it.
  name->selectAll();
  QTest::keyClicks(name, "Lobby screen");
  QVERIFY(clickNamed(editor->findChild<ZelmoTextInput*>() ? editor : editor, "notify"));
  QVERIFY(clickNamed(editor, "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  // The stored record is read after the success dialog has appeared, that is after the site has
  // answered. Read earlier, it could still show the old name.
  const bj::object& stored = rig.section("points")["sw2"].as_object();
  QCOMPARE(json::stringOr(stored, "name"), QString("Lobby screen"));
  QCOMPARE(json::getBool(stored, "notify"), std::optional<bool>(true));
  QVERIFY(answerDialog(rig.root.get()));
  // The list shows the new name without being opened again.
  QTRY_COMPARE(entryLabel(list, "pointList", "sw2"), QString("Lobby screen"));
  // Two taps: the second editor takes the place of the first.
  QVERIFY(tapWhenListed(list, "pointList", "sw1"));
  settle();
  // The page stack counts the editors pushed over the screen and not the screen itself, so one
  // entry means that the editor of "sw1" replaced that of "sw2". Two entries would mean that
  // editors pile up with every tap in the list.
  QCOMPARE(int(rsys().pageController.pages().size()), 1);
}

void TstSettingsPages::pointEditorChecks_data() {
  QTest::addColumn<QString>("point");
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("lower");
  QTest::addColumn<QString>("upper");
  QTest::addColumn<QString>("word");  // the word key said, or (in quotes) the text the dialog holds
  QTest::addColumn<QString>("sent");  // the stored limit after the save, or "" when nothing is sent
  QTest::newRow("value limit no number") << "v3"
                                         << "limit"
                                         << "abc"
                                         << "10"
                                         << "“abc” is not a number. Write numbers as in 1,234.5."
                                         << "";
  // A comma followed by three digits separates thousands, so "1,000" is 1000 and "2,500.5" is
  // 2500.5. Boost.JSON writes doubles with an exponent, which is why the expected text is 1E3 and
  // 2.5005E3.
  QTest::newRow("value limits grouped") << "v3"
                                        << "limit"
                                        << "1,000"
                                        << "2,500.5"
                                        << "succeed"
                                        << "[1E3,2.5005E3]";
  // The separators are accepted and the number read, and then it fails on its size. The message
  // repeats it without the commas, so the expected text differs from what is typed.
  QTest::newRow("value upper out of range")
      << "v3"
      << "limit"
      << "10"
      << "2,000,000,000"
      << "“2000000000” is outside the range of this field, -999999999 to 999999999."
      << "";
  QTest::newRow("value lower above upper") << "v3"
                                           << "limit"
                                           << "50"
                                           << "10"
                                           << "lower_upper_error"
                                           << "";
  QTest::newRow("value limits in order") << "v3"
                                         << "limit"
                                         << "10"
                                         << "50"
                                         << "succeed"
                                         << "[1E1,5E1]";
  // An emptied field means no limit on that side and is stored as null, beside a lower limit that
  // stays a number: 12.5 gives 1.25E1.
  QTest::newRow("value upper empty") << "v3"
                                     << "limit"
                                     << "12.5"
                                     << ""
                                     << "succeed"
                                     << "[1.25E1,null]";
  // Equal limits are refused like reversed ones: the lower has to be strictly below the upper.
  QTest::newRow("temperature limits equal") << "ac1"
                                            << "temp_limit"
                                            << "25"
                                            << "25"
                                            << "lower_upper_error"
                                            << "";
  // A typo never clears a limit; an emptied field does.
  QTest::newRow("temperature upper no number") << "ac1"
                                               << "temp_limit"
                                               << "18"
                                               << "warm"
                                               << "“warm” is not a number. Write numbers as in 1,234.5."
                                               << "";
  // The comma is followed by one digit, so the text is neither 285 nor 28.5. It is refused with a
  // message of its own, because guessing would store a limit that the user did not mean.
  QTest::newRow("temperature upper with a comma")
      << "ac1"
      << "temp_limit"
      << "18"
      << "28,5"
      << "“28,5” was not read: “,” separates thousands here and must be followed by three digits. Write numbers as "
         "in 1,234.5."
      << "";
  // The allowed range belongs to the field: 300 is refused for a temperature, whose range ends at
  // 250, while the value limits above take 2,500.5.
  QTest::newRow("temperature upper out of range") << "ac1"
                                                  << "temp_limit"
                                                  << "18"
                                                  << "300"
                                                  << "“300” is outside the range of this field, -100 to 250."
                                                  << "";
  QTest::newRow("temperature upper emptied") << "ac1"
                                             << "temp_limit"
                                             << "18"
                                             << ""
                                             << "succeed"
                                             << "[1.8E1,null]";
  // The second character is the letter o. The text is refused as a whole and not cut down to its
  // leading 5, and here it is the lower field that is wrong.
  QTest::newRow("water lower no number") << "ch1"
                                         << "wtemp_limit"
                                         << "5o"
                                         << "12"
                                         << "“5o” is not a number. Write numbers as in 1,234.5."
                                         << "";
  QTest::newRow("water limits reversed") << "ch1"
                                         << "wtemp_limit"
                                         << "12"
                                         << "7"
                                         << "lower_upper_error"
                                         << "";
}

void TstSettingsPages::pointEditorChecks() {
  QFETCH(QString, point);
  QFETCH(QString, field);
  QFETCH(QString, lower);
  QFETCH(QString, upper);
  QFETCH(QString, word);
  QFETCH(QString, sent);
  SettingsRig rig;
  // Known limits, whatever the demo keeps.
  rig.section("points")["ac1"].as_object()["temp_limit"] = bj::array{16.0, 30.0};
  rig.section("points")["ac1"].as_object()["temp_limit_valid"] = true;
  rig.section("points")["ch1"].as_object()["wtemp_limit"] = bj::array{5.0, 15.0};
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  // A copy, to be compared with the site after a refused save. The whole record is compared and
  // not just the limit, so a partly applied save would show too.
  const bj::object before = rig.section("points")[json::toStd(point)].as_object();
  RefreshHolder listRefresh;
  auto* editor = new ModifyDeviceSettingsPage(listRefresh, point);
  rig.root->setScreen(editor);
  settle();
  // Both input names follow from the field's key, lower first. The loop below relies on that order
  // when it types `lower` into names[0] and `upper` into names[1].
  const QStringList names = field == "limit"        ? QStringList{"low_lim", "up_lim"}
                            : field == "temp_limit" ? QStringList{"rt_llim", "rt_ulim"}
                                                    : QStringList{"wt_llim", "wt_ulim"};
  for (int i = 0; i < 2; ++i) {
    auto* input = editor->findChild<ValueInput*>(names[i]);
    QVERIFY2(input && input->isVisible(), qPrintable(names[i]));
    // The text goes in by keyboard, so it passes through the input's own editing. The field is
    // cleared first because typing alone adds to the limit shown, and with an empty `upper`
    // nothing is typed and the field stays empty.
    input->editor()->selectAll();
    QTest::keyClick(input->editor(), Qt::Key_Backspace);
    QTest::keyClicks(input->editor(), i == 0 ? lower : upper);
  }
  QVERIFY(clickNamed(editor, "saveAction"));
  // An emptied field takes a held limit away: asked first.
  if ((lower.isEmpty() || upper.isEmpty()) && !sent.isEmpty()) {
    QTRY_VERIFY(dialogShows(rig.root.get(), "conf_remove_limit"));
    QVERIFY(answerDialog(rig.root.get(), "delete"));
  }
  // A `word` that begins with an opening quotation mark is literal text the dialog must contain;
  // all other values are word keys. The failure message prints the dialog's text, as the wording
  // is what is under test.
  if (word.startsWith(u'“'))
    QTRY_VERIFY2(dialogText(rig.root.get()).contains(word), qPrintable(dialogText(rig.root.get())));
  else
    QTRY_VERIFY(dialogShows(rig.root.get(), word));
  const bj::object& after = rig.section("points")[json::toStd(point)].as_object();
  // When nothing may be sent, the record must be unchanged and the refresh value still 0, so that
  // the list behind the editor has no reason to read again. After a save the value must have
  // risen, whatever number it takes.
  if (sent.isEmpty()) {
    QCOMPARE(after, before);
    QCOMPARE(listRefresh.value(), 0);
  } else {
    // Both sides are put in upper case, so the comparison does not depend on how the exponent
    // letter or "null" is written.
    QCOMPARE(QString::fromStdString(bj::serialize(after.at(json::toStd(field)))).toUpper(), sent.toUpper());
    QVERIFY(listRefresh.value() > 0);
  }
  QVERIFY(answerDialog(rig.root.get()));
}

void TstSettingsPages::pointEditorRefusedKeepsEdit() {
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  RefreshHolder listRefresh;
  auto* editor = new ModifyDeviceSettingsPage(listRefresh, "sw3");
  rig.root->setScreen(editor);
  settle();
  // Empty name: refused here, nothing sent.
  QLineEdit* name = editor->findChild<ZelmoTextInput*>("nameInput")->editor();
  name->selectAll();
  QTest::keyClick(name, Qt::Key_Backspace);
  QVERIFY(clickNamed(editor, "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "no_name"));
  QVERIFY(answerDialog(rig.root.get()));
  // The site no longer has the point: the controller refuses.
  const bj::value gone = rig.section("points")["sw3"];
  // The point is removed from the site while the editor is open and the client still lists it, so
  // the refusal can come from the controller alone.
  rig.section("points").erase("sw3");
  QTest::keyClicks(name, "Kitchen");
  QVERIFY(clickNamed(editor, "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "set_fail"));
  // The typed name has to survive in the input and in the page's state behind it. If just one of
  // them were kept, the screen and the next save would disagree.
  QCOMPARE(name->text(), QString("Kitchen"));
  QCOMPARE(editor->name.value(), QString("Kitchen"));
  QCOMPARE(listRefresh.value(), 0);
  // A save for a point the site no longer has must not bring it back as a new record.
  QVERIFY(!rig.section("points").contains("sw3"));
  QVERIFY(answerDialog(rig.root.get()));
}

void TstSettingsPages::limitRowsOnlyWhereSent_data() {
  QTest::addColumn<QString>("point");
  QTest::addColumn<QString>("limitKey");
  QTest::addColumn<QString>("switchName");
  QTest::addColumn<QString>("lowName");
  QTest::addColumn<QString>("upName");
  QTest::addColumn<bool>("held");  // the point holds the limit keys
  // Four kinds of point, each without and with its limit keys, make eight rows. The switch has its
  // own column because it does not follow one scheme: for "v3" it is named "limit_valid", for the
  // other three like the limit key itself.
  for (bool held : {false, true}) {
    const char* tag = held ? "with the keys" : "without the keys";
    QTest::addRow("air conditioner %s", tag) << "ac3"
                                             << "temp_limit"
                                             << "temp_limit"
                                             << "rt_llim"
                                             << "rt_ulim" << held;
    QTest::addRow("cold room %s", tag) << "rf1"
                                       << "temp_limit"
                                       << "temp_limit"
                                       << "rt_llim"
                                       << "rt_ulim" << held;
    QTest::addRow("chiller %s", tag) << "ch1"
                                     << "wtemp_limit"
                                     << "wtemp_limit"
                                     << "wt_llim"
                                     << "wt_ulim" << held;
    QTest::addRow("value %s", tag) << "v3"
                                   << "limit"
                                   << "limit_valid"
                                   << "low_lim"
                                   << "up_lim" << held;
  }
}

// A limit row is editable only when a save sends its keys, that is when the point holds them;
// otherwise it stays as it is, says the unit does not take it, and the save sends no limit.
// With the keys the limits typed come back in an editor opened again.
void TstSettingsPages::limitRowsOnlyWhereSent() {
  QFETCH(QString, point);
  QFETCH(QString, limitKey);
  QFETCH(QString, switchName);
  QFETCH(QString, lowName);
  QFETCH(QString, upName);
  QFETCH(bool, held);
  SettingsRig rig;
  bj::object& stored = rig.section("points")[json::toStd(point)].as_object();
  // The flag's key is the limit's key with a suffix, for example "temp_limit" and
  // "temp_limit_valid". Both are removed before start(), so the client logs in to a point that has
  // neither.
  const std::string validKey = json::toStd(limitKey) + "_valid";
  if (!held) {
    stored.erase(json::toStd(limitKey));
    stored.erase(validKey);
  }
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  // Read after the keys may have been erased, so it is false for rows without them. With the keys
  // it tells which way the tap on the switch below will turn the flag.
  const bool validBefore = json::isTrue(stored, validKey);
  RefreshHolder listRefresh;
  auto* editor = new ModifyDeviceSettingsPage(listRefresh, point);
  rig.root->setScreen(editor);
  settle();
  auto* sw = visibleChild<StdSwitch>(editor, switchName);
  auto* low = visibleChild<ValueInput>(editor, lowName);
  auto* up = visibleChild<ValueInput>(editor, upName);
  QVERIFY(sw && low && up);
  QCOMPARE(sw->isEnabled(), held);
  QCOMPARE(low->isEnabled(), held);
  QCOMPARE(up->isEnabled(), held);
  QCOMPARE(visibleChild<QLabel>(editor, "limitNotTaken") != nullptr, !held);
  // Tried as a user would: a tap on the switch and the limits typed in.
  QTest::mouseClick(sw, Qt::LeftButton, {}, sw->rect().center());
  for (auto [input, text] : {std::pair{low, QStringLiteral("5")}, std::pair{up, QStringLiteral("9")}}) {
    input->editor()->setFocus();
    input->editor()->selectAll();
    QTest::keyClick(input->editor(), Qt::Key_Backspace);
    QTest::keyClicks(input->editor(), text);
  }
  settle();
  QVERIFY(clickNamed(editor, "saveAction"));
  // The tap turned a valid limit off, so the editor asks before it saves. If the flag was off
  // before, the same tap turned it on, no limit goes and the success dialog comes at once.
  if (held && validBefore) {
    // Switched off, the limits the point holds go: asked first, as an emptied field is.
    QTRY_VERIFY(dialogShows(rig.root.get(), "conf_remove_limit"));
    QVERIFY(answerDialog(rig.root.get()));
  }
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(answerDialog(rig.root.get()));
  const bj::object& after = rig.section("points")[json::toStd(point)].as_object();
  if (!held) {
    // The save succeeds for the rest of the point's settings but must not create the limit keys,
    // and the fields must still be empty after the attempt to type in them.
    QVERIFY(!after.contains(json::toStd(limitKey)) && !after.contains(validKey));
    QCOMPARE(low->editor()->text(), QString());
    QCOMPARE(up->editor()->text(), QString());
    return;
  }
  // The typed limits are stored whichever way the flag went, and the flag is the opposite of what
  // it was, by the single tap. "5" and "9" come back as 5.0 and 9.0, in the site and in the
  // editor's text.
  QCOMPARE(json::writeQ(after.at(json::toStd(limitKey))), QString("[5.0,9.0]"));
  QCOMPARE(json::isTrue(after, validKey), !validBefore);
  // Opened again, the editor shows what was saved.
  auto* again = new ModifyDeviceSettingsPage(listRefresh, point);
  rig.root->setScreen(again);
  settle();
  QCOMPARE(visibleChild<ValueInput>(again, lowName)->editor()->text(), QString("5.0"));
  QCOMPARE(visibleChild<ValueInput>(again, upName)->editor()->text(), QString("9.0"));
  QCOMPARE(again->findChild<StdSwitch*>(switchName)->isChecked(), !validBefore);
}

// ---- groups -----------------------------------------------------------------------------

void TstSettingsPages::groupAddedAndDeleted() {
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* list = new GroupSettingsPage;
  rig.root->setScreen(list);
  // Two loads run on their own, the point list and the groups. The editor needs the point list to
  // allow a save, so the test waits for both before it opens one.
  QTRY_VERIFY(list->pointListLoaded.value() && list->groupLoad.value() == settings::LoadState::Done);
  QTRY_VERIFY(entryRow(list, "groupRows", "grp1") >= 0);
  QVERIFY(clickWhenShown(list, "addGroup"));
  auto* editor = waitForChild<ModifyGroupSettingsPage>(rig.root.get());
  QVERIFY(editor && !editor->isEdit());
  QLineEdit* name = editor->findChild<ZelmoTextInput*>("nameInput")->editor();
  QTest::keyClicks(name, "3F");
  // Members through the sheet: ac1 and v1 (a temperature Value point).
  QVERIFY(clickNamed(editor, "addMembers"));
  MultiSelection* sheet = nullptr;
  QTRY_VERIFY((sheet = visibleChild<MultiSelection>(rig.root.get(), "memberSheet")) != nullptr);
  const QStringList ids = rig.conn->model().pointIdList();
  // "v1" is tapped before "ac1" although both are chosen, as "v1" is needed as a member before it
  // can be offered as a temperature target.
  tapRow(sheet, int(ids.indexOf("v1")));
  tapRow(sheet, int(ids.indexOf("ac1")));
  settle();
  QVERIFY(editor->tempTargetOptions().contains("v1"));
  QVERIFY(!editor->valueTargetOptions().contains("v1"));  // a temperature is no value target
  // The target is set in the page's state directly. What is tested is the next step: a member that
  // leaves the group must not stay behind as its target.
  editor->tempTarget.set("v1");
  tapRow(sheet, int(ids.indexOf("v1")));  // deselecting the target sets it back to none
  settle();
  QCOMPARE(editor->tempTarget.value(), QString("none"));
  // The sheet and its close button are looked up from the window's root. The sheet is closed
  // before the save, so the editor's own button can be reached again.
  QVERIFY(clickNamed(rig.root.get(), "sheetClose"));
  settle();
  QVERIFY(clickNamed(editor, "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(answerDialog(rig.root.get()));
  bj::object* added = nullptr;
  // The test does not know the id of the new group in advance, so the group is found by its name.
  for (auto& [id, g] : rig.section("groups"))
    if (json::stringOr(g.as_object(), "name") == "3F") added = &g.as_object();
  QVERIFY(added);
  // Just "ac1" is left of the two picks. The target "none" in the editor is null in the stored
  // group, and a group saved without a chosen icon gets the default one.
  QCOMPARE(listOf(*added, "mp"), QStringList({"ac1"}));
  QVERIFY(added->at("temp_targ").is_null());
  QCOMPARE(json::stringOr(*added, "icon"), QString("DefaultGrp.png"));
  // The list reads the groups again and shows the new one.
  QTRY_VERIFY(rig.conn->model().groupIdList().size() == 7);
  const QString newId = rig.conn->model().groupIdList().last();
  QTRY_VERIFY(entryRow(list, "groupRows", newId) >= 0);

  // Delete it: asked first, then gone from the site and the list.
  QVERIFY(tapWhenListed(list, "groupRows", newId));
  editor = waitForChild<ModifyGroupSettingsPage>(rig.root.get());
  // The wait for isEdit() makes sure that this is the editor of the existing group and not the one
  // that added it.
  QTRY_VERIFY(editor && editor->isEdit());
  QVERIFY(clickNamed(editor, "deleteButton"));
  QTRY_VERIFY(deleteAsked(rig.root.get()));
  QVERIFY(answerDialog(rig.root.get(), "delete"));
  // The group has to disappear from the site first and then from the list, and the editor closes
  // itself: no page is left on the stack over the list.
  QTRY_VERIFY(!rig.section("groups").contains(json::toStd(newId)));
  QTRY_VERIFY(entryRow(list, "groupRows", newId) < 0);
  QCOMPARE(int(rsys().pageController.pages().size()), 0);
}

void TstSettingsPages::groupEditKeepsMembersItCannotShow() {
  SettingsRig rig;
  // A member the point list does not hold, a temperature target that is no member, and an
  // icon the table lacks.
  auto& grp1 = rig.section("groups")["grp1"].as_object();
  grp1["mp"].as_array().push_back("ghost");
  grp1["temp_targ"] = "ghost";
  grp1["icon"] = "Missing.png";
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* list = new GroupSettingsPage;
  rig.root->setScreen(list);
  QTRY_VERIFY(list->pointListLoaded.value() && list->groupLoad.value() == settings::LoadState::Done);
  QTRY_VERIFY(entryRow(list, "groupRows", "grp1") >= 0);
  QVERIFY(tapWhenListed(list, "groupRows", "grp1"));
  auto* editor = waitForChild<ModifyGroupSettingsPage>(rig.root.get());
  QVERIFY(editor);
  // Keeping its own name passes the duplicate check; another group's name does not.
  editor->name.set("Lighting");
  QVERIFY(clickNamed(editor, "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "same_grpname_exist"));
  QVERIFY(answerDialog(rig.root.get()));
  editor->name.set("1F Offices");
  QVERIFY(clickNamed(editor, "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(answerDialog(rig.root.get()));
  const bj::object& stored = rig.section("groups")["grp1"].as_object();
  // The editor has no row for "ghost", yet the save must send it back as a member and as the
  // temperature target, and the icon too. A save built just from what is on screen would silently
  // drop all three.
  QCOMPARE(listOf(stored, "mp"), QStringList({"ac1", "ac4", "ac5", "ac8", "ghost"}));
  QCOMPARE(json::stringOr(stored, "icon"), QString("Missing.png"));
  QCOMPARE(json::stringOr(stored, "temp_targ"), QString("ghost"));
}

void TstSettingsPages::groupEditorWaitsForPointList() {
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  const bj::object before = rig.section("groups");
  RefreshHolder listRefresh;
  bj::object groups;
  // The editor is given the groups as an object, so they are copied out of the client's model, as
  // the list page is not there to pass them on.
  for (const QString& id : rig.conn->model().groupIdList()) groups[json::toStd(id)] = rig.conn->model().groupData(id);
  // Opened before the point list came: it shows no member and cannot save.
  auto* editor = new ModifyGroupSettingsPage(nullptr, false, groups, listRefresh, QString("grp1"));
  rig.root->setScreen(editor);
  settle();
  QVERIFY(!editor->canSave());
  QVERIFY(visibleChild<QWidget>(editor, "noDevice"));
  // clickNamed() returns false here because the button cannot be pressed. The direct call of
  // save() that follows goes round the button and shows that the method itself refuses too, with
  // no dialog and no change to the site.
  QVERIFY(!clickNamed(editor, "saveAction"));
  test::await(editor->save());
  settle();
  QCOMPARE(dialogText(rig.root.get()), QString());
  QCOMPARE(rig.section("groups"), before);
}

void TstSettingsPages::groupSaveRefused() {
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* list = new GroupSettingsPage;
  rig.root->setScreen(list);
  QTRY_VERIFY(list->pointListLoaded.value() && list->groupLoad.value() == settings::LoadState::Done);
  QTRY_VERIFY(entryRow(list, "groupRows", "grp2") >= 0);
  QVERIFY(tapWhenListed(list, "groupRows", "grp2"));
  auto* editor = waitForChild<ModifyGroupSettingsPage>(rig.root.get());
  QVERIFY(editor);
  const bj::object before = rig.section("groups");
  const QStringList heldIds = rig.conn->model().groupIdList();
  // The site takes the administrator's rights away: it refuses the change.
  rig.account("1")["class"] = "User";
  editor->name.set("Second floor");
  QVERIFY(clickNamed(editor, "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "set_fail"));
  QCOMPARE(rig.section("groups"), before);
  QCOMPARE(rig.conn->model().groupIdList(), heldIds);
  QCOMPARE(editor->name.value(), QString("Second floor"));
  // The same editor object must still be on screen with the typed name, so the user can try again.
  // It must also go on working, as the delete that follows is made from it.
  QCOMPARE(visibleChild<ModifyGroupSettingsPage>(rig.root.get()), editor);
  QVERIFY(answerDialog(rig.root.get()));
  // A refused delete too.
  QVERIFY(clickNamed(editor, "deleteButton"));
  QTRY_VERIFY(deleteAsked(rig.root.get()));
  QVERIFY(answerDialog(rig.root.get(), "delete"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "set_fail"));
  QCOMPARE(rig.section("groups"), before);
  QVERIFY(answerDialog(rig.root.get()));
}

void TstSettingsPages::groupNames_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("saved");
  QTest::newRow("0 characters") << QString() << false;
  // This character lies in the basic plane, so 50 of them are 50 UTF-16 units, right at the limit.
  // The next row has one character more, built from surrogate pairs.
  QTest::newRow("50 characters") << QString(50, QChar(0x4F1A)) << true;
  QTest::newRow("51 characters") << wideName(51) << false;
  QTest::newRow("blanks are no name") << QString("   ") << false;
}

void TstSettingsPages::groupNames() {
  QFETCH(QString, name);
  QFETCH(bool, saved);
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  RefreshHolder listRefresh;
  // An empty but present point list lets the editor save, and `true` opens it for a new group. A
  // group with no members is accepted, so the name alone decides the outcome of a row.
  auto* editor = new ModifyGroupSettingsPage(std::make_shared<const bj::object>(), true, {}, listRefresh);
  rig.root->setScreen(editor);
  settle();
  editor->name.set(name);
  QVERIFY(clickNamed(editor, "saveAction"));
  // The test waits for any dialog at all and then checks which one it is, so a wrong message fails
  // at once and not after a timeout.
  QTRY_VERIFY(!dialogText(rig.root.get()).isEmpty());
  // A name the controller would refuse is not sent, and said so.
  QVERIFY(dialogShows(rig.root.get(), saved                      ? "succeed"
                                      : name.trimmed().isEmpty() ? "empty_grpname"
                                                                 : "not_sent_invalid"));
  bool found = false;
  // The name is compared exactly as given. The row of three blanks would be found too if the site
  // had stored it.
  for (const auto& [id, g] : rig.section("groups")) found = found || json::stringOr(g.as_object(), "name") == name;
  QCOMPARE(found, saved);
  QVERIFY(answerDialog(rig.root.get()));
}

void TstSettingsPages::groupListFollowsSite() {
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* list = new GroupSettingsPage;
  rig.root->setScreen(list);
  QTRY_VERIFY(list->groupLoad.value() == settings::LoadState::Done);
  QTRY_VERIFY(visibleChild<QWidget>(list, "groupEntries"));
  // The site's last group goes: the re-read shows no panel at all.
  rig.section("groups").clear();
  // The list page reads the site again when this value changes. The current time serves as a value
  // that differs from the one held.
  list->listRefresh.set(settings::nowMs());
  // The load state was already Done from the first read, so waiting for it alone could pass before
  // the second read began. The empty id list is what shows that the new answer has arrived.
  QTRY_VERIFY(list->groupLoad.value() == settings::LoadState::Done && list->groupIds.isEmpty());
  settle();
  QVERIFY(!visibleChild<QWidget>(list, "groupEntries"));
}

void TstSettingsPages::namesCountedInCharacters() {
  // Characters outside the basic plane count once, not per UTF-16 unit.
  QVERIFY(isValidName(wideName(50)));
  QVERIFY(!isValidName(wideName(51)));
  QVERIFY(!isValidName(QString()));
}

// ---- lists of every point and group -------------------------------------------------------

// The device and group settings of a site of 2,000 points (200 groups): one row a point or
// group in the controller's order, each with its name, drawn by one list (no widget a row);
// screen readers hear each row as a button named by its name that opens the editor; the
// keyboard walks the rows with the arrows, the side menu following the current row, and
// Enter opens its editor.
void TstSettingsPages::siteListsDrawOnlyTheirRows_data() {
  QTest::addColumn<bool>("groups");
  QTest::addColumn<QSize>("window");
  QTest::newRow("device settings, wide") << false << QSize(1280, 720);
  QTest::newRow("device settings, narrow") << false << QSize(600, 720);
  QTest::newRow("group settings, wide") << true << QSize(1280, 720);
  QTest::newRow("group settings, narrow") << true << QSize(600, 720);
}

void TstSettingsPages::siteListsDrawOnlyTheirRows() {
  QFETCH(bool, groups);
  QFETCH(QSize, window);
  // The generated site has one group for ten points, 200 for 2,000. That is enough for a list with
  // a widget in each row to exceed the widget limit checked below, in both kinds of list.
  SettingsRig rig(sim::SiteModel::generated(2000));
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword, window));
  const QStringList ids = groups ? rig.conn->model().groupIdList() : rig.conn->model().pointIdList();
  QCOMPARE(ids.size(), groups ? 200 : 2000);
  // This gives the name as the controller stores it. What the list draws goes through getWord(),
  // so the labels are compared with the looked-up word and the editor's name with the raw one.
  const auto nameOf = [&](const QString& id) {
    return groups ? json::stringOr(rig.conn->model().groupData(id), "name")
                  : json::stringOr(*rig.conn->model().pointData(id), "name");
  };
  ZelmoPageWithSideMenu* page = nullptr;
  if (groups) {
    auto* list = new GroupSettingsPage;
    rig.root->setScreen(list);
    QTRY_VERIFY(list->pointListLoaded.value() && list->groupLoad.value() == settings::LoadState::Done);
    page = list;
  } else {
    page = new DeviceSettingsPage;
    rig.root->setScreen(page);
  }
  const QString listName = groups ? "groupRows" : "pointList";
  EntryList* rows = nullptr;
  QTRY_VERIFY((rows = visibleChild<EntryList>(page, listName)) != nullptr);
  settle();
  QCOMPARE(rows->keys(), ids);
  // With a widget a row the page would have at least 2,000 of them for the points and 200 for the
  // groups, so the bound of 200 catches both.
  QVERIFY2(page->findChildren<QWidget*>().size() < 200,
           qPrintable(QString::number(page->findChildren<QWidget*>().size())));
  for (const QString& id : {ids.first(), ids.at(ids.size() / 2), ids.last()})
    QCOMPARE(entryLabel(page, listName, id), rsys().getWord(nameOf(id)));

  // Screen readers: a list of buttons, each named by its point or group.
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(rows->view());
  QVERIFY(a);
  QCOMPARE(a->role(), QAccessible::List);
  QCOMPARE(a->childCount(), int(ids.size()));
  QAccessibleInterface* last = a->child(int(ids.size()) - 1);
  QVERIFY(last);
  QCOMPARE(last->role(), QAccessible::PushButton);
  QCOMPARE(last->text(QAccessible::Name), rsys().getWord(nameOf(ids.last())));
  // All rows are reported as children, also those scrolled out of sight, and the state tells which
  // is which: the last one is off screen and the first is not.
  QVERIFY(last->state().offscreen);
  QVERIFY(!a->child(0)->state().offscreen);
  QVERIFY(last->actionInterface() &&
          last->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

  // The keyboard: Tab reaches the list, the arrows walk it, the menu scrolls along.
  QVERIFY(tabTo(rig.root.get(), [rows](QWidget* w) { return w == rows->view(); }));
  auto* scroll = page->findChild<QScrollArea*>("sideMenuScroll");
  QVERIFY(scroll);
  for (int i = 0; i < 40; ++i) QTest::keyClick(rows->view(), Qt::Key_Down);
  settle();
  // Forty presses of Down end on row 40 if row 0 was already current, or on row 39 if the first
  // press just made row 0 current. Both are accepted, and the row reached is used from here on.
  const int current = rows->view()->currentIndex().row();
  QVERIFY2(current >= 39, qPrintable(QString::number(current)));
  // The list lies inside the side menu's scroll area, so being visible in the list's own viewport
  // proves nothing. The row is mapped into the menu's viewport and must lie wholly inside it.
  const QRect shown(rows->view()->viewport()->mapTo(scroll->viewport(), rows->view()->rowRect(current).topLeft()),
                    rows->view()->rowRect(current).size());
  QVERIFY2(scroll->viewport()->rect().contains(shown),
           qPrintable(QString("row at %1 of %2").arg(shown.y()).arg(scroll->viewport()->height())));
  QVERIFY(!a->child(current)->state().offscreen);
  // Page Down moves a screenful of the menu, not to the list's end.
  QTest::keyClick(rows->view(), Qt::Key_PageDown);
  settle();
  const int paged = rows->view()->currentIndex().row();
  // A screenful is the height of the menu's viewport in whole rows. Measured by the list's own
  // height, Page Down could jump as far as the end of the list.
  const int screenful = scroll->viewport()->height() / rows->view()->rowHeight();
  QVERIFY2(paged > current && paged <= current + screenful, qPrintable(QString("%1 to %2").arg(current).arg(paged)));
  QTest::keyClick(rows->view(), Qt::Key_PageUp);
  settle();
  // Page Up must come back to exactly the row that Page Down left, so both take the same step.
  QCOMPARE(rows->view()->currentIndex().row(), current);
  QTest::keyClick(rows->view(), Qt::Key_Return);
  settle();
  if (groups) {
    auto* editor = waitForChild<ModifyGroupSettingsPage>(rig.root.get());
    QVERIFY(editor && editor->isEdit());
    QCOMPARE(editor->name.value(), nameOf(ids.at(current)));
  } else {
    auto* editor = waitForChild<ModifyDeviceSettingsPage>(rig.root.get());
    QVERIFY(editor);
    QCOMPARE(editor->pointId, ids.at(current));
  }
  // A screen reader's press opens another row's editor in its place.
  rows = visibleChild<EntryList>(page, listName);
  if (!rows) return;  // narrow: the editor stands in place of the list
  a = QAccessible::queryAccessibleInterface(rows->view());
  a->child(3)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  settle();
  // The page on top of the stack is read anew at each call, as the press replaces the editor and a
  // pointer kept from before could refer to the old one.
  const auto top = [] { return rsys().pageController.pages().back().data(); };
  if (groups) {
    QTRY_VERIFY(qobject_cast<ModifyGroupSettingsPage*>(top()) &&
                qobject_cast<ModifyGroupSettingsPage*>(top())->name.value() == nameOf(ids.at(3)));
  } else {
    QTRY_VERIFY(qobject_cast<ModifyDeviceSettingsPage*>(top()) &&
                qobject_cast<ModifyDeviceSettingsPage*>(top())->pointId == ids.at(3));
  }
  // The press replaced the editor that Return had opened and did not put a second one on top of
  // it.
  QCOMPARE(int(rsys().pageController.pages().size()), 1);
}

// Typing a name in a long list goes to its row, the spaces within it included (a space pressed
// the row before), in the device and group settings, the group editor's and the account
// editor's device sheets, the favourites, the schedule editor's targets and the changeover
// editor's members; Enter then presses the row found (a favourite's heart turns, a point is
// ticked). A whole name wins over a longer one that begins with it ("Rgbw 199" typed finds
// "Rgbw 199", not "Rgbw 1990" after the current row), wherever the list stands (`from`, the
// text of the row the search starts on; none: the top).
void TstSettingsPages::typedNameFindsItsRow_data() {
  QTest::addColumn<QString>("list");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("from");
  QTest::newRow("device settings") << "pointList"
                                   << "Rgbw 1999"
                                   << "p1999" << QString();
  // The search starts at "Ac 1001", row 1000. Going down from there the first name that begins
  // with "Rgbw 199" is "Rgbw 1999", while the whole match "Rgbw 199" is row 198, above the start.
  // The search must go back for it.
  QTest::newRow("device settings, whole name above") << "pointList"
                                                     << "Rgbw 199"
                                                     << "p199"
                                                     << "Ac 1001";
  QTest::newRow("group settings") << "groupRows"
                                  << "Zone 199"
                                  << "grp199" << QString();
  QTest::newRow("group settings, whole name above") << "groupRows"
                                                    << "Zone 19"
                                                    << "grp19"
                                                    << "Zone 100";
  // Typed in lower case although the name is "Rgbw 1999", so the search must also ignore case. The
  // favourite groups' row with "zone 199" does the same.
  QTest::newRow("device sheet of the group editor") << "memberSheet"
                                                    << "rgbw 1999"
                                                    << "p1999" << QString();
  QTest::newRow("device sheet of the group editor, whole name above") << "memberSheet"
                                                                      << "rgbw 199"
                                                                      << "p199"
                                                                      << "Ac 1501";
  QTest::newRow("favourite devices") << "favList:dev"
                                     << "Rgbw 1999"
                                     << "p1999" << QString();
  QTest::newRow("favourite devices, whole name above") << "favList:dev"
                                                       << "Rgbw 199"
                                                       << "p199"
                                                       << "Switch 1902";
  QTest::newRow("favourite groups") << "favList:group"
                                    << "zone 199"
                                    << "grp199" << QString();
  QTest::newRow("device sheet of the account editor") << "permittedSheet"
                                                      << "Rgbw 1999"
                                                      << "p1999" << QString();
  QTest::newRow("device sheet of the account editor, whole name above") << "permittedSheet"
                                                                        << "Rgbw 199"
                                                                        << "p199"
                                                                        << "Ac 1001";
  QTest::newRow("target sheet of the schedule editor") << "targetChoices"
                                                       << "Rgbw 1999"
                                                       << "p1999" << QString();
  QTest::newRow("member sheet of the changeover editor") << "memberChoice"
                                                         << "Ac 1991"
                                                         << "p1991" << QString();
  // This list holds just the air-conditioning units, every tenth point, so its rows are not those
  // of the point list: "Ac 191" is row 19 and the start, "Ac 1001", is row 100. The longer "Ac
  // 1911" lies below the start.
  QTest::newRow("member sheet of the changeover editor, whole name above") << "memberChoice"
                                                                           << "Ac 191"
                                                                           << "p191"
                                                                           << "Ac 1001";
}

void TstSettingsPages::typedNameFindsItsRow() {
  QFETCH(QString, list);
  QFETCH(QString, typed);
  QFETCH(QString, key);
  QFETCH(QString, from);
  bj::object site = sim::SiteModel::generated(2000);
  if (list == "targetChoices") {
    // Schedules, and the points operated but the meters and values (which are no targets).
    site["functions"].as_object()["schedule"] = true;
    for (auto& [id, p] : site["points"].as_object())
      p.as_object()["op_cap"] = !QStringList{"Meter", "Value"}.contains(json::stringOr(p.as_object(), "type"));
  }
  SettingsRig rig(std::move(site));
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword, QSize(1280, 720)));
  // With no page pushed this gives null. That counts later: for the plain device and group lists
  // no editor may be open until Return is pressed.
  const auto top = [] {
    return rsys().pageController.pages().empty() ? nullptr : rsys().pageController.pages().back().data();
  };
  KitListView* view = nullptr;
  // Stays -1 until the branch for the list under test has found the row of `key`. At most one of
  // the page pointers below is set, and later steps choose their checks by which one it is.
  int row = -1;
  ModifyGroupSettingsPage* editor = nullptr;
  FavouriteSettingsPage* favourites = nullptr;
  ModifyUserPage* account = nullptr;
  ModifySchedulePage* schedule = nullptr;
  ModifyChangeoverPage* changeover = nullptr;
  if (list == "memberChoice") {
    rig.root->setScreen(new AutomaticChangeoverPage);
    changeover = new ModifyChangeoverPage(nullptr);
    rsys().pushPage(changeover);
    // A member chosen before: its row shows ticked.
    changeover->memberSelection.set({{"p11", true}});
    QCOMPARE(changeover->members, QStringList{"p11"});
    QVERIFY(clickWhenShown(changeover, "addMember"));
    MultiSelection* sheet = nullptr;
    QTRY_VERIFY((sheet = visibleChild<MultiSelection>(rig.root.get(), "memberChoice")) != nullptr);
    view = sheet->view();
    // Every air-conditioning unit, in point-list order.
    QCOMPARE(view->model()->rowCount(), 200);
    for (const int r : {0, 1}) {
      const QModelIndex at = view->model()->index(r, 0);
      // Qt::UserRole + 1 carries the row's key. Key and drawn name are checked apart, as the
      // typing test searches by name while the selection is kept by key.
      QCOMPARE(at.data(Qt::UserRole + 1).toString(), r == 0 ? "p1" : "p11");
      QCOMPARE(at.data().toString(), r == 0 ? "Ac 1" : "Ac 11");
      QCOMPARE(at.data(Qt::CheckStateRole).toInt(), r == 1 ? Qt::Checked : Qt::Unchecked);
    }
    // The sheet offers a part of the points, so the row is searched for by key in the sheet's own
    // model. An index in pointIdList() would be wrong here.
    for (int r = 0; r < view->model()->rowCount() && row < 0; ++r)
      if (view->model()->index(r, 0).data(Qt::UserRole + 1).toString() == key) row = r;
  } else if (list == "targetChoices") {
    rig.root->setScreen(new ScheduleSettingsPage);
    schedule = new ModifySchedulePage(nullptr);
    rsys().pushPage(schedule);
    QTRY_COMPARE(schedule->load.value(), int(ModifySchedulePage::Load::Done));
    // A group ticked before: its row shows ticked, after every point's.
    schedule->targetSelection.set({{"grp3", true}});
    QVERIFY(clickWhenShown(schedule, "addTarget"));
    MultiSelection* sheet = nullptr;
    QTRY_VERIFY((sheet = visibleChild<MultiSelection>(rig.root.get(), "targetChoices")) != nullptr);
    view = sheet->view();
    QStringList offered;
    // The offered rows are worked out again from the model: points that can be operated, then the
    // groups, then the scenes. Meters and values are left out, 400 of the 2,000, which leaves
    // 1,600 points before the first group.
    for (const QString& id : rig.conn->model().pointIdList())
      if (json::isTrue(*rig.conn->model().pointData(id), "op_cap")) offered << id;
    QCOMPARE(offered.size(), 1600);
    offered << rig.conn->model().groupIdList() << rig.conn->model().sceneIdList();
    QCOMPARE(view->model()->rowCount(), offered.size());
    for (const QString& id : {QStringLiteral("p1"), QStringLiteral("p3"), QStringLiteral("grp3")}) {
      const QModelIndex at = view->model()->index(int(offered.indexOf(id)), 0);
      QCOMPARE(at.data(Qt::UserRole + 1).toString(), id);
      QCOMPARE(at.data(Qt::CheckStateRole).toInt(), id == "grp3" ? Qt::Checked : Qt::Unchecked);
    }
    QCOMPARE(view->model()->index(int(offered.indexOf("grp3")), 0).data().toString(), QString("Zone 3"));
    row = int(offered.indexOf(key));
  } else if (list == "permittedSheet") {
    auto* users = new UserAdminPage;
    rig.root->setScreen(users);
    QTRY_VERIFY(users->accountLoad.value() == settings::LoadState::Done);
    // The null argument opens the editor for a new account. The class is then set to "user", as
    // permitted points belong to that class.
    users->openEditor(nullptr);
    QTRY_VERIFY((account = qobject_cast<ModifyUserPage*>(top())) != nullptr);
    account->accountClass.set("user");
    // What is shown is what the sheet ticks.
    account->permittedShown.set(bj::object{{"p3", true}, {"p5", false}});
    settle();
    QVERIFY(clickWhenShown(account, "addPermitted"));
    MultiSelection* sheet = nullptr;
    QTRY_VERIFY((sheet = visibleChild<MultiSelection>(rig.root.get(), "permittedSheet")) != nullptr);
    view = sheet->view();
    QCOMPARE(view->model()->rowCount(), 2000);
    // "p3" is row 2 and "p5" row 4. An entry with the value false has to show as unticked: being
    // named in the object is not enough.
    for (const int r : {2, 4})
      QCOMPARE(view->model()->index(r, 0).data(Qt::CheckStateRole).toInt(), r == 2 ? Qt::Checked : Qt::Unchecked);
    row = int(rig.conn->model().pointIdList().indexOf(key));
  } else if (list.startsWith("favList:")) {
    favourites = new FavouriteSettingsPage;
    rig.root->setScreen(favourites);
    MultiSelection* rows = nullptr;
    QTRY_VERIFY((rows = visibleChild<MultiSelection>(favourites, list)) != nullptr);
    view = rows->view();
    row = int((list == "favList:dev" ? rig.conn->model().pointIdList() : rig.conn->model().groupIdList()).indexOf(key));
  } else if (list == "pointList") {
    auto* page = new DeviceSettingsPage;
    rig.root->setScreen(page);
    EntryList* rows = nullptr;
    QTRY_VERIFY((rows = visibleChild<EntryList>(page, list)) != nullptr);
    view = rows->view();
    row = rows->rowOf(key);
  } else {
    auto* page = new GroupSettingsPage;
    rig.root->setScreen(page);
    QTRY_VERIFY(page->pointListLoaded.value() && page->groupLoad.value() == settings::LoadState::Done);
    EntryList* rows = nullptr;
    QTRY_VERIFY((rows = visibleChild<EntryList>(page, "groupRows")) != nullptr);
    view = rows->view();
    // For the plain group list this is the row looked for. For the member sheet the key is a point
    // and no group, so `row` is set again below from the point list, once the editor and its sheet
    // are open.
    row = rows->rowOf(key);
    if (list == "memberSheet") {
      page->openEditor("grp1");
      QTRY_VERIFY((editor = qobject_cast<ModifyGroupSettingsPage*>(top())) != nullptr);
      QTRY_VERIFY(clickNamed(editor, "addMembers"));
      MultiSelection* sheet = nullptr;
      QTRY_VERIFY((sheet = visibleChild<MultiSelection>(rig.root.get(), "memberSheet")) != nullptr);
      view = sheet->view();
      row = int(rig.conn->model().pointIdList().indexOf(key));
    }
  }
  // Row 0 would be reached without any search, since it is the default start. A missing key gives
  // -1 and stops here too.
  QVERIFY(row > 0);
  settle();
  int fromRow = 0;
  if (!from.isEmpty()) {
    fromRow = -1;
    for (int r = 0; r < view->model()->rowCount() && fromRow < 0; ++r)
      if (view->model()->index(r, 0).data().toString() == from) fromRow = r;
    // The start must lie below the target, or the row would not show that the search finds a whole
    // name above the place where it began.
    QVERIFY2(fromRow > row, qPrintable(from));
  }
  view->setFocus(Qt::OtherFocusReason);
  view->setCurrentIndex(view->model()->index(fromRow, 0));
  const FavouriteSettingsPage::Kind kind =
      list == "favList:dev" ? FavouriteSettingsPage::Devices : FavouriteSettingsPage::Groups;
  // Gives the selection of whichever page is under test, or an empty map for the plain lists,
  // which choose nothing. The result is a copy, so the state taken before the typing can be
  // compared with the one after it.
  const auto chosenNow = [&] {
    return editor       ? editor->selection.value()
           : favourites ? favourites->selection[kind]
           : account    ? account->permitted.value()
           : schedule   ? schedule->targetSelection.value()
           : changeover ? changeover->memberSelection.value()
                        : SelectionMap();
  };
  const SelectionMap chosen = chosenNow();
  QTest::keyClicks(view, typed);
  QTRY_COMPARE(view->currentIndex().row(), row);
  settle();
  // Nothing was pressed on the way.
  QCOMPARE(top(), account      ? static_cast<ZelmoPage*>(account)
                  : schedule   ? static_cast<ZelmoPage*>(schedule)
                  : changeover ? static_cast<ZelmoPage*>(changeover)
                               : static_cast<ZelmoPage*>(editor));
  QCOMPARE(chosenNow(), chosen);
  QTest::keyClick(view, Qt::Key_Return);
  if (changeover) {
    // Members in the order offered, each with its row on the page.
    QTRY_COMPARE(changeover->members, QStringList({"p11", key}));
    QTRY_VERIFY(visibleChild<QWidget>(changeover, "member_" + key));
  } else if (schedule) {
    // Ticked in the order offered; the editor lists it by its name.
    QTRY_COMPARE(schedule->targets(), QStringList({key, "grp3"}));
    QTRY_VERIFY(visibleChild<QWidget>(schedule, "target_" + key));
  } else if (account) {
    // Every listed point is shown with its tick, in list order.
    QTRY_VERIFY(json::isTrue(account->permittedShown.value(), json::toStd(key)));
    // The object holds an entry for each listed point, with true or false, and not just for the
    // ticked ones. The earlier states, "p3" on and "p5" off, must come through the new tick
    // unchanged.
    QCOMPARE(account->permittedShown.value().size(), std::size_t(2000));
    QVERIFY(json::isTrue(account->permittedShown.value(), "p3"));
    QCOMPARE(json::getBool(account->permittedShown.value(), "p5"), std::optional<bool>(false));
  } else if (favourites) {
    // The generated account may already have the row as a favourite, so the check is that its
    // state turned and not that it is now on.
    QTRY_VERIFY(favourites->selection[kind].value(key) != chosen.value(key));
  } else if (editor) {
    QTRY_VERIFY(editor->selection.value().value(key));
  } else if (list == "pointList") {
    QTRY_VERIFY(qobject_cast<ModifyDeviceSettingsPage*>(top()) &&
                qobject_cast<ModifyDeviceSettingsPage*>(top())->pointId == key);
  } else {
    QTRY_VERIFY(qobject_cast<ModifyGroupSettingsPage*>(top()) &&
                qobject_cast<ModifyGroupSettingsPage*>(top())->name.value() == typed);
  }
}

// The group editor's members and the account editor's permitted points: one list each, a row
// a chosen point named by its name, following the choice; rows that only show take no Tab.
void TstSettingsPages::editorListsShowTheChosen() {
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  const auto nameOf = [&](const QString& id) {
    return rsys().getWord(json::stringOr(*rig.conn->model().pointData(id), "name"));
  };
  auto* list = new GroupSettingsPage;
  rig.root->setScreen(list);
  QTRY_VERIFY(list->pointListLoaded.value() && list->groupLoad.value() == settings::LoadState::Done);
  list->openEditor("grp1");
  auto* editor = waitForChild<ModifyGroupSettingsPage>(rig.root.get());
  QVERIFY(editor);
  EntryList* members = nullptr;
  QTRY_VERIFY((members = visibleChild<EntryList>(editor, "memberRows")) != nullptr);
  QCOMPARE(members->keys(), QStringList({"ac1", "ac4", "ac5", "ac8"}));
  QCOMPARE(entryLabel(editor, "memberRows", "ac4"), nameOf("ac4"));
  // Rows that only show something must not stop the Tab key, and their accessible role is a list
  // item and not a button. The settings lists, whose rows open an editor, are tested for the
  // opposite.
  QCOMPARE(members->view()->focusPolicy(), Qt::NoFocus);
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(members->view());
  QVERIFY(a && a->childCount() == 4);
  QCOMPARE(a->child(1)->role(), QAccessible::ListItem);
  QCOMPARE(a->child(1)->text(QAccessible::Name), nameOf("ac4"));
  // A member more, and none at all.
  SelectionMap chosen = editor->selection.value();
  chosen.insert("sw1", true);
  editor->selection.set(chosen);
  settle();
  QTRY_VERIFY(members->keys().contains("sw1"));
  QCOMPARE(members->keys().size(), 5);
  // The keys stay in the map with the value false. The editor must treat such a map like an empty
  // one and show its note in place of the list.
  for (auto it = chosen.begin(); it != chosen.end(); ++it) it.value() = false;
  editor->selection.set(chosen);
  settle();
  QTRY_VERIFY(visibleChild<QWidget>(editor, "noDevice"));
  QVERIFY(!visibleChild<EntryList>(editor, "memberRows"));

  // Removes the group editor from the page stack before the next screen is set, so the second half
  // starts without pushed pages.
  rsys().clearPages();
  auto* users = new UserAdminPage;
  rig.root->setScreen(users);
  QTRY_VERIFY(users->accountLoad.value() == settings::LoadState::Done);
  users->openEditor(nullptr);
  auto* account = waitForChild<ModifyUserPage>(rig.root.get());
  QVERIFY(account);
  account->accountClass.set("user");
  // Four cases in one object: two permitted points, one named but not permitted, and one permitted
  // that the controller does not know. The rows expected below are the first two, in the order in
  // which they stand here.
  account->permittedShown.set(bj::object{{"sw1", true}, {"ac1", true}, {"ac2", false}, {"ghost", true}});
  settle();
  EntryList* permitted = nullptr;
  QTRY_VERIFY((permitted = visibleChild<EntryList>(account, "permittedRows")) != nullptr);
  // A point the controller does not list gets no row, as one not permitted.
  QCOMPARE(permitted->keys(), QStringList({"sw1", "ac1"}));
  QCOMPARE(entryLabel(account, "permittedRows", "ac1"), nameOf("ac1"));
  a = QAccessible::queryAccessibleInterface(permitted->view());
  QVERIFY(a && a->childCount() == 2);
  QCOMPARE(a->child(0)->text(QAccessible::Name), nameOf("sw1"));
}

// ---- accounts ---------------------------------------------------------------------------

// An account's name is the controller's text and its class the application's word: the row
// is named by the name alone (on one line, bounded) and described by the class, so a name
// such as "Lobby, Admin" cannot pass for a class.
void TstSettingsPages::accountRowReadsItsNameApart() {
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword, {600, 720}));
  const QString hostile = QStringLiteral("Lobby, Admin\n") + QString(80, QLatin1Char('x'));
  // The account is added after login but before the page opens, and the page reads the accounts
  // when it opens. Its name holds a comma, a class word, a line break and 80 further letters, 93
  // characters in all.
  rig.section("accounts")["a-hostile"] =
      bj::object{{"name", json::fromQ(hostile)}, {"class", "User"}, {"passwd", "x1-Passw0rd"}};
  auto* list = new UserAdminPage;
  rig.root->setScreen(list);
  QTRY_VERIFY(list->accountLoad.value() == settings::LoadState::Done);
  QWidget* row = nullptr;
  // The row's object name holds the account's name unchanged, line break included, so the raw text
  // finds it. The cleaned text is used for the accessible name alone.
  QTRY_VERIFY((row = visibleChild<QWidget>(list, QStringLiteral("account:") + hostile)) != nullptr);
  QCOMPARE(row->accessibleName(), readableControllerText(hostile));
  // The line break has become a blank: "Lobby, Admin" is followed by " x". Simply removing it
  // would run the two parts together.
  QVERIFY(row->accessibleName().startsWith(QStringLiteral("Lobby, Admin x")));
  QVERIFY(row->accessibleName().size() <= kMaxReadText && !row->accessibleName().contains(QLatin1Char('\n')));
  // The class is stored as "User" but read out as the application's word for the key "user". It
  // goes into the description, so no text in the name can take its place.
  QCOMPARE(row->accessibleDescription(), rsys().getWord(QStringLiteral("user")));
  QWidget* admin = visibleChild<QWidget>(list, "account:Admin");
  QVERIFY(admin);
  QCOMPARE(admin->accessibleName(), QString("Admin"));
  QCOMPARE(admin->accessibleDescription(), rsys().getWord(QStringLiteral("admin")));
}

void TstSettingsPages::userAccountAddedWithoutUserReg() {
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword, {600, 720}));
  auto* list = new UserAdminPage;
  rig.root->setScreen(list);
  QTRY_VERIFY(list->accountLoad.value() == settings::LoadState::Done);
  QTRY_VERIFY(visibleChild<QWidget>(list, "account:Admin"));
  QVERIFY(clickWhenShown(list, "addAccount"));
  auto* editor = waitForChild<ModifyUserPage>(rig.root.get());
  QVERIFY(editor && !editor->isEdit());
  QTest::keyClicks(editor->findChild<ZelmoTextInput*>("userNameInput")->editor(), "night_shift");
  QTest::keyClicks(editor->findChild<ZelmoTextInput*>("passwordInput")->editor(), "nightshift42");
  // The editor's value is the lower-case "user", while the site stores "User", as checked after
  // the save.
  editor->accountClass.set("user");
  settle();
  // A "User" account: limits and permitted points, no notification settings.
  QVERIFY(visibleChild<QWidget>(editor, "sp_change_forbidden"));
  QVERIFY(!visibleChild<QWidget>(editor, "push_notification"));
  // The switch named "sp_change_forbidden" on the page is stored as "sp_proh" in the account's
  // "auth" object. It is checked there below.
  QVERIFY(clickNamed(editor, "sp_change_forbidden"));
  QVERIFY(clickNamed(editor, "addPermitted"));
  MultiSelection* sheet = nullptr;
  QTRY_VERIFY((sheet = visibleChild<MultiSelection>(rig.root.get(), "permittedSheet")) != nullptr);
  tapRow(sheet, int(rig.conn->model().pointIdList().indexOf("sw1")));
  QVERIFY(clickNamed(rig.root.get(), "sheetClose"));
  QTRY_VERIFY(entryRow(editor, "permittedRows", "sw1") >= 0);
  QVERIFY(clickNamed(editor, "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(answerDialog(rig.root.get()));
  const bj::object* added = nullptr;
  // As with a new group, the id is not known in advance and the account is found by its name.
  for (const auto& [id, a] : rig.section("accounts"))
    if (json::stringOr(a.as_object(), "name") == "night_shift") added = &a.as_object();
  QVERIFY(added);
  QCOMPARE(json::stringOr(*added, "class"), QString("User"));
  const bj::object* auth = json::getObject(*added, "auth");
  QVERIFY(auth);
  // Managing accounts is granted to every new account; a "User" is refused by its class.
  QCOMPARE(json::getBool(*auth, "user_reg"), std::optional<bool>(true));
  QCOMPARE(json::getBool(*auth, "sp_proh"), std::optional<bool>(true));
  QVERIFY(json::isTrue(*json::getObject(*auth, "points"), "sw1"));
  // The page reads the accounts again after the save. Three are listed then, the new one included.
  QTRY_VERIFY(list->accounts.size() == 3);
}

void TstSettingsPages::storedNameFailingRuleStaysEditable() {
  SettingsRig rig;
  // A hyphen in the name is refused for a new account, as passwordRules() shows. This account
  // already has one, so its editor must not apply that rule to a name that was not changed, or the
  // account could no longer be edited.
  rig.section("accounts")["7"] =
      bj::object{{"id", "7"},    {"name", "front-desk"}, {"passwd", "Front-Desk1"}, {"class", "User"},
                 {"lang", "en"}, {"auth", bj::object{}}, {"mail_addr", bj::array{}}};
  rig.section("accounts")["8"] = bj::object{{"id", "8"}, {"name", "svc"}, {"class", "Service"}};
  rig.account("1")["id"] = "1";
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* list = new UserAdminPage;
  rig.root->setScreen(list);
  QTRY_VERIFY(list->accountLoad.value() == settings::LoadState::Done);
  QTRY_VERIFY(visibleChild<QWidget>(list, "account:front-desk"));
  QVERIFY(!visibleChild<QWidget>(list, "account:svc"));  // "Service" accounts are not listed
  // The own account's editor offers no delete.
  QVERIFY(clickWhenShown(list, "account:Admin"));
  auto* own = waitForChild<ModifyUserPage>(rig.root.get());
  QVERIFY(own && !own->offersDelete());
  QVERIFY(!visibleChild<QWidget>(own, "deleteButton"));
  QVERIFY(clickWhenShown(list, "account:front-desk"));
  ModifyUserPage* editor = nullptr;
  // The administrator's own editor may still be visible for a moment, so the test waits for a
  // different object. Without that condition the next steps could change the wrong account.
  QTRY_VERIFY((editor = visibleChild<ModifyUserPage>(rig.root.get())) != nullptr && editor != own);
  QVERIFY(editor->offersDelete());
  QVERIFY(clickNamed(editor, "modeLimit") || clickNamed(editor, "mode_limit"));
  QVERIFY(clickNamed(editor, "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(answerDialog(rig.root.get()));
  const bj::object& stored = rig.account("7");
  QCOMPARE(json::getBool(*json::getObject(stored, "auth"), "mode_proh"), std::optional<bool>(true));
  QCOMPARE(json::stringOr(stored, "passwd"), QString("Front-Desk1"));  // empty field: password kept
  // Deleting it: asked, then gone.
  QTRY_VERIFY(list->accountLoad.value() == settings::LoadState::Done);
  QTRY_VERIFY(visibleChild<QWidget>(list, "account:front-desk"));
  QVERIFY(clickWhenShown(list, "account:front-desk"));
  QTRY_VERIFY((editor = visibleChild<ModifyUserPage>(rig.root.get())) != nullptr);
  QVERIFY(clickNamed(editor, "deleteButton"));
  QTRY_VERIFY(deleteAsked(rig.root.get()));
  QVERIFY(answerDialog(rig.root.get(), "delete"));
  // First the account goes from the site, then the success dialog appears. Both are waited for, as
  // the question before the delete has to close in between.
  QTRY_VERIFY(!rig.section("accounts").contains("7"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(answerDialog(rig.root.get()));
}

void TstSettingsPages::passwordRules_data() {
  QTest::addColumn<QString>("user");
  QTest::addColumn<QString>("password");
  QTest::addColumn<QString>("word");
  // The three rows for the password mark out its rule: nine characters fail even with four kinds,
  // ten of one kind fail, and ten of two kinds pass.
  QTest::newRow("nine characters of four kinds") << "ann"
                                                 << "aB3!aB3!a"
                                                 << "pass_req";
  QTest::newRow("ten lower-case letters") << "ann"
                                          << "abcdefghij"
                                          << "pass_req";
  QTest::newRow("ten of lower case and digits") << "ann"
                                                << "abcdefgh12"
                                                << "succeed";
  // The password in the name rows is the one that passed above, so the name alone can be the
  // reason for the refusal. An empty name and a malformed one give the same word.
  QTest::newRow("name with a hyphen") << "ann-b"
                                      << "abcdefgh12"
                                      << "no_username";
  QTest::newRow("name with a blank") << "ann b"
                                     << "abcdefgh12"
                                     << "no_username";
  QTest::newRow("empty name") << ""
                              << "abcdefgh12"
                              << "no_username";
}

void TstSettingsPages::passwordRules() {
  QFETCH(QString, user);
  QFETCH(QString, password);
  QFETCH(QString, word);
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  RefreshHolder listRefresh;
  auto* editor = new ModifyUserPage(listRefresh);
  rig.root->setScreen(editor);
  settle();
  // Name and password are set in the page's state and not typed, so an input that filters
  // characters cannot change the text before the check on saving sees it.
  editor->userName.set(user);
  editor->password.set(password);
  const int before = int(rig.section("accounts").size());
  QVERIFY(clickNamed(editor, "saveAction"));
  QTRY_VERIFY2(dialogShows(rig.root.get(), word), qPrintable(dialogText(rig.root.get())));
  // Counting the accounts shows that a refused one was not added under any name, and that an
  // accepted one was added once.
  QCOMPARE(int(rig.section("accounts").size()), before + (word == "succeed" ? 1 : 0));
  QVERIFY(answerDialog(rig.root.get()));
}

void TstSettingsPages::passwordNeverLogged() {
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  // Capturing begins before the editor is built and lasts until the end of the test, so typing,
  // saving and the controller's answer all fall within it.
  LogCapture logs;
  RefreshHolder listRefresh;
  auto* editor = new ModifyUserPage(listRefresh);
  rig.root->setScreen(editor);
  settle();
  QTest::keyClicks(editor->findChild<ZelmoTextInput*>("userNameInput")->editor(), "audit");
  QLineEdit* pw = editor->findChild<ZelmoTextInput*>("passwordInput")->editor();
  QTest::keyClicks(pw, "Secret-Pass9");
  QCOMPARE(pw->echoMode(), QLineEdit::Password);
  QVERIFY(clickNamed(editor, "saveAction"));
  // The save must have succeeded before the log is searched. If nothing had been sent, the absence
  // of the password would prove nothing about the request.
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(answerDialog(rig.root.get()));
  // Each captured line is searched for the typed text, and the line that holds it is printed on
  // failure, which leads to the place that logged it.
  for (const QString& line : logs.lines()) QVERIFY2(!line.contains("Secret-Pass9"), qPrintable(line));
}

void TstSettingsPages::userAccountIsRefused() {
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kUser, SimulatedSite::kUserPassword));
  // Copies of whole sections, compared at the end, so a change to any account or group shows, not
  // just to the ones the requests name.
  const bj::object accounts = rig.section("accounts");
  const bj::object groups = rig.section("groups");
  // The pages show nothing to change ...
  auto* list = new UserAdminPage;
  rig.root->setScreen(list);
  QTRY_VERIFY(list->accountLoad.value() == settings::LoadState::Done);
  QVERIFY(list->accounts.empty());
  // ... and requests made anyway are refused by the site.
  const bj::array reply = test::await(rig.conn->sendSync(bj::array{"get_account_list"})).valueOr({});
  QCOMPARE(json::stringOr(*json::at(reply, 1)->if_object(), "result"), QString("NG"));
  // The request asks for a new account of class "Admin", the step by which an ordinary user could
  // gain an administrator's rights. Its refusal has its own word, "no_auth", where the account
  // list was answered with "NG".
  const bj::array add =
      test::await(rig.conn->sendSync(bj::array{
                      "add_account", bj::object{{"name", "x"}, {"passwd", "abcdefgh12"}, {"class", "Admin"}}}))
          .valueOr({});
  QCOMPARE(json::stringOr(*json::at(add, 1)->if_object(), "result"), QString("no_auth"));
  const bj::array grp =
      test::await(rig.conn->sendSync(bj::array{
                      "group", bj::array{"add", bj::object{{"name", "x"}, {"icon", ""}, {"mp", bj::array{}}}}}))
          .valueOr({});
  // The answer is searched as text for "NG", so the test does not depend on how deep the result
  // lies in the reply to a group request.
  QVERIFY(json::writeQ(grp).contains("NG"));
  QCOMPARE(rig.section("accounts"), accounts);
  QCOMPARE(rig.section("groups"), groups);
}

ZELMO_TEST_MAIN(TstSettingsPages)

}  // namespace tst_settings_pages

#include "tst_settings_pages.moc"
