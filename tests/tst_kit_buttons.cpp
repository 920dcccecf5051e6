// The kit's buttons, switches, check marks and radio choices: what each writes to its
// holder on click and key, what it shows for the holder's value, and that a control is
// the same object before and after its own writes.
#include "support/test_main.h"
#include <QAccessible>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "ZelmoPage/global_access.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/expand_switch_tile.h"
#include "ZelmoWidget/kit/hue_ring_picker.h"
#include "ZelmoWidget/kit/radio.h"
#include "ZelmoWidget/kit/selection_buttons.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "ZelmoWidget/kit/switches.h"
#include "ZelmoWidget/kit/tab_columns.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/zelmo_page_with_side_menu.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "frame_support.h"
#include "kit_support.h"
#include "support/test_support.h"

namespace tst_kit_buttons {

using namespace zelmo;
using zelmo::test::click;
using zelmo::test::settle;
using zelmo::test::Shown;

namespace {

// Each test sets up an Observable holder, builds a kit control on it, drives the control with
// synthetic clicks and keys, then compares the holder, the recorded callbacks and what the control
// shows. Writes that come from the test rather than the control are followed by settle() before
// the control is read again. Holders are declared before the Shown that displays the control, so
// they are destroyed after it. Words are compared through rsys().getWord(), which relies on the
// load done in initTestCase(). The three modes here are shared by the tests of keyed buttons,
// which refer to them both by key and by position.
const IconMap kModes{{"A", "assets/icons/cooling.svg"}, {"B", "assets/icons/sun.svg"}, {"C", "assets/icons/fan.svg"}};

}  // namespace

// Qt Test finds the tests through the meta-object: private slots run in the order declared, and a
// slot with the suffix _data fills the table for the slot of the same name, which then runs once
// per row. A test that is not declared among these slots is not run.
class TstKitButtons : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();

  void zelmoButtonWithoutCallbackIsInert();
  void textButtonRunsTapAndCutsLabel();
  void textButtonHintsKeepLabelOnOneLine_data();
  void textButtonHintsKeepLabelOnOneLine();
  void sideMenuAsTallAsItsEntries();
  void iconStateButtonLabel_data();
  void iconStateButtonLabel();
  void iconStateButtonTapsAndFollowsHolder();
  void iconSelectButtonSteps_data();
  void iconSelectButtonSteps();
  void selectionButtonsKeepOneOn();
  void selectionButtonsSubtitle_data();
  void selectionButtonsSubtitle();
  void rgbSubtitle_data();
  void rgbSubtitle();
  void rgbPickerWritesWhileOpen();

  void zelmoSwitchHalves();
  void zelmoSwitchKeyboard();
  void stdSwitchWritesThenCalls();
  void checkAndHeart();
  void pressSurvivesHolderChange();
  void selectionRowInExpandTile();
  void radioTiles();
  void radioSelector();
  void tabSelectionIndex_data();
  void tabSelectionIndex();
  void tabSelectionTapsAndKeys();
  void tabColumnsFollowTheWindow_data();
  void tabColumnsFollowTheWindow();
  void accessibleRolesAndStates();

 private:
  // Held as a member because a QTemporaryDir by default deletes its directory when destroyed; as a
  // local of initTestCase() it would be gone before the first test.
  std::unique_ptr<QTemporaryDir> m_env;
};

// Runs before the other slots, the _data ones included, so tables may call getWord(). The
// environment is isolated before the load so that the load already happens inside it. If the load
// fails here, Qt Test skips the remaining tests.
void TstKitButtons::initTestCase() {
  m_env = test::isolateEnvironment("kit-buttons");
  QVERIFY(test::await(rsys().load()));
}

void TstKitButtons::zelmoButtonWithoutCallbackIsInert() {
  // The active colour is passed on purpose: the pixel read at the end must be the inactive one,
  // which shows that a missing callback outweighs the colour asked for.
  auto* inert = new ZelmoButton("save", {.color = ZelmoColors::active});
  QVERIFY(inert->isInert());
  Shown s(inert);
  // Spying on clicked, not on a callback, shows that the press is swallowed before the button
  // emits anything.
  QSignalSpy clicked(inert, &QAbstractButton::clicked);
  click(inert);
  QCOMPARE(clicked.count(), 0);
  // The face at the label's left end, clear of the text.
  const QPoint face(16, inert->height() / 2);
  QCOMPARE(inert->grab().toImage().pixelColor(face), ZelmoColors::inactive);
}

void TstKitButtons::textButtonRunsTapAndCutsLabel() {
  int taps = 0;
  const QString longKey = "a label much too long to fit the narrow width of this button at all";
  // One allowed line and a fixed width of 180 force the long label to be cut instead of wrapped;
  // the checks below look for a single line that ends in the ellipsis character, U+2026.
  auto* b = new ZelmoTextButton(longKey, {.width = 180, .chevron = true, .onTap = [&] { ++taps; }, .maxLines = 1});
  Shown s(b);
  click(b);
  QCOMPARE(taps, 1);
  QCOMPARE(b->shownLines().size(), 1);
  QVERIFY(b->shownLines().first().endsWith(QChar(0x2026)));
  // Space has to reach the same onTap as the mouse, so the counter goes from 1 to 2.
  QTest::keyClick(b, Qt::Key_Space);
  QCOMPARE(taps, 2);
}

// Each label gives two rows, one bare and one with icon and chevron, since both additions take
// width away from the text. Sixteen labels make 32 rows.
void TstKitButtons::textButtonHintsKeepLabelOnOneLine_data() {
  QTest::addColumn<QString>("label");
  QTest::addColumn<bool>("leading");
  QTest::addColumn<bool>("chevron");
  const QStringList labels{"Lighting",    "Version",        "Log in",    "Settings",       "Group settings",
                           "Favourites",  "Scene settings", "Report",    "Show",           "User administration",
                           "Air quality", "Guest rooms",    "Interlock", "Emergency stop", "Changeover",
                           "Terms of use"};
  for (const QString& l : labels) {
    // addRow() takes a printf-style format, so the label goes in as an argument and not as the
    // format itself.
    QTest::addRow("%s", qPrintable(l)) << l << false << false;
    QTest::addRow("%s, icon and chevron", qPrintable(l)) << l << true << true;
  }
}

// At its own hinted width a row shows its label on one line, and its minimum asks for no
// more height than that line.
void TstKitButtons::textButtonHintsKeepLabelOnOneLine() {
  QFETCH(QString, label);
  QFETCH(bool, leading);
  QFETCH(bool, chevron);
  ZelmoTextButton b(label,
                    {.leading = leading ? ZelmoIcons::icon("assets/icons/setting_2.svg", {.width = 24}) : nullptr,
                     .chevron = chevron});
  const QSize hint = b.sizeHint();
  // The button gets exactly the width it asked for, with nothing to spare. A hint that is even
  // slightly too narrow for its text, icon and chevron would show up as a wrapped or shortened
  // label in the next check.
  b.resize(hint.width(), b.heightForWidth(hint.width()));
  QCOMPARE(b.shownLines(), QStringList{label});
  // A minimum worked out for a wrapped label would be taller than the one-line hint, and a layout
  // would then reserve empty height for it.
  QCOMPARE(b.minimumSizeHint().height(), hint.height());
}

// A side menu of text rows is as tall as its rows: no stray scroll bar, no empty length.
void TstKitButtons::sideMenuAsTallAsItsEntries() {
  // A local class cannot carry Q_OBJECT, which does no harm here: only a virtual is overridden,
  // and the lookups below search for ZelmoSideMenu and the rows by their own types.
  class Hub : public ZelmoPageWithSideMenu {
   protected:
    QList<QWidget*> contentPages() override {
      QList<QWidget*> rows;
      for (const char* l : {"Group settings", "Lighting", "Version", "Log in", "Scene settings", "Favourites"})
        rows << new ZelmoTextButton(
            l, {.leading = ZelmoIcons::icon("assets/icons/setting_2.svg", {.width = 24}), .chevron = true});
      return rows;
    }
  };
  auto root = test::shownRoot({1200, 800});
  auto* hub = new Hub;
  root->setScreen(hub);
  settle();
  auto* menu = test::visibleChild<ZelmoSideMenu>(hub);
  QVERIFY(menu);
  auto* scroll = menu->findChild<QScrollArea*>("sideMenuScroll");
  QVERIFY(scroll);
  int rows = 0;
  for (auto* b : scroll->widget()->findChildren<ZelmoTextButton*>()) {
    // Each row must keep its label on one line at the width the menu gives it, not only at its own
    // hinted width as in the test above.
    QCOMPARE(b->shownLines().size(), 1);
    rows += b->height();
  }
  // Without this an empty search would pass unnoticed, because the loop would then have compared
  // nothing.
  QVERIFY(rows > 0);
  // A scroll bar whose maximum is 0 has no range, meaning that the content fits the viewport.
  QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
  // The 100 pixels leave room for whatever is not a row, such as spacing and margins. If the rows
  // came to 300 pixels, the minimum would have to stay below 400. The measured height is printed
  // on failure.
  QVERIFY2(scroll->widget()->minimumSizeHint().height() < rows + 100,
           qPrintable(QString::number(scroll->widget()->minimumSizeHint().height())));
}

// The table fixes which label wins: with both given, the state picks between them; with only an
// active label, that one is shown in either state.
void TstKitButtons::iconStateButtonLabel_data() {
  QTest::addColumn<QString>("active");
  QTest::addColumn<QString>("inactive");
  QTest::addColumn<bool>("on");
  QTest::addColumn<QString>("shown");
  QTest::newRow("off with inactive label") << "on"
                                           << "off" << false << "off";
  QTest::newRow("on with inactive label") << "on"
                                          << "off" << true << "on";
  QTest::newRow("only active, off") << "open"
                                    << "" << false << "open";
  QTest::newRow("only active, on") << "open"
                                   << "" << true << "open";
  QTest::newRow("no labels") << ""
                             << "" << true << "";
}

void TstKitButtons::iconStateButtonLabel() {
  QFETCH(QString, active);
  QFETCH(QString, inactive);
  QFETCH(bool, on);
  QFETCH(QString, shown);
  Observable<bool> holder(on);
  IconStateButton b(holder, "assets/icons/cooling.svg", 60, {.activeLabel = active, .inactiveLabel = inactive});
  QCOMPARE(b.isChecked(), on);
  QCOMPARE(b.shownLabelKey(), shown);
  // What a screen reader reads is the label shown, before and after the state turns.
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&b);
  QVERIFY(a);
  if (!shown.isEmpty()) QCOMPARE(a->text(QAccessible::Name), rsys().getWord(shown));
  // Turning the holder must change the label, the accessible name and the button text together.
  // The row "off with inactive label" starts as "off" and is on from here, so the later checks ask
  // the button for its current key and not the table.
  holder.set(!on);
  settle();
  if (!b.shownLabelKey().isEmpty()) {
    QCOMPARE(a->text(QAccessible::Name), rsys().getWord(b.shownLabelKey()));
    QCOMPARE(b.text(), rsys().getWord(b.shownLabelKey()));
  }
}

void TstKitButtons::iconStateButtonTapsAndFollowsHolder() {
  Observable<bool> holder(false);
  auto* b = new IconStateButton(holder, "assets/icons/cooling.svg", 40);
  Shown s(b);
  click(b);
  QCOMPARE(holder.value(), true);
  QVERIFY(b->isChecked());
  click(b);
  QCOMPARE(holder.value(), false);
  holder.set(true);  // written elsewhere
  settle();
  QVERIFY(b->isChecked());
  // Screen readers see a checkable button in its state.
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
  // The null check comes first, so a missing interface fails the test instead of crashing it.
  QVERIFY(a && a->state().checkable && a->state().checked);
}

// The expected keys follow (index + 1) mod count, with an unknown key counted as index 0. C gives
// 3 mod 3 = 0, so A; Z gives 1, so B; with a single key, 1 mod 1 = 0 leads back to itself.
void TstKitButtons::iconSelectButtonSteps_data() {
  QTest::addColumn<QStringList>("keys");
  QTest::addColumn<QString>("current");
  QTest::addColumn<QString>("next");
  QTest::addColumn<bool>("question");
  QTest::newRow("wraps after the last") << QStringList{"A", "B", "C"} << "C"
                                        << "A" << false;
  QTest::newRow("steps forward") << QStringList{"A", "B", "C"} << "A"
                                 << "B" << false;
  QTest::newRow("outside the map steps to the second") << QStringList{"A", "B", "C"} << "Z"
                                                       << "B" << true;
  QTest::newRow("single key writes itself") << QStringList{"A"} << "A"
                                            << "A" << false;
}

void TstKitButtons::iconSelectButtonSteps() {
  QFETCH(QStringList, keys);
  QFETCH(QString, current);
  QFETCH(QString, next);
  QFETCH(bool, question);
  std::vector<IconMap::Entry> entries;
  // Every entry of the keys column must exist in kModes, because the lookup is dereferenced
  // unchecked. The current column is free of that rule, which is why it can hold Z.
  for (const QString& k : keys) entries.emplace_back(k, *kModes.value(k));
  Observable<QString> holder(current);
  QStringList calls;
  auto* b = new IconSelectButton(holder,
                                 [&](const QString& key) {
                                   // A failed QCOMPARE returns from the lambda only, so the test
                                   // function carries on; the key is then not recorded and the
                                   // comparison of calls below fails as well.
                                   QCOMPARE(holder.value(), key);  // called after the write
                                   calls << key;
                                 },
                                 IconMap(entries), {.label = "mode", .width = 60});
  Shown s(b);
  QCOMPARE(b->shownAsset() == "assets/icons/question.svg", question);
  click(b);
  QCOMPARE(holder.value(), next);
  // Exactly one call is expected per click, also in the single-key row, where the value written
  // equals the old one.
  QCOMPARE(calls, QStringList{next});
  // After the click the icon belongs to the new key, so the question mark shown for an unknown
  // value has to be gone.
  QCOMPARE(b->shownAsset(), *kModes.value(next));
}

void TstKitButtons::selectionButtonsKeepOneOn() {
  Observable<QString> holder("B");
  auto* row = new SelectionButtons(holder, kModes, "B");
  Shown s(row);
  // Counts holder changes from here on, so the total of 1 further down covers both clicks on C.
  QSignalSpy writes(&holder, &ObservableBase::changed);
  auto* c = row->buttons()[2];
  click(c);
  QCOMPARE(holder.value(), "C");
  QVERIFY(!row->buttons()[1]->isChecked());
  QVERIFY(c->isChecked());
  click(c);  // the chosen button stays on, nothing is written
  QVERIFY(c->isChecked());
  QCOMPARE(writes.count(), 1);
  QCOMPARE(row->selectedKey(), "C");

  Observable<QString> empty("");
  auto* fresh = new SelectionButtons(empty, kModes, "");
  Shown s2(fresh);
  for (auto* b : fresh->buttons()) QVERIFY(!b->isChecked());
  click(fresh->buttons()[0]);
  QCOMPARE(empty.value(), "A");
  QVERIFY(fresh->buttons()[0]->isChecked());
}

// Only A has a name in the test's map, which separates three cases: no map gives the raw value, a
// mapped value gives the word of its name, and an unmapped one such as B is looked up under its
// own key.
void TstKitButtons::selectionButtonsSubtitle_data() {
  QTest::addColumn<QString>("value");
  QTest::addColumn<bool>("withNames");
  QTest::addColumn<QString>("subtitle");
  QTest::newRow("no names: raw value") << "A" << false << "A";
  QTest::newRow("named") << "A" << true << rsys().getWord("fan");
  QTest::newRow("unnamed value looked up as itself") << "B" << true << "B";
  QTest::newRow("empty value") << "" << true << "";
}

void TstKitButtons::selectionButtonsSubtitle() {
  QFETCH(QString, value);
  QFETCH(bool, withNames);
  QFETCH(QString, subtitle);
  Observable<QString> holder(value);
  QHash<QString, QString> names;
  if (withNames) names.insert("A", "fan");
  SelectionButtons row(holder, kModes, value, names);
  // The subtitle is read once and nothing is redrawn, so the callback that the reference needs can
  // be empty.
  StateRef ref(&row, [] {});
  QCOMPARE(row.getSubtitleOutput(ref), subtitle);
}

// The code is six upper-case hex digits with each channel padded to two: 1, 2 and 0xAB become 01,
// 02 and AB. Alpha has no part in it, so transparent red reads the same as opaque red.
void TstKitButtons::rgbSubtitle_data() {
  QTest::addColumn<QColor>("color");
  QTest::addColumn<QString>("code");
  QTest::newRow("red") << QColor(255, 0, 0) << "0xFF0000";
  QTest::newRow("red, transparent") << QColor(255, 0, 0, 0) << "0xFF0000";
  QTest::newRow("black") << QColor(0, 0, 0) << "0x000000";
  QTest::newRow("small channels") << QColor(1, 2, 0xAB) << "0x0102AB";
}

void TstKitButtons::rgbSubtitle() {
  QFETCH(QColor, color);
  QFETCH(QString, code);
  Observable<QColor> holder(color);
  RgbButton b(holder);
  StateRef ref(&b, [] {});
  QCOMPARE(b.getSubtitleOutput(ref), code);
}

void TstKitButtons::rgbPickerWritesWhileOpen() {
  auto root = test::shownRoot();
  // The start colour has an alpha of 40 so that the later check for 255 can only pass if the
  // picker wrote full opacity itself.
  Observable<QColor> holder(QColor(10, 20, 30, 40));
  auto* host = new QWidget;
  auto* b = new RgbButton(holder, host);
  host->setLayout(new QVBoxLayout);
  host->layout()->addWidget(b);
  root->setScreen(host);
  settle();
  click(b->tile());
  Route* route = root->navigator()->top();
  // Tapping the tile must put a modal route on top of the navigator; the picker is then searched
  // for inside that route and not inside the button.
  QVERIFY(route && route->kind() == Route::Kind::Modal);
  auto* picker = route->findChild<HueRingPicker*>();
  QVERIFY(picker);
  // QColor::rgb() reports an opaque value whatever the alpha is, so this compares the three
  // channels and ignores the 40.
  QCOMPARE(picker->color().rgb(), QColor(10, 20, 30).rgb());
  // A drag along the ring writes at every step, always fully opaque.
  QSignalSpy writes(&holder, &ObservableBase::changed);
  // The drag presses at 0 degrees, passes 90 and lets go at 120, so the hue must end at the
  // release point.
  QTest::mousePress(picker, Qt::LeftButton, {}, picker->ringPoint(0).toPoint());
  QTest::mouseMove(picker, picker->ringPoint(90).toPoint());
  QTest::mouseRelease(picker, Qt::LeftButton, {}, picker->ringPoint(120).toPoint());
  // A lower bound and not an exact count: what matters is that writes happen during the drag and
  // not just once at its end.
  QVERIFY(writes.count() >= 2);
  QCOMPARE(holder.value().alpha(), 255);
  QCOMPARE(holder.value(), picker->color());
  // The ring point is rounded to whole pixels and the colour to small channel numbers, so the hue
  // may be off by up to 2 degrees.
  QVERIFY(qAbs(holder.value().hsvHue() - 120) <= 2);
  // In the square: the saturation to the right, the brightness upwards.
  QTest::mouseClick(picker, Qt::LeftButton, {}, picker->squarePoint(1, 1).toPoint() - QPoint(1, -1));
  QVERIFY(holder.value().hsvSaturationF() > 0.95 && holder.value().valueF() > 0.95);
  // Shift with the right arrow moves the hue by 10 degrees, from about 120 to about 130.
  QTest::keyClick(picker, Qt::Key_Right, Qt::ShiftModifier);
  QVERIFY(qAbs(holder.value().hsvHue() - 130) <= 2);
  const QColor picked = holder.value();
  // A tap outside keeps the last colour written.
  test::tapAt(root.get(), QPoint(3, 3));
  settle();
  QVERIFY(!root->navigator()->top() || root->navigator()->top()->kind() == Route::Kind::Page);
  QCOMPARE(holder.value(), picked);
  // "done" closes it too.
  click(b->tile());
  // The sheet closes after the click has been handled, later on a loaded machine.
  const QPointer<Route> sheet = root->navigator()->top();
  QVERIFY(sheet);
  click(sheet->findChild<ZelmoButton*>("done"));
  // QTRY_VERIFY keeps processing events until the condition holds or its timeout ends. The null
  // test must stay first, as the route can vanish between two polls.
  QTRY_VERIFY(!sheet || !sheet->isOpen());
}

// The left half stands for true and the right for false, while the constructor takes the label for
// false first and the one for true second.
void TstKitButtons::zelmoSwitchHalves() {
  QList<bool> calls;
  auto* sw = new ZelmoSwitch([&](bool v) { calls << v; }, true, "off", "on");
  Shown s(sw);
  // The knob moves by animation, so its offset is polled: 0 is the resting place for true, 60 the
  // one for false.
  QTRY_COMPARE(sw->knobOffset(), 0);  // slid in under the left half
  QCOMPARE(sw->text(), rsys().getWord("on"));
  // At x = 90 the click falls in the right half and chooses false; x = 10 further down falls in
  // the left half and chooses true.
  click(sw, QPoint(90, 11));
  QCOMPARE(sw->value(), false);
  QCOMPARE(calls, QList<bool>{false});
  // The value has already changed by now; only the knob still needs time, and it gets one second
  // instead of the macro's longer default.
  QTRY_COMPARE_WITH_TIMEOUT(sw->knobOffset(), 60, 1000);
  click(sw, QPoint(100, 11));  // the chosen half again: written and called again
  QCOMPARE(calls, (QList<bool>{false, false}));
  click(sw, QPoint(10, 11));
  QCOMPARE(sw->value(), true);
  QCOMPARE(calls.last(), true);
}

void TstKitButtons::zelmoSwitchKeyboard() {
  QList<bool> calls;
  auto* sw = new ZelmoSwitch([&](bool v) { calls << v; }, false, "!=", "=");
  Shown s(sw);
  QCOMPARE(sw->text(), "!=");  // a key missing from the table shows as itself
  // Left leads to true, in line with the left half of the switch. Space then turns over the
  // current value, and each key makes one call.
  QTest::keyClick(sw, Qt::Key_Left);
  QCOMPARE(sw->value(), true);
  QTest::keyClick(sw, Qt::Key_Space);
  QCOMPARE(sw->value(), false);
  QCOMPARE(calls, (QList<bool>{true, false}));
}

void TstKitButtons::stdSwitchWritesThenCalls() {
  // Declared before the object is built so that the lambda can capture the variable by reference
  // and read it when clicked. A callback made from within the constructor would still find it
  // null.
  StdSwitch* sw = nullptr;
  QList<bool> calls;
  sw = new StdSwitch(
      [&](bool v) {
        // The new value must already be readable from the switch when the callback runs.
        QCOMPARE(sw->value(), v);
        calls << v;
      },
      false);
  Shown s(sw);
  click(sw);
  QCOMPARE(calls, QList<bool>{true});
  QVERIFY(sw->isChecked());
}

void TstKitButtons::checkAndHeart() {
  // With no holder passed, the box keeps its state in one of its own, starting from the given
  // value and reachable through holder().
  auto* own = new CheckBox(nullptr, true);
  Shown s(own);
  QVERIFY(own->isChecked());
  click(own);
  QVERIFY(!own->isChecked());
  QCOMPARE(own->holder().value(), false);

  Observable<bool> given(false);
  auto* box = new CheckBox(&given);
  Shown s2(box);
  QTest::keyClick(box, Qt::Key_Space);
  QCOMPARE(given.value(), true);
  // The box must follow a holder it was given in both directions: its own key press wrote true,
  // and this outside write has to clear the mark.
  given.set(false);
  settle();
  QVERIFY(!box->isChecked());

  Observable<bool> fav(false);
  // The two sources disagree on purpose, true against false, so the default icon below proves
  // which one counts.
  auto* heart = new HeartBox(true, &fav);  // a given holder wins over the initial value
  Shown s3(heart);
  QCOMPARE(heart->shownAsset(), "assets/icons/favorite_default.svg");
  click(heart);
  QCOMPARE(fav.value(), true);
  QCOMPARE(heart->shownAsset(), "assets/icons/favorite_filled.svg");
}

void TstKitButtons::pressSurvivesHolderChange() {
  // A live push between press and release: the button stays, the click counts once and
  // negates what it shows at the release.
  Observable<bool> holder(false);
  auto* box = new CheckBox(&holder);
  Shown s(box);
  QSignalSpy clicked(box, &QAbstractButton::clicked);
  QTest::mousePress(box, Qt::LeftButton, {}, box->rect().center());
  holder.set(true);
  settle();
  // A button rebuilt or reset by the push would have lost its pressed state, and the release would
  // then not count as a click.
  QVERIFY(box->isDown());
  QTest::mouseRelease(box, Qt::LeftButton, {}, box->rect().center());
  settle();
  QCOMPARE(clicked.count(), 1);
  // The push made the value true, so the release negates it to false. Had the box remembered the
  // false it showed at the press, it would have written true.
  QCOMPARE(holder.value(), false);
}

void TstKitButtons::selectionRowInExpandTile() {
  Observable<QString> mode("A");
  Observable<bool> include(true);
  auto* row = new SelectionButtons(mode, kModes, "A", {{"A", "cool"}, {"B", "heat"}});
  auto* tile = new ExpandSwitchTile("mode", row, include);
  Shown s(tile);
  tile->setExpanded(true);
  settle();
  auto* subtitle = tile->shownContent()->findChild<QLabel*>("tileSubtitle");
  QCOMPARE(subtitle->text(), rsys().getWord("cool"));
  // Kept to compare with after the redraw: replacing the button during its own click would break
  // focus and press handling.
  IconStateButton* b = row->buttons()[1];
  click(b);
  QCOMPARE(mode.value(), "B");
  // The label is looked up again so that the test does not depend on the tile keeping the same
  // label object when its subtitle changes.
  subtitle = tile->shownContent()->findChild<QLabel*>("tileSubtitle");
  QCOMPARE(subtitle->text(), rsys().getWord("heat"));
  // The row and its buttons are the same objects after the tile and the row redrew.
  row->refreshProvider.bump();
  settle();
  QCOMPARE(row->buttons()[1], b);
  QVERIFY(b->isVisible() && b->isChecked());
}

void TstKitButtons::radioTiles() {
  Observable<QString> holder("one");
  // Each entry has a key, a content widget and an enabled flag. The one without a widget gets no
  // tile, so four entries make three tiles and "three" sits at index 2, not 3.
  const std::vector<RadioEntry> entries{{"one", ZelmoStyle::text("one", ZelmoStyle::std), true},
                                        {"two", ZelmoStyle::text("two", ZelmoStyle::std), false},
                                        {"skipped", nullptr, true},
                                        {"three", ZelmoStyle::text("three", ZelmoStyle::std), true}};
  auto* radios = new RadioButtons(holder, entries);
  Shown s(radios);
  const auto& tiles = radios->tiles();
  QCOMPARE(tiles.size(), size_t(3));
  QSignalSpy writes(&holder, &ObservableBase::changed);
  // Neither click may write: the first tile hit is disabled, the second is already the chosen one.
  click(tiles[1]);
  click(tiles[0]);
  QCOMPARE(writes.count(), 0);
  QCOMPARE(tiles[1]->look(), RadioTile::Look::Disabled);
  RadioTile* third = tiles[2];
  click(third);
  QCOMPARE(holder.value(), "three");
  QCOMPARE(third->look(), RadioTile::Look::Selected);
  QCOMPARE(tiles[0]->look(), RadioTile::Look::Raised);
  QCOMPARE(radios->tiles()[2], third);  // the same tile, shown anew in place
}

void TstKitButtons::radioSelector() {
  Observable<QString> holder("location");
  auto* sel = new RadioSelector({"name", "location"}, holder);
  Shown s(sel);
  QVERIFY(!sel->entries()[0]->isChecked());
  QVERIFY(sel->entries()[1]->isChecked());
  auto* name = sel->entries()[0];
  // Four pixels from the right edge is well away from the mark, so this shows that the whole width
  // of the entry takes the click.
  click(name, QPoint(name->width() - 4, name->height() / 2));  // on the word
  QCOMPARE(holder.value(), "name");
  QVERIFY(name->isChecked());
  QVERIFY(!sel->entries()[1]->isChecked());
  StateRef ref(sel, [] {});
  QCOMPARE(sel->getSubtitleOutput(ref), rsys().getWord("name"));
}

// An index out of range is clamped for display: 7 with three tabs shows 2, and -1 shows 0. With no
// tabs there is nothing to clamp to and -1 is reported. Scrolling begins with the fifth tab.
void TstKitButtons::tabSelectionIndex_data() {
  QTest::addColumn<int>("tabs");
  QTest::addColumn<int>("index");
  QTest::addColumn<int>("shown");
  QTest::addColumn<bool>("scrolls");
  QTest::newRow("four share the width") << 4 << 1 << 1 << false;
  QTest::newRow("five scroll") << 5 << 4 << 4 << true;
  QTest::newRow("index past the end") << 3 << 7 << 2 << false;
  QTest::newRow("index below zero") << 3 << -1 << 0 << false;
  QTest::newRow("no tabs") << 0 << 0 << -1 << false;
}

void TstKitButtons::tabSelectionIndex() {
  QFETCH(int, tabs);
  QFETCH(int, index);
  QFETCH(int, shown);
  QFETCH(bool, scrolls);
  QStringList keys;
  for (int i = 0; i < tabs; ++i) keys << QStringLiteral("tab%1").arg(i);
  Observable<int> holder(index);
  TabSelection row(keys, holder);
  QCOMPARE(row.shownIndex(), shown);
  QCOMPARE(row.isScrollable(), scrolls);
  QCOMPARE(holder.value(), index);  // not corrected
  // Checks all tabs and not only the shown one, so a second checked tab would be caught.
  for (int i = 0; i < tabs; ++i) QCOMPARE(row.tabs()[size_t(i)]->isChecked(), i == shown);
}

void TstKitButtons::tabSelectionTapsAndKeys() {
  Observable<int> holder(0);
  auto* row = new TabSelection({"cool", "heat", "fan"}, holder);
  Shown s(row);
  click(row->tabs()[2]);
  QCOMPARE(holder.value(), 2);
  QCOMPARE(row->shownIndex(), 2);
  QTest::keyClick(row->tabs()[2], Qt::Key_Left);
  QCOMPARE(holder.value(), 1);
  // The focus has to move along with the choice, or the next arrow key would start again from the
  // old tab.
  QVERIFY(row->tabs()[1]->hasFocus());
  // Taps before the row is drawn again still count once each.
  click(row->tabs()[0]);
  click(row->tabs()[0]);
  QCOMPARE(holder.value(), 0);
}

void TstKitButtons::tabColumnsFollowTheWindow_data() {
  QTest::addColumn<bool>("ownIndex");
  QTest::newRow("holder of the page") << false;
  QTest::newRow("index of its own") << true;
}

// Side by side from `wideFrom` on, with lines between; narrower, the tabs and the chosen column
// alone. The columns are the same widgets all along.
void TstKitButtons::tabColumnsFollowTheWindow() {
  QFETCH(bool, ownIndex);
  // The holder starts at 1 in both rows but is handed over only when the frame has no index of its
  // own. In the other row it serves as a control: the frame starts at column a and the holder must
  // stay at 1 after the click.
  Observable<int> holder(1);
  QList<QLabel*> labels;
  for (const char* name : {"a", "b", "c"}) labels << new QLabel(name);
  auto* frame = new TabColumns({"cool", "heat", "fan"}, ownIndex ? nullptr : &holder, {labels.begin(), labels.end()},
                               {.wideFrom = 700, .dividerColor = Qt::gray});
  Shown s(frame);
  // Joins the texts of the visible labels, so one string tells which columns are on screen.
  const auto shown = [&] {
    QString out;
    for (QLabel* l : labels)
      if (l->isVisible()) out += l->text();
    return out;
  };
  // Counts the visible dividers by object name. Three columns side by side need two, and the
  // narrow form shows none even if the widgets still exist.
  const auto lines = [&] {
    int n = 0;
    for (QWidget* line : frame->findChildren<QWidget*>(QStringLiteral("columnLine"))) n += line->isVisible();
    return n;
  };
  QVERIFY(!frame->isSideBySide());
  QVERIFY(frame->tabs()->isVisible());
  QCOMPARE(shown(), QString(ownIndex ? "a" : "b"));
  QCOMPARE(lines(), 0);
  click(frame->tabs()->tabs()[2]);
  QCOMPARE(shown(), QString("c"));
  QCOMPARE(holder.value(), ownIndex ? 1 : 2);
  // Exactly 700 already counts as wide and 699 no longer does, so the two sizes pin the limit from
  // both sides.
  s.window.resize(700, 200);
  settle();
  QVERIFY(frame->isSideBySide());
  QVERIFY(!frame->tabs()->isVisible());
  QCOMPARE(shown(), QString("abc"));
  QCOMPARE(lines(), 2);
  s.window.resize(699, 200);
  settle();
  // The column chosen before the wide spell must come back, so the index has to survive while the
  // tabs are hidden.
  QCOMPARE(shown(), QString("c"));
  QCOMPARE(lines(), 0);
  // Hidden columns count too: all three labels must still live inside the frame after both changes
  // of form.
  for (QLabel* l : labels) QVERIFY(frame->isAncestorOf(l));
}

void TstKitButtons::accessibleRolesAndStates() {
  Observable<bool> on(true);
  Observable<QString> key("b");
  Observable<int> tab(1);
  auto* box = new CheckBox(&on);
  auto* sw = new ZelmoSwitch({}, false, "off", "on");
  auto* tabs = new TabSelection({"cool", "heat"}, tab);
  auto* radio = new RadioSelector({"a", "b"}, key);
  auto* host = new QWidget;
  auto* l = new QVBoxLayout(host);
  for (QWidget* w : QList<QWidget*>{box, sw, tabs, radio}) l->addWidget(w);
  Shown s(host);
  // One expected result per control; an empty name means that the name is not compared.
  struct Expect {
    QWidget* widget;
    QAccessible::Role role;
    bool checked;
    QString name;
  };
  const QList<Expect> expected{{box, QAccessible::CheckBox, true, ""},
                               {sw, QAccessible::CheckBox, false, rsys().getWord("on") + " / " + rsys().getWord("off")},
                               {tabs->tabs()[1], QAccessible::PageTab, true, rsys().getWord("heat")},
                               {radio->entries()[1], QAccessible::RadioButton, true, "b"}};
  for (const Expect& e : expected) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(e.widget);
    QVERIFY(a);
    QCOMPARE(a->role(), e.role);
    // The state fields are one-bit fields, so the value is turned into a bool before QCOMPARE,
    // which needs both sides to have the same type.
    QCOMPARE(bool(a->state().checked), e.checked);
    if (!e.name.isEmpty()) QCOMPARE(a->text(QAccessible::Name), e.name);
  }
  // The switch's chosen half is its description.
  QCOMPARE(QAccessible::queryAccessibleInterface(sw)->text(QAccessible::Description), rsys().getWord("off"));
  // A screen reader's toggle action acts as a tap.
  QAccessibleActionInterface* act = QAccessible::queryAccessibleInterface(box)->actionInterface();
  QVERIFY(act);
  // The box starts out checked, so a toggle that works like a tap must write false to the holder
  // and not merely change the mark.
  act->doAction(QAccessibleActionInterface::toggleAction());
  QCOMPARE(on.value(), false);
}

ZELMO_TEST_MAIN(TstKitButtons)

}  // namespace tst_kit_buttons

#include "tst_kit_buttons.moc"
