// The scroll-wheel picker and the drum selectors: snapping, wheel, drag and keys; what a
// confirming tap writes, and that a dismissed sheet writes nothing.
#include "support/test_main.h"
#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "ZelmoPage/global_access.h"
#include "ZelmoWidget/kit/date_fields.h"
#include "ZelmoWidget/kit/drum_fields.h"
#include "ZelmoWidget/kit/popup_selector.h"
#include "kit_support.h"
#include "support/test_support.h"

namespace tst_kit_drums {

using namespace zelmo;
using namespace zelmo::test;

// Tests the scroll wheel on its own and then the selectors built around it. The wheel tests feed
// gestures to a DrumPicker and read its centre row and signals. The selector tests open a sheet
// over a root, find it with onTop, turn its wheel, and confirm or dismiss it. open() returns a
// task that is awaited only after the confirming or dismissing step, since it finishes when the
// sheet does; its result is then compared with the holder. The words loaded in initTestCase are
// shared by the tests that check labels.
class TstKitDrums : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void pickerComesToRestOnARow_data();
  void pickerComesToRestOnARow();
  void loopingWheelContinuesWithTheFirstRow();
  void drumSelectorWrites_data();
  void drumSelectorWrites();
  void dismissedSheetWritesNothing();
  void twinDrumKeepsAnUnmatchedPart_data();
  void twinDrumKeepsAnUnmatchedPart();
  void timeWheelsWaysOut_data();
  void timeWheelsWaysOut();
  void drumOpenedOnAValueItDoesNotHold_data();
  void drumOpenedOnAValueItDoesNotHold();
  void drumWithoutHolderOnlyCloses();
  void inputSelectorFollowsItsHolderInPlace();
  void disabledFieldOpensNothing();
  void rowLists_data();
  void rowLists();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

// Isolation comes before the load, so that the words are read within the test's own environment.
void TstKitDrums::initTestCase() {
  m_env = isolateEnvironment("kit-drums");
  QVERIFY(await(rsys().load()));
}

void TstKitDrums::pickerComesToRestOnARow_data() {
  QTest::addColumn<QString>("gesture");
  QTest::addColumn<int>("expected");
  // 10 rows, opening at row 4, 28-pixel rows without squeeze.
  QTest::newRow("drag up 2.4 rows") << "drag:-67" << 6;
  // 45 pixels are 1.6 rows of 28. Dragging down goes back through the rows, 4 - 1.6 = 2.4, and the
  // wheel snaps to row 2. Dragging up by 67 pixels gives 4 + 2.4 = 6.4 and so row 6.
  QTest::newRow("drag down 1.6 rows") << "drag:45" << 2;
  // 400 pixels would be 14 rows back, far past row 0. A wheel that does not loop stops at its end.
  QTest::newRow("drag past the first row") << "drag:400" << 0;
  QTest::newRow("wheel one notch down") << "wheel:-1" << 5;
  // A positive notch goes back through the rows, so two notches lead from 4 to 2.
  QTest::newRow("wheel two notches up") << "wheel:2" << 2;
  // A spin button: Up counts up (the next row), Down counts down.
  QTest::newRow("key up") << "key:up" << 5;
  QTest::newRow("key down") << "key:down" << 3;
  // The 2 at the end of the argument asks for a second key press; see the key branch of the test.
  QTest::newRow("page up stops at the last row") << "key:pageup2" << 9;
  QTest::newRow("page down stops at the first row") << "key:pagedown2" << 0;
  QTest::newRow("home") << "key:home" << 0;
  QTest::newRow("end") << "key:end" << 9;
}

void TstKitDrums::pickerComesToRestOnARow() {
  QFETCH(QString, gesture);
  QFETCH(int, expected);
  QStringList rows;
  for (int i = 0; i < 10; ++i) rows << QString::number(i);
  DrumPicker wheel(rows, 4, {.rowHeight = 28, .looping = false, .squeeze = 1.0, .height = 250});
  wheel.resize(200, 250);
  wheel.show();
  // The spies are attached before the gesture, so they also see signals sent while the wheel is
  // moving.
  QSignalSpy changed(&wheel, &DrumPicker::rowChanged);
  QSignalSpy tapped(&wheel, &DrumPicker::tapped);
  QSignalSpy said(&wheel, &DrumPicker::announced);
  // Splits "drag:-67" at the colon into the kind "drag" and the argument "-67".
  const QString kind = gesture.section(':', 0, 0), arg = gesture.section(':', 1);
  // The centre of the 200 by 250 wheel set up above.
  const QPoint mid(100, 125);
  if (kind == "drag") {
    drag(&wheel, mid, mid + QPoint(0, arg.toInt()));
  } else if (kind == "wheel") {
    // The test:: prefix is needed because the local variable wheel hides the helper function of
    // that name.
    test::wheel(&wheel, arg.toInt());
  } else {
    const Qt::Key key = arg == "up"        ? Qt::Key_Up
                        : arg == "down"    ? Qt::Key_Down
                        : arg == "home"    ? Qt::Key_Home
                        : arg == "end"     ? Qt::Key_End
                        : arg == "pageup2" ? Qt::Key_PageUp
                                           : Qt::Key_PageDown;
    QTest::keyClick(&wheel, key);
    if (arg.endsWith('2')) QTest::keyClick(&wheel, key);
  }
  // The wheel may still be rolling when the gesture ends, and its centre row is final only once it
  // has stopped.
  QTRY_VERIFY(!wheel.isMoving());
  QCOMPARE(wheel.centreRow(), expected);
  QVERIFY(!changed.isEmpty());
  // A longer turn may report rows on the way, so only the last report has to be the resting row.
  QCOMPARE(changed.last().at(0).toInt(), expected);
  // A screen reader hears the row the wheel rests on, not the rows it passes on the way.
  QCOMPARE(said.count(), 1);
  QCOMPARE(said.first().at(0).toInt(), expected);
  // Turning is never a tap.
  QCOMPARE(tapped.count(), 0);
  // Return on the wheel counts as the confirming tap, which is how the selectors can be used
  // without a mouse.
  QTest::keyClick(&wheel, Qt::Key_Return);
  QCOMPARE(tapped.count(), 1);
}

void TstKitDrums::loopingWheelContinuesWithTheFirstRow() {
  DrumPicker wheel({"a", "b", "c"}, 2, {.rowHeight = 28, .looping = true});
  QSignalSpy changed(&wheel, &DrumPicker::rowChanged);
  // From row 2 of three, one step on is row 3, which wraps to row 0.
  wheel.turnBy(1, false);
  QCOMPARE(wheel.centreRow(), 0);
  // Two steps back from row 0 wrap to row 1, passing row 2.
  wheel.turnBy(-2, false);
  QCOMPARE(wheel.centreRow(), 1);
  // One report per turn, although the second turn covers two rows.
  QCOMPARE(changed.count(), 2);
  // Screen readers see a spin box whose value is the centre row.
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&wheel);
  QVERIFY(a);
  QCOMPARE(a->role(), QAccessible::SpinBox);
  QCOMPARE(a->text(QAccessible::Value), QString("b"));
  // An opening position outside the rows shows the row it wraps to, and makes none current.
  DrumPicker outside({"a", "b", "c"}, -1, {.looping = true});
  QCOMPARE(outside.centreRow(), 2);
}

void TstKitDrums::drumSelectorWrites_data() {
  QTest::addColumn<QString>("initialKey");
  QTest::addColumn<QString>("holderValue");
  QTest::addColumn<int>("turn");
  QTest::addColumn<int>("openingRow");
  QTest::addColumn<QString>("written");
  QTest::newRow("tap without turning keeps the holder's value") << "202501"
                                                                << "202501" << 0 << 1 << "202501";
  QTest::newRow("turned one row down") << "202501"
                                       << "202501" << 1 << 1 << "202601";
  // The holder starts with "x" so that the write of the first row can be seen; in the first row of
  // this table the value is the same before and after.
  QTest::newRow("unknown key opens at the first row, tap writes that row") << "199901"
                                                                           << "x" << 0 << 0 << "202401";
  QTest::newRow("unknown key, turned to the second row") << "199901"
                                                         << "x" << 1 << 0 << "202501";
}

void TstKitDrums::drumSelectorWrites() {
  QFETCH(QString, initialKey);
  QFETCH(QString, holderValue);
  QFETCH(int, turn);
  QFETCH(int, openingRow);
  QFETCH(QString, written);
  auto root = shownRoot();
  Observable<QString> holder(holderValue);
  const ChoiceData data = choices({{"202401", "2024"}, {"202501", "2025"}, {"202601", "2026"}});
  // The sheet opens at once and the task is awaited later. The holder is passed by address, so it
  // has to outlive the task.
  auto task = DrumSelector::open(root.get(), initialKey, data, &holder);
  settle();
  auto* drum = onTop<DrumSelector>(root.get());
  QVERIFY(drum);
  QCOMPARE(drum->openingIndex(), openingRow);
  QCOMPARE(drum->wheel()->rows(), QStringList({"2024", "2025", "2026"}));
  // The turn column only says whether to turn: any value but 0 means one press of Up, which moves
  // one row on.
  if (turn) {
    QTest::keyClick(drum->wheel(), Qt::Key_Up);
    QTRY_VERIFY(!drum->wheel()->isMoving());
  }
  // Nothing is written before the confirming tap.
  QCOMPARE(holder.value(), holderValue);
  QTest::mouseClick(drum->wheel(), Qt::LeftButton, {}, drum->wheel()->rect().center());
  // The task can be awaited only once, so it is moved in. Its result is the key that was written
  // to the holder.
  const auto result = await(std::move(task));
  QCOMPARE(holder.value(), written);
  QCOMPARE(result, std::optional<QString>(written));
  settle();
  QVERIFY(!root->navigator()->top() || !onTop<DrumSelector>(root.get()));
}

void TstKitDrums::dismissedSheetWritesNothing() {
  auto root = shownRoot();
  Observable<QString> holder("202501");
  auto task = DrumSelector::open(root.get(), "202501", choices({{"202401", "2024"}, {"202501", "2025"}}), &holder);
  settle();
  auto* drum = onTop<DrumSelector>(root.get());
  QVERIFY(drum);
  QTest::keyClick(drum->wheel(), Qt::Key_Down);
  QTRY_VERIFY(!drum->wheel()->isMoving());
  // currentChoice() follows the wheel at once, while the holder still has the old key. That
  // difference is what dismissing must leave unwritten.
  QCOMPARE(drum->currentChoice(), QString("202401"));
  // A tap on the dimmed area above the sheet.
  tapAt(root.get(), QPoint(20, 20));
  QCOMPARE(await(std::move(task)), std::nullopt);
  QCOMPARE(holder.value(), QString("202501"));
}

void TstKitDrums::twinDrumKeepsAnUnmatchedPart_data() {
  QTest::addColumn<QString>("initial");
  QTest::addColumn<int>("turnLeft");
  QTest::addColumn<int>("turnRight");
  QTest::addColumn<QString>("written");
  // The minute rows are steps of 5, so 07 matches none. The wheel rests on row 0, yet 07 is
  // written back because it was not turned.
  QTest::newRow("tap without turning") << "10:07" << 0 << 0 << "10:07";
  // Each wheel replaces only its own part: the hour goes from 10 to 11 and the unmatched 07 stays.
  QTest::newRow("left wheel only") << "10:07" << 1 << 0 << "11:07";
  // The first turn leaves row 0, which is 00, for 05. The old 07 plays no part in the count.
  QTest::newRow("right wheel from its first row") << "10:07" << 0 << 1 << "10:05";
  // The hour wheel wraps from 23 to 00 and leaves the minutes alone.
  QTest::newRow("left wheel loops past 23") << "23:30" << 1 << 0 << "00:30";
  QTest::newRow("right wheel loops back from 00") << "08:00" << 0 << -1 << "08:55";
}

void TstKitDrums::twinDrumKeepsAnUnmatchedPart() {
  QFETCH(QString, initial);
  QFETCH(int, turnLeft);
  QFETCH(int, turnRight);
  QFETCH(QString, written);
  auto root = shownRoot();
  Observable<QString> holder("");
  auto task = TwinDrumSelector::open(root.get(), initial, TimeSelector::createHourData(),
                                     TimeSelector::createMinuteData(5), holder);
  settle();
  auto* twin = onTop<TwinDrumSelector>(root.get());
  QVERIFY(twin);
  QCOMPARE(twin->rightWheel()->rowCount(), 12);
  if (turnLeft) twin->leftWheel()->turnBy(turnLeft, false);
  if (turnRight) twin->rightWheel()->turnBy(turnRight, false);
  // A tap on either wheel's sheet confirms both parts; here the right wheel takes it even when
  // only the left was turned.
  QTest::mouseClick(twin->rightWheel(), Qt::LeftButton, {}, twin->rightWheel()->rect().center());
  QCOMPARE(await(std::move(task)), std::optional<QString>(written));
  QCOMPARE(holder.value(), written);
}

void TstKitDrums::timeWheelsWaysOut_data() {
  QTest::addColumn<QString>("way");
  QTest::addColumn<bool>("kept");
  QTest::newRow("OK button") << "ok" << true;
  QTest::newRow("Enter on OK") << "enter" << true;
  QTest::newRow("tap outside") << "outside" << false;
  QTest::newRow("drag down") << "drag" << false;
  QTest::newRow("Escape") << "escape" << false;
}

// The time wheels turned to a time: only their OK button takes it, by a click or Enter; a tap
// outside the sheet is Escape, and like a drag down leaves the holder as it was.
void TstKitDrums::timeWheelsWaysOut() {
  QFETCH(QString, way);
  QFETCH(bool, kept);
  auto root = shownRoot();
  // Keyboard focus goes to widgets of the active window, which the Enter row needs for the OK
  // button.
  root->activateWindow();
  Observable<QString> holder("10:05");
  auto task = TwinDrumSelector::open(root.get(), QStringLiteral("10:05"), TimeSelector::createHourData(),
                                     TimeSelector::createMinuteData(5), holder);
  settle();
  auto* twin = onTop<TwinDrumSelector>(root.get());
  QVERIFY(twin);
  // Turns the hour from 10 to 12, so a kept result is 12:05 and every way out that discards it
  // must leave 10:05.
  twin->leftWheel()->turnBy(2, false);
  QTRY_VERIFY(!twin->leftWheel()->isMoving());
  auto* ok = twin->findChild<QAbstractButton*>(QStringLiteral("drumOk"));
  QVERIFY(ok && ok->isVisible());
  QCOMPARE(ok->text(), rsys().getWord(QStringLiteral("ok")));
  if (way == "ok") QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
  if (way == "enter") {
    // Enter must act on the button and not on a wheel, so the button gets the focus first, as if
    // reached by Tab.
    ok->setFocus(Qt::TabFocusReason);
    QTest::keyClick(ok, Qt::Key_Return);
  }
  if (way == "outside") tapAt(root.get(), QPoint(20, 20));
  if (way == "escape") QTest::keyClick(twin->leftWheel(), Qt::Key_Escape);
  if (way == "drag") {
    Route* route = Route::of(twin);
    QWidget* panel = route->content();
    // The press lands 8 pixels below the panel's top edge, halfway across, in the coordinates of
    // the route that receives it.
    const QPoint start = panel->geometry().topLeft() + QPoint(panel->width() / 2, 8);
    const QPoint end = start + QPoint(0, panel->height() / 2);
    QTest::mousePress(route, Qt::LeftButton, {}, start);
    // The move event is built by hand to say that no button changed while the left one is still
    // held; without the held button it would be a plain hover and no drag.
    QMouseEvent move(QEvent::MouseMove, end, route->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(route, &move);
    QTest::mouseRelease(route, Qt::LeftButton, {}, end);
  }
  const auto result = await(std::move(task));
  QCOMPARE(holder.value(), kept ? QString("12:05") : QString("10:05"));
  QCOMPARE(result, kept ? std::optional<QString>("12:05") : std::nullopt);
}

void TstKitDrums::drumOpenedOnAValueItDoesNotHold_data() {
  QTest::addColumn<QString>("drum");
  QTest::addColumn<int>("turn");
  QTest::addColumn<QString>("written");
  // Every drum opens at its first row and writes the row under its centre line.
  QTest::newRow("drum selector") << "drum" << 0 << "0";
  QTest::newRow("drum selector, turned") << "drum" << 2 << "2";
  QTest::newRow("input drum") << "input" << 0 << "0";
  QTest::newRow("input drum, looping") << "input looping" << 0 << "0";
  // The rows are 0 to 10, eleven in all. One step back from row 0 wraps to the last row, which is
  // 10.
  QTest::newRow("input drum, looping, turned back") << "input looping" << -1 << "10";
  QTest::newRow("popup selector") << "popup" << 0 << "0";
  QTest::newRow("popup selector, turned") << "popup" << 1 << "1";
}

void TstKitDrums::drumOpenedOnAValueItDoesNotHold() {
  QFETCH(QString, drum);
  QFETCH(int, turn);
  QFETCH(QString, written);
  // 17 lies outside the rows 0 to 10, so none of the drums can find its value.
  Observable<QString> holder("17");
  auto root = shownRoot();
  const QStringList texts = InputSelector::createDataFromNumber(0, 10);
  ChoiceData data;
  PopupSelector::Entries entries;
  // The same texts serve as keys and labels for both kinds of selector, so the written key can be
  // compared directly with the row shown.
  for (const QString& t : texts) {
    data[t.toStdString()] = boost::json::object{{"label", t.toStdString()}};
    entries.emplace_back(t, t);
  }
  // Stays empty for the popup selector, which is a field opened by a click and hands back no task
  // here.
  std::optional<QCoro::Task<std::optional<QString>>> task;
  if (drum == "drum") task = DrumSelector::open(root.get(), QStringLiteral("17"), data, &holder);
  if (drum.startsWith("input"))
    task = InputDrumSelector::open(root.get(), &holder, texts, {.height = 150, .looping = drum.endsWith("looping")});
  if (drum == "popup") {
    auto* popup = new PopupSelector(QStringLiteral("17"), entries, {.drum = true, .selectedKey = &holder});
    root->setScreen(popup);
    settle();
    click(popup);
  }
  settle();
  // The sheet may be deleted once it closes, and a QPointer then turns null instead of dangling.
  QPointer<Route> sheet = root->navigator()->top();
  QVERIFY(sheet);
  DrumPicker* wheel = sheet->findChild<DrumPicker*>();
  QVERIFY(wheel);
  QCOMPARE(wheel->centreRow(), 0);
  if (turn) wheel->turnBy(turn, false);
  const QString shown = wheel->rows().value(wheel->centreRow());
  QCOMPARE(shown, written);
  QCOMPARE(holder.value(), QString("17"));  // nothing before the tap
  QTest::mouseClick(wheel, Qt::LeftButton, {}, wheel->rect().center());
  // Waits for the value because the popup row has no task whose end would mark the write.
  QTRY_COMPARE(holder.value(), written);
  if (task) QCOMPARE(await(std::move(*task)), std::optional<QString>(written));
  // Either outcome counts as closed: the route is already deleted, or it still exists but is no
  // longer open.
  QTRY_VERIFY(!sheet || !sheet->isOpen());
}

void TstKitDrums::drumWithoutHolderOnlyCloses() {
  auto root = shownRoot();
  // With a null holder there is nowhere to write, and the drum must still open and close.
  auto task = InputDrumSelector::open(root.get(), nullptr, {"all_valid", "one_valid", "n_valid"});
  settle();
  auto* drum = onTop<InputDrumSelector>(root.get());
  QVERIFY(drum);
  // Word keys show their words; numbers would show as they are.
  QCOMPARE(drum->wheel()->rows().at(0), rsys().getWord("all_valid"));
  QVERIFY(drum->wheel()->rows().at(0) != "all_valid");
  drum->wheel()->turnBy(1, false);
  QTest::keyClick(drum->wheel(), Qt::Key_Return);
  // The confirming key closes the sheet, but without a holder the result is empty even though a
  // row was chosen.
  QCOMPARE(await(std::move(task)), std::nullopt);
  settle();
  QVERIFY(!root->navigator()->top());
}

void TstKitDrums::inputSelectorFollowsItsHolderInPlace() {
  auto root = shownRoot();
  Observable<QString> holder("05");
  auto* field = new InputSelector(&holder, InputSelector::createDataFromNumber(0, 60), 60);
  root->setScreen(field);
  settle();
  QCOMPARE(field->text(), QString("05"));
  // Turns null if the field is rebuilt, so the later checks show that one and the same field
  // follows its holder and the drum.
  QPointer<InputSelector> same(field);
  // This value is not among the rows 0 to 60, yet the field still shows its word.
  holder.set("all_valid");
  settle();
  QVERIFY(same);
  QCOMPARE(field->text(), rsys().getWord("all_valid"));
  holder.set("3");
  // A click opens the drum at the holder's row; turning and a tap write the new row.
  QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
  settle();
  auto* drum = onTop<InputDrumSelector>(root.get());
  QVERIFY(drum);
  QCOMPARE(drum->wheel()->centreRow(), 3);
  // Two notches down move two rows on, from 3 to 5.
  test::wheel(drum->wheel(), -2);
  QTRY_VERIFY(!drum->wheel()->isMoving());
  QTest::mouseClick(drum->wheel(), Qt::LeftButton, {}, drum->wheel()->rect().center());
  settle();
  // The row's own text is written, without a leading zero: "5" and not "05".
  QCOMPARE(holder.value(), QString("5"));
  QCOMPARE(field->text(), QString("5"));
  QVERIFY(same);
}

void TstKitDrums::disabledFieldOpensNothing() {
  auto root = shownRoot();
  Observable<QString> holder("1");
  auto* field = new InputSelector(&holder, {"1", "2"}, 60);
  root->setScreen(field);
  settle();
  field->setEnabled(false);
  QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
  // Both ways of opening are tried, since a disabled field has to refuse the key as well as the
  // click.
  QTest::keyClick(field, Qt::Key_Return);
  settle();
  QVERIFY(!onTop<InputDrumSelector>(root.get()));
}

void TstKitDrums::rowLists_data() {
  QTest::addColumn<QStringList>("rows");
  QTest::addColumn<int>("count");
  QTest::addColumn<QStringList>("ends");
  // Both ends are included, so 0 to 60 gives 61 rows.
  QTest::newRow("numbers 0..60") << InputSelector::createDataFromNumber(0, 60) << 61 << QStringList{"0", "60"};
  QTest::newRow("lower above upper") << InputSelector::createDataFromNumber(5, 2) << 0 << QStringList{};
  QTest::newRow("hours") << InputSelector::createHourlyData() << 24 << QStringList{"00:00", "23:00"};
  // Four quarters in each of 24 hours make 96 rows, and a closing 24:00 makes 97.
  QTest::newRow("quarter hours") << InputSelector::createQuaterlyHourData() << 97 << QStringList{"00:00", "24:00"};
}

void TstKitDrums::rowLists() {
  QFETCH(QStringList, rows);
  QFETCH(int, count);
  QFETCH(QStringList, ends);
  QCOMPARE(rows.size(), count);
  // An empty list has no first or last row to read, so its ends are skipped.
  if (count) {
    QCOMPARE(rows.first(), ends.first());
    QCOMPARE(rows.last(), ends.last());
  }
  // Row 94 is 94 / 4 = 23.5 hours, or 23:30, and the three rows from there reach the end of the
  // list.
  if (count == 97) QCOMPARE(rows.mid(94), QStringList({"23:30", "23:45", "24:00"}));
}

ZELMO_TEST_MAIN(TstKitDrums)

}  // namespace tst_kit_drums

#include "tst_kit_drums.moc"
