// "What runs and why" against the scripted controller: a row per unit with what it runs and
// what set it, the counts, when the history was read; the filter by tab and by keyboard; rows
// that follow the pushes and a history read again once units are set anew; a read refused and
// retried; a controller without a history; the rows as a screen reader names them.
#include "support/test_main.h"
#include <QAbstractButton>
#include <QAccessible>
#include <QPointer>
#include <memory>
#include <QLabel>
#include <QTest>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/status/unit_activity.h"
#include "ZelmoPage/equipment/unit_activity_page.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoWidget/kit/entry_list.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "a11y_audit.h"
#include "frame_support.h"
#include "root_view.h"
#include "support/test_support.h"
#include "unit_activity_rig.h"

namespace tst_unit_activity_page {

using namespace zelmo;
namespace bj = boost::json;

namespace {

int g_next = 1;
QHostAddress nextAddress() { return test::unitActivityLoopback(g_next++); }

QString word(const char* key) { return rsys().getWord(QString::fromLatin1(key)); }

UnitActivityPage* openPage(test::UnitActivityRig& rig) {
  auto* page = new UnitActivityPage;
  rig.root->setScreen(page);
  test::settle();
  return page;
}

QString historyRead(UnitActivityPage* page) {
  return rsys().getWord("run_history_read").arg(page->activity()->causesReadAt().toString("HH:mm"));
}

QLabel* label(UnitActivityPage* page, const char* name) { return page->findChild<QLabel*>(name); }

// Counts the keyboard's arrivals on a widget while it lives.
struct FocusCount : QObject {
  explicit FocusCount(QWidget* w) { w->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::FocusIn) ++count;
    return false;
  }
  int count = 0;
};

}  // namespace

class TstUnitActivityPage : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void rowsAndCauses();
  void filterByTabAndKeyboard();
  void rowsFollowPushesAndHistoryIsReadAgain();
  void keyboardOpensTheUnit();
  void aFocusedRowThatLeavesSaysWhere();
  void aRowThatLeavesUnderItsSheet_data();
  void aRowThatLeavesUnderItsSheet();
  void readRefusedAndRetried();
  void controllerWithoutHistory();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstUnitActivityPage::initTestCase() {
  m_env =
      fixtures::prepareScriptedProcess("unit-activity", test::unitActivityLoopback(58), test::unitActivityLoopback(59));
}

void TstUnitActivityPage::rowsAndCauses() {
  test::UnitActivityRig rig(nextAddress());
  QVERIFY(rig.loggedIn);
  auto* page = openPage(rig);
  QTRY_VERIFY(page->activity()->causesReadAt().isValid());
  // The page shows the read a turn after the model holds it: wait for what is on screen.
  QTRY_COMPARE(label(page, "runHistoryNote")->text(), historyRead(page));
  // Units only, in point-list order: the outdoor sensor is none.
  QCOMPARE(page->list()->keys(), (QStringList{"ac1", "ac2", "ac3", "ac4", "ac5", "hrv1", "ch1", "ac6"}));
  struct Row {
    const char* id;
    const char* tag;
    QString cause;
  };
  const auto by = [](const char* key, const QString& name, const QString& time) {
    return rsys().getWord(key).arg(name, time);
  };
  const Row rows[] = {
      {"ac1", "run_heating", by("run_by_schedule", "Office hours", "08:00")},
      {"ac2", "run_cooling", by("run_by_operator", "Admin", "09:12")},
      {"ac3", "run_fan", by("run_by_scene", "Welcome", "08:30")},
      {"ac4", "run_idle", by("run_by_interlock", "Window open", "10:05")},
      {"ac5", "run_unknown", by("run_by_changeover", "1F changeover", "07:00")},
      {"hrv1", "run_fan", by("run_by_schedule", "Office hours", "08:00")},
      {"ch1", "run_cooling", rsys().getWord("run_unknown_unrecorded").arg("11:40")},
      {"ac6", "run_unknown", by("run_by_operator", "User", "07:55")},
  };
  for (const Row& r : rows) {
    const EntryRow row = page->list()->row(page->list()->rowOf(r.id));
    QCOMPARE(row.tag, word(r.tag));
    QVERIFY2(row.detail.endsWith(r.cause), qPrintable(r.id + QStringLiteral(": ") + row.detail));
  }
  const QString deg = word("DEG");
  // The mode it is set to beside what it does, then the set point of that mode and the room
  // (a chiller's water).
  const QString mode = word("mode") + ": ";
  QCOMPARE(page->list()->row(0).detail, mode + word("H") + " · " + rsys().getWord("run_set_point").arg("21.0" + deg) +
                                            " · " + rsys().getWord("run_room").arg("19.5" + deg) + "\n" +
                                            rows[0].cause);
  QVERIFY(page->list()->row(6).detail.startsWith(mode + word("C") + " · " +
                                                 rsys().getWord("run_set_point").arg("7.0" + deg) + " · " +
                                                 rsys().getWord("run_water").arg("7.5" + deg)));
  QCOMPARE(page->list()->row(0).label, QString("Meeting room A"));
  // Why what a unit runs is not known.
  QVERIFY(page->list()->row(4).detail.startsWith(word("run_no_comm") + " · "));
  QVERIFY(page->list()->row(7).detail.startsWith(word("run_not_reported") + " · "));
  QCOMPARE(label(page, "runCounts")->text(), rsys().getWord("run_counts").arg(8).arg(1).arg(2).arg(2).arg(1).arg(2));
  QVERIFY(!page->findChild<QAbstractButton*>("runRetry")->isVisible());
  // One read of the day, and of the changeovers' names; what the programs hold now is not read:
  // the records say what each run set.
  QCOMPARE(rig.sentSub("data", "get_history").size(), 1);
  QCOMPARE(rig.sentSub("changeover", "get_groups").size(), 1);
  QCOMPARE(rig.sentSub("schedule", "get_program").size(), 0);
  QCOMPARE(rig.sentSub("interlock", "get_program").size(), 0);

  // A screen reader hears each row by its name, what it runs and what set it.
  const QString spoken =
      "Meeting room B, " + word("run_cooling") + ", " + page->list()->row(1).detail.replace('\n', ", ");
  QVERIFY(test::findAccessible(rig.root.get(), QAccessible::PushButton, spoken));
  QVERIFY(test::findAccessible(rig.root.get(), QAccessible::PageTab, word("run_heating")));
  ZELMO_VERIFY_ACCESSIBLE(rig.root);
}

void TstUnitActivityPage::filterByTabAndKeyboard() {
  test::UnitActivityRig rig(nextAddress());
  QVERIFY(rig.loggedIn);
  auto* page = openPage(rig);
  QTRY_VERIFY(page->activity()->causesReadAt().isValid());
  auto* tabs = page->findChild<TabSelection*>("runFilter");
  QVERIFY(tabs);
  // A click on a tab.
  QTest::mouseClick(tabs->tabs()[2], Qt::LeftButton);
  QTRY_COMPARE(page->list()->keys(), (QStringList{"ac2", "ch1"}));
  // Left and Right walk the tabs from the keyboard.
  tabs->tabs()[2]->setFocus(Qt::TabFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
  QTRY_COMPARE(page->list()->keys(), QStringList{"ac1"});
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  QTRY_COMPARE(page->filter.value(), 4);
  QTRY_COMPARE(page->list()->keys(), QStringList{"ac4"});
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  QTRY_COMPARE(page->list()->keys(), (QStringList{"ac5", "ac6"}));
  // Tab goes on from the filter to the rows.
  for (int i = 0; i < 10 && QApplication::focusWidget() != page->list()->view(); ++i)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), page->list()->view());

  // The keyboard's row stays with its unit while units come and go around it.
  QTest::mouseClick(tabs->tabs()[2], Qt::LeftButton);  // cooling: ac2, ch1
  QTRY_COMPARE(page->list()->keys(), (QStringList{"ac2", "ch1"}));
  page->list()->focusRow(1);
  rig.ctrl.push(bj::array{"cos", bj::object{{"ac1", bj::object{{"mode", "C"}, {"actual_mode", "C"}}}}});
  QTRY_COMPARE(page->list()->keys(), (QStringList{"ac1", "ac2", "ch1"}));
  QCOMPARE(page->list()->view()->currentIndex().row(), 2);
  QCOMPARE(QApplication::focusWidget(), page->list()->view());

  // A state no unit is in says so, in place of an empty list.
  rig.ctrl.push(bj::array{"cos", bj::object{{"ac1", bj::object{{"stat", "off"}}}}});
  page->filter.set(1);
  QTRY_VERIFY(label(page, "runNoneInState")->isVisible());
  QVERIFY(!page->list()->isVisible());
  page->filter.set(0);
  QTRY_VERIFY(page->list()->isVisible());
  QVERIFY(!label(page, "runNoneInState")->isVisible());
}

void TstUnitActivityPage::rowsFollowPushesAndHistoryIsReadAgain() {
  test::UnitActivityRig rig(nextAddress());
  QVERIFY(rig.loggedIn);
  auto* page = openPage(rig);
  QTRY_VERIFY(page->activity()->causesReadAt().isValid());
  page->filter.set(1);  // heating
  QTRY_COMPARE(page->list()->keys(), QStringList{"ac1"});

  // The controller's next history holds an operation on ac1; ac2's change at the unit leaves
  // no record.
  bj::array day = test::unitActivityDay();
  // After the day's other records, whatever the hour the test runs at.
  const QString now = QDate::currentDate().toString("yyyyMMdd") + "2358";
  day.push_back(bj::array{json::fromQ(now), "op", "", "ac1", bj::object{{"stat", "off"}}, "Admin"});
  rig.answer("data", "get_history", day);
  rig.ctrl.push(bj::array{"cos", bj::object{{"ac1", bj::object{{"stat", "off"}}},
                                            {"ac2", bj::object{{"mode", "H"}, {"actual_mode", "H"}}}}});
  // The rows follow at once: ac1 leaves the heating units, ac2 joins them.
  QTRY_COMPARE(page->list()->keys(), QStringList{"ac2"});
  QCOMPARE(page->list()->row(0).tag, word("run_heating"));
  QCOMPARE(label(page, "runCounts")->text(), rsys().getWord("run_counts").arg(8).arg(1).arg(1).arg(2).arg(2).arg(2));
  // What set them is not known until the history is read again.
  QVERIFY2(page->list()->row(0).detail.endsWith(word("run_unknown_since_read")),
           qPrintable(page->list()->row(0).detail));
  QTRY_COMPARE(rig.sentSub("data", "get_history").size(), 2);
  page->filter.set(0);
  const QString at = now.mid(8, 2) + ":" + now.mid(10, 2);
  QTRY_VERIFY2(page->list()->row(0).detail.endsWith(rsys().getWord("run_by_operator").arg("Admin", at)),
               qPrintable(page->list()->row(0).detail));
  QCOMPARE(page->list()->row(0).tag, word("run_idle"));
  QVERIFY(page->list()->row(1).detail.endsWith(word("run_unknown_since_read")));
  QTRY_COMPARE(label(page, "runHistoryNote")->text(), historyRead(page));
  // A push that sets nothing (a room's temperature) reads nothing again.
  rig.ctrl.push(bj::array{"cos", bj::object{{"ac3", bj::object{{"temp", 22.5}}}}});
  QTRY_VERIFY(page->list()->row(2).detail.contains("22.5"));
  QTest::qWait(1300);
  QCOMPARE(rig.sentSub("data", "get_history").size(), 2);
}

void TstUnitActivityPage::keyboardOpensTheUnit() {
  test::UnitActivityRig rig(nextAddress());
  QVERIFY(rig.loggedIn);
  auto* page = openPage(rig);
  QTRY_VERIFY(page->activity()->causesReadAt().isValid());
  page->list()->focusRow(0);
  QTest::keyClick(page->list()->view(), Qt::Key_Down);
  QCOMPARE(page->list()->view()->currentIndex().row(), 1);
  QCOMPARE(test::openModals(rig.root->navigator()), 0);
  QTest::keyClick(page->list()->view(), Qt::Key_Return);
  // The unit's own sheet, over the view.
  QTRY_COMPARE(test::openModals(rig.root->navigator()), 1);
  QTRY_VERIFY(!rig.root->navigator()->top()->findChildren<QLabel*>().isEmpty());
  bool named = false;
  for (QLabel* l : rig.root->navigator()->top()->findChildren<QLabel*>())
    named = named || l->text() == "Meeting room B";
  QVERIFY(named);
}

// A push that takes the keyboard's unit out of the filter's state leaves the keyboard on the
// row now in its place, or on the filter when no row is left, and says where the unit went.
void TstUnitActivityPage::aFocusedRowThatLeavesSaysWhere() {
  test::UnitActivityRig rig(nextAddress());
  QVERIFY(rig.loggedIn);
  auto* page = openPage(rig);
  QTRY_VERIFY(page->activity()->causesReadAt().isValid());
  page->filter.set(2);  // cooling: ac2, ch1
  QTRY_COMPARE(page->list()->keys(), (QStringList{"ac2", "ch1"}));
  page->list()->focusRow(1);
  QTRY_COMPARE(QApplication::focusWidget(), page->list()->view());
  auto* left = label(page, "runRowLeft");
  QVERIFY(!left->isVisible());
  // The chiller's water is asked for no more: it only runs its pumps.
  rig.ctrl.push(bj::array{"cos", bj::object{{"ch1", bj::object{{"actual_mode", "F"}}}}});
  QTRY_COMPARE(page->list()->keys(), QStringList{"ac2"});
  QCOMPARE(page->list()->view()->currentIndex().row(), 0);
  QCOMPARE(QApplication::focusWidget(), page->list()->view());
  QTRY_VERIFY(left->isVisible());
  QCOMPARE(left->text(), rsys().getWord("run_row_left").arg("Chiller plant", word("run_fan")));
  QVERIFY(test::findAccessible(rig.root.get(), QAccessible::AlertMessage, left->text()) ||
          test::findAccessible(rig.root.get(), QAccessible::StaticText, left->text()));
  // The last row leaves: the keyboard goes to the filter.
  rig.ctrl.push(bj::array{"cos", bj::object{{"ac2", bj::object{{"stat", "off"}}}}});
  QTRY_VERIFY(page->list()->keys().isEmpty());
  QTRY_VERIFY(QApplication::focusWidget() &&
                  page->findChild<TabSelection*>("runFilter")->isAncestorOf(QApplication::focusWidget()) ||
              QApplication::focusWidget() == page->findChild<TabSelection*>("runFilter"));
  QCOMPARE(left->text(), rsys().getWord("run_row_left").arg("Meeting room B", word("run_idle")));
  // Choosing another state is the user's own doing: nothing to say.
  page->filter.set(0);
  QTRY_VERIFY(!left->isVisible());
}

void TstUnitActivityPage::aRowThatLeavesUnderItsSheet_data() {
  QTest::addColumn<QStringList>("stat");  // what the unit is set to meanwhile, in turn
  QTest::addColumn<QString>("after");     // the row of the keyboard once the sheet closed
  QTest::addColumn<bool>("said");         // whether the page says where the unit went
  QTest::newRow("switched off: its neighbour") << QStringList{"off"} << "ch1" << true;
  QTest::newRow("off and on again: its own row") << QStringList{"off", "on"} << "ac2" << false;
}

// A unit that leaves the filter's list while its sheet covers the page (switched off from the
// sheet): the list behind the sheet moves neither the keyboard nor its row and says nothing
// (the row a reader would hear stays where it was, the note of where the unit went is neither
// shown nor announced), the keyboard stays in the sheet. Once the sheet closes the keyboard is
// on the unit's row if it is listed again, else on the row now in its place, and the page
// says where the unit went.
void TstUnitActivityPage::aRowThatLeavesUnderItsSheet() {
  QFETCH(QStringList, stat);
  QFETCH(QString, after);
  QFETCH(bool, said);
  test::UnitActivityRig rig(nextAddress());
  QVERIFY(rig.loggedIn);
  auto* page = openPage(rig);
  QTRY_VERIFY(page->activity()->causesReadAt().isValid());
  page->filter.set(2);  // cooling: ac2, ch1
  QTRY_COMPARE(page->list()->keys(), (QStringList{"ac2", "ch1"}));
  page->list()->focusRow(0);
  QTRY_COMPARE(QApplication::focusWidget(), page->list()->view());
  QTest::keyClick(page->list()->view(), Qt::Key_Return);
  QTRY_COMPARE(test::openModals(rig.root->navigator()), 1);
  Route* sheet = rig.root->navigator()->top();
  QTRY_VERIFY(QApplication::focusWidget() && sheet->isAncestorOf(QApplication::focusWidget()));
  QPointer<QWidget> inSheet = QApplication::focusWidget();
  auto* left = label(page, "runRowLeft");
  const auto announced = [left] {
    return QAccessible::queryAccessibleInterface(left)->role() == QAccessible::AlertMessage;
  };
  QVERIFY(!announced());
  auto arrivals = std::make_unique<FocusCount>(page->list()->view());
  int version = page->activity()->version.value();
  for (const QString& s : stat) {
    rig.ctrl.push(bj::array{"cos", bj::object{{"ac2", bj::object{{"stat", json::fromQ(s)}}}}});
    QTRY_VERIFY(page->activity()->version.value() > version);
    version = page->activity()->version.value();
    QTRY_COMPARE(page->list()->keys().contains("ac2"), s == "on");
    test::settle();
    // Behind the sheet: the keyboard stays, the list's row is no other unit's, nothing said.
    QCOMPARE(QApplication::focusWidget(), inSheet.data());
    const QModelIndex current = page->list()->view()->currentIndex();
    QVERIFY2(!current.isValid() || page->list()->keys().value(current.row()) == "ac2",
             qPrintable(page->list()->keys().value(current.row())));
    QCOMPARE(arrivals->count, 0);
    QVERIFY(!left->isVisible());
    QVERIFY(!announced());
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QTRY_COMPARE(test::openModals(rig.root->navigator()), 0);
  QTRY_COMPARE(QApplication::focusWidget(), page->list()->view());
  test::settle();
  QCOMPARE(arrivals->count, 1);
  const QModelIndex current = page->list()->view()->currentIndex();
  QVERIFY(current.isValid());
  QCOMPARE(page->list()->keys().value(current.row()), after);
  QCOMPARE(left->isVisible(), said);
  QCOMPARE(announced(), said);
  if (said) QCOMPARE(left->text(), rsys().getWord("run_row_left").arg("Meeting room B", word("run_idle")));
}

void TstUnitActivityPage::readRefusedAndRetried() {
  test::UnitActivityRig rig(nextAddress());
  QVERIFY(rig.loggedIn);
  rig.answer("data", "get_history", bj::object{{"result", "NG"}});
  auto* page = openPage(rig);
  QTRY_COMPARE(label(page, "runHistoryNote")->text(), word("run_history_failed"));
  auto* retry = page->findChild<QAbstractButton*>("runRetry");
  QTRY_VERIFY(retry->isVisible());
  QVERIFY(page->list()->row(0).detail.endsWith(word("run_unknown_read_failed")));
  // The states show whatever the read gave.
  QCOMPARE(page->list()->row(0).tag, word("run_heating"));
  rig.answer("data", "get_history", test::unitActivityDay());
  QTest::mouseClick(retry, Qt::LeftButton);
  QTRY_COMPARE(label(page, "runHistoryNote")->text(), historyRead(page));
  QVERIFY(!retry->isVisible());
  QVERIFY(page->list()->row(0).detail.endsWith(rsys().getWord("run_by_schedule").arg("Office hours", "08:00")));
}

void TstUnitActivityPage::controllerWithoutHistory() {
  fixtures::ScriptedRig rig(nextAddress());
  rig.serve(test::unitActivityLists(), bj::object{{"group", true}, {"scene", true}});
  QVERIFY(rig.logIn("Units-Passw0rd!"));
  auto* page = new UnitActivityPage;
  rig.root->setScreen(page);
  test::settle();
  QTRY_COMPARE(label(page, "runHistoryNote")->text(), word("no_history_kept"));
  QCOMPARE(page->list()->keys().size(), 8);
  QVERIFY(page->list()->row(0).detail.endsWith(word("run_unknown_no_history")));
  QVERIFY(rig.sentSub("data", "get_history").isEmpty());
}

ZELMO_TEST_MAIN(TstUnitActivityPage)

}  // namespace tst_unit_activity_page

#include "tst_unit_activity_page.moc"
