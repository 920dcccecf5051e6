// The popup choosers: the anchored menu that answers the chosen key or nothing, placed at
// the chosen entry; the popup menu and the popup selector in its menu and drum forms.
#include "support/test_main.h"
#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "ZelmoLib/json_util.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/menu_list.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/point_rows.h"
#include "ZelmoWidget/kit/popup_layer.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "ZelmoWidget/kit/popup_selector.h"
#include "frame_support.h"
#include "kit_support.h"
#include "support/test_support.h"

namespace tst_kit_popups {

using namespace zelmo;
using zelmo::test::click;
using zelmo::test::settle;
using zelmo::test::Shown;

namespace {

// A root view showing `controls` in a column, as a page would.
struct Screen {
  std::unique_ptr<RootView> root = test::shownRoot({900, 700});
  explicit Screen(const QList<QWidget*>& controls) {
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    for (QWidget* c : controls) col->addWidget(c);
    col->addStretch(1);
    root->setScreen(page);
    settle();
  }
  Route* top() const { return root->navigator()->top(); }
  bool menuOpen() const { return top() && top()->kind() == Route::Kind::Modal; }
};

template <class W = QWidget>
W* inMenu(Route* route, const QString& name) {
  return route ? route->findChild<W*>(name) : nullptr;
}

const std::vector<PopupMenuEntry> kSiteMenu{{.key = "title", .label = "name"},
                                            {.key = "sep"},
                                            {.key = "A", .label = "name"},
                                            {.key = "B", .label = "location"}};

}  // namespace

class TstKitPopups : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();

  void anchoredMenuAnswersKeyOrNothing_data();
  void anchoredMenuAnswersKeyOrNothing();
  void menuOpensAtChosenEntry();
  void popupMenuHeadingDividerAndWords();
  void popupMenuHintThenChoice();
  void popupMenuPlainLabels();
  void popupMenuKeyboardAndEmpty();
  void shortMenuKeys();
  void longMenuIsPainted();
  void pointMenuReadsRowsWhenDrawn_data();
  void pointMenuReadsRowsWhenDrawn();
  void selectorMenuForm();
  void selectorDrumForm();
  void selectorDrumKeys();
  void entriesFromChoiceMaps();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstKitPopups::initTestCase() {
  m_env = test::isolateEnvironment("kit-popups");
  QVERIFY(test::await(rsys().load()));
}

void TstKitPopups::anchoredMenuAnswersKeyOrNothing_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<QString>("answer");
  QTest::newRow("tap on an entry") << "tap"
                                   << "B";
  QTest::newRow("press outside") << "outside"
                                 << "";
  QTest::newRow("escape") << "escape"
                          << "";
  QTest::newRow("tap on the heading, then escape") << "heading"
                                                   << "";
}

void TstKitPopups::anchoredMenuAnswersKeyOrNothing() {
  QFETCH(QString, how);
  QFETCH(QString, answer);
  auto* anchor = new QWidget;
  anchor->setFixedSize(200, 44);
  Screen s({anchor});
  const std::vector<MenuRow> rows{{.kind = MenuRow::Kind::Heading, .text = "Site"},
                                  {.kind = MenuRow::Kind::Divider},
                                  {.key = "A", .text = "Alpha"},
                                  {.key = "B", .text = "Beta"}};
  QTimer::singleShot(0, [&] {
    Route* menu = s.top();
    QVERIFY(s.menuOpen());
    if (how == "tap") click(inMenu(menu, "B"));
    if (how == "outside") QTest::mouseClick(menu->content(), Qt::LeftButton, {}, QPoint(880, 680));
    if (how == "escape") QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    if (how == "heading") {
      click(inMenu(menu, "title"));
      QVERIFY(menu->isOpen());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
  });
  const std::optional<QString> key = test::await(showAnchoredMenu(anchor, rows, {}));
  QCOMPARE(key.value_or(QString()), answer);
  QCOMPARE(key.has_value(), !answer.isEmpty());
  settle();
  QVERIFY(!s.menuOpen());
}

void TstKitPopups::menuOpensAtChosenEntry() {
  auto* spacer = new QWidget;
  spacer->setFixedHeight(250);
  auto* anchor = new QWidget;
  anchor->setFixedSize(300, 44);
  Screen s({spacer, anchor});
  std::vector<MenuRow> rows;
  for (const char* k : {"A", "B", "C", "D"}) rows.push_back({.key = k, .text = k});
  Route* menu = openAnchoredMenu(anchor, rows, {.chosenKey = "C"});
  QVERIFY(menu);
  settle();
  auto* chosen = inMenu(menu, "C");
  const QPoint rowTop = chosen->mapToGlobal(QPoint(0, 0));
  const QPoint anchorTop = anchor->mapToGlobal(QPoint(0, 0));
  QCOMPARE(rowTop.y(), anchorTop.y());
  QCOMPARE(rowTop.x(), anchorTop.x());
  QCOMPARE(chosen->width(), 300);  // as wide as the anchor
  QVERIFY(chosen->hasFocus());
  // Down and Enter choose the next entry from the keyboard.
  QTest::keyClick(chosen, Qt::Key_Down);
  QVERIFY(inMenu(menu, "D")->hasFocus());
  QSignalSpy closed(menu, &Route::closed);
  QTest::keyClick(inMenu(menu, "D"), Qt::Key_Return);
  QCOMPARE(closed.count(), 1);
}

void TstKitPopups::popupMenuHeadingDividerAndWords() {
  Observable<QString> holder;
  auto* menu = new ZelmoPopupMenu(holder, "A", kSiteMenu, {.width = 260});
  Screen s({menu});
  QCOMPARE(menu->shownText(), rsys().getWord("name"));
  Route* route = menu->openMenu();
  QVERIFY(route);
  settle();
  auto* heading = inMenu(route, "title");
  QVERIFY(heading && heading->accessibleName() == "name");  // never looked up
  QVERIFY(inMenu(route, "sep"));
  QCOMPARE(inMenu<QAbstractButton>(route, "A")->text(), rsys().getWord("name"));
  QCOMPARE(inMenu(route, "A")->width(), 260);
  QVERIFY(inMenu(route, "title")->y() < inMenu(route, "sep")->y());
  QVERIFY(inMenu(route, "sep")->y() < inMenu(route, "A")->y());
  route->close();
  settle();
  QCOMPARE(holder.value(), "");  // closed without a choice: nothing written
  QCOMPARE(menu->chosenKey(), "A");
}

void TstKitPopups::popupMenuHintThenChoice() {
  Observable<QString> holder;
  auto* menu = new ZelmoPopupMenu(holder, "", kSiteMenu, {.hintText = "location"});
  Screen s({menu});
  QVERIFY(menu->showsHint());
  QCOMPARE(menu->shownText(), rsys().getWord("location"));
  auto* button = menu->button();
  click(button);
  QVERIFY(s.menuOpen());
  click(inMenu(s.top(), "B"));
  QVERIFY(!s.menuOpen());
  QCOMPARE(holder.value(), "B");
  QVERIFY(!menu->showsHint());
  QCOMPARE(menu->shownText(), rsys().getWord("location"));
  QCOMPARE(menu->button(), button);  // shown in place
  // A key outside the map: the hint, and the menu still opens.
  Observable<QString> other;
  auto* stray = new ZelmoPopupMenu(other, "Z", kSiteMenu, {.hintText = "name"});
  Screen s2({stray});
  QVERIFY(stray->showsHint());
  QVERIFY(stray->openMenu());
}

void TstKitPopups::popupMenuPlainLabels() {
  Observable<QString> holder;
  const std::vector<PopupMenuEntry> entries{{.key = "A", .label = "name"}, {.key = "B", .label = "Room 12"}};
  auto* menu = new ZelmoPopupMenu(holder, "A", entries, {.hintText = "hint", .isKeyword = false});
  Screen s({menu});
  QCOMPARE(menu->shownText(), "name");
  Route* route = menu->openMenu();
  settle();
  QCOMPARE(inMenu<QAbstractButton>(route, "A")->text(), "name");
  QCOMPARE(inMenu<QAbstractButton>(route, "B")->text(), "Room 12");
}

void TstKitPopups::popupMenuKeyboardAndEmpty() {
  Observable<QString> holder;
  auto* menu = new ZelmoPopupMenu(holder, "A", kSiteMenu);
  auto* empty = new ZelmoPopupMenu(holder, "", std::vector<PopupMenuEntry>{}, {.hintText = "name"});
  Screen s({menu, empty});
  menu->button()->setFocus();
  QTest::keyClick(menu->button(), Qt::Key_Down);
  settle();
  QVERIFY(s.menuOpen());
  QVERIFY(inMenu(s.top(), "A")->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  settle();
  QCOMPARE(holder.value(), "B");
  QVERIFY(menu->button()->hasFocus());  // the focus comes back
  // Nothing to choose: the hint, and a tap opens nothing.
  click(empty->button());
  QVERIFY(!s.menuOpen());
  QVERIFY(empty->showsHint());
}

// A menu of widget rows (under the painted menu's size) answers the keys a long one does:
// Home and End go to the first and last entry, Page Down and Page Up a screen on, typing a
// name's beginning (a space within it too) goes to it; the entry with the keyboard is
// always wholly in sight.
void TstKitPopups::shortMenuKeys() {
  auto* anchor = new QWidget;
  anchor->setFixedSize(300, 44);
  Screen s({anchor});
  std::vector<MenuRow> rows;
  for (int i = 1; i <= 40; ++i) {
    const QString name = (i == 20 ? QStringLiteral("Boiler ") : QStringLiteral("Room ")) + QString::number(i);
    rows.push_back({.key = QStringLiteral("k%1").arg(i), .text = name});
  }
  Route* menu = openAnchoredMenu(anchor, rows, {.chosenKey = "k1"});
  QVERIFY(menu);
  settle();
  auto* area = menu->findChild<QScrollArea*>();
  QVERIFY(area);
  const auto focusKey = [] {
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
  };
  const auto inSight = [area] {
    QWidget* f = QApplication::focusWidget();
    const QRect r(f->mapTo(area->viewport(), QPoint()), f->size());
    return area->viewport()->rect().contains(r);
  };
  QCOMPARE(focusKey(), QString("k1"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
  QCOMPARE(focusKey(), QString("k40"));
  QVERIFY(inSight());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
  QCOMPARE(focusKey(), QString("k1"));
  QVERIFY(inSight());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
  const int paged = focusKey().mid(1).toInt();
  QVERIFY2(paged > 2, qPrintable(focusKey()));
  QVERIFY(inSight());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
  QVERIFY(focusKey().mid(1).toInt() > paged);
  QVERIFY(inSight());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
  QCOMPARE(focusKey().mid(1).toInt(), paged);
  QVERIFY(inSight());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_B);
  QCOMPARE(focusKey(), QString("k20"));
  QVERIFY(inSight());
  // Typed fast, "Room 3" is one name, its space included; it goes to the first that begins so.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("room 3"));
  QCOMPARE(focusKey(), QString("k3"));
  QVERIFY(inSight());
  QVERIFY(menu->isOpen());
  QSignalSpy closed(menu, &Route::closed);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QCOMPARE(closed.count(), 1);
}

// A menu of thousands of entries (every point of a site) is one painted list: no widget per
// row, the chosen entry in sight and the keyboard on it; Up and Down pass over headings and
// dividers, typing a name's beginning goes to it, Enter chooses, Escape closes unchosen; a
// screen reader finds each row as a menu item named by its text, the chosen one checked.
void TstKitPopups::pointMenuReadsRowsWhenDrawn_data() {
  QTest::addColumn<int>("points");
  QTest::addColumn<bool>("painted");
  QTest::newRow("short: a button an entry") << 40 << false;
  QTest::newRow("long: one painted list") << 5000 << true;
}

// A menu of points read from the point list: the entries are read when drawn (a long menu
// reads the rows it shows, not every point), a point left out (the watched point of a menu of
// points to compare with) is neither offered nor counted, a point no longer held shows its
// identifier, and a choice writes the point's identifier.
void TstKitPopups::pointMenuReadsRowsWhenDrawn() {
  QFETCH(int, points);
  QFETCH(bool, painted);
  auto ids = std::make_shared<QStringList>();
  for (int i = 1; i <= points; ++i) *ids << QStringLiteral("p%1").arg(i);
  int reads = 0;
  const PointRows::Lookup lookup = [&reads](const QString& id) -> std::shared_ptr<const boost::json::object> {
    ++reads;
    if (id == QLatin1String("p3")) return nullptr;  // no longer held
    return std::make_shared<const boost::json::object>(
        boost::json::object{{"name", json::fromQ(QStringLiteral("Room ") + id.mid(1))}, {"icon", "no such icon"}});
  };
  const IconMap icons{{QStringLiteral("ac"), QStringLiteral("assets/icons/air_conditioning.svg")}};
  const QString fallback = QStringLiteral("assets/icons/question.svg");
  MenuRowSource source = PointRows::menu(ids, lookup, icons, fallback, QStringLiteral("p2"));
  QCOMPARE(source.count, points - 1);
  QCOMPARE(source.key(0), QString("p1"));
  QCOMPARE(source.key(1), QString("p3"));
  QCOMPARE(source.rowOf("p2"), -1);
  QCOMPARE(source.rowOf("p4"), 2);
  QCOMPARE(source.rowOf("nope"), -1);
  QCOMPARE(source.read(1).text, QString("p3"));
  QCOMPARE(source.read(2).text, QString("Room 4"));
  QCOMPARE(source.read(2).icon, fallback);
  reads = 0;

  Observable<QString> holder;
  auto* menu = new ZelmoPopupMenu(holder, "p4", std::move(source), {.hintText = "sel_device", .isKeyword = false});
  nameByLabel(menu, "Device");
  Screen s({menu});
  QCOMPARE(menu->shownText(), QString("Room 4"));
  QCOMPARE(QAccessible::queryAccessibleInterface(menu->button())->text(QAccessible::Name), QString("Device: Room 4"));
  menu->button()->setFocus();
  reads = 0;
  QTest::keyClick(menu->button(), Qt::Key_Down);
  settle();
  QVERIFY(s.menuOpen());
  auto* list = s.top()->findChild<PaintedMenu*>();
  QCOMPARE(list != nullptr, painted);
  if (painted) {
    QVERIFY2(reads < 200, qPrintable(QString::number(reads)));
    QCOMPARE(list->view()->model()->rowCount(), points - 1);
    QCOMPARE(list->view()->currentIndex().row(), 2);
  }
  const QString last = QStringLiteral("Room %1").arg(points);
  // A long menu goes to a name typed (its texts read from the source); a short one's entries
  // are buttons, the last reached with End.
  if (painted)
    QTest::keyClicks(list->view(), last);
  else
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  settle();
  QVERIFY(!s.menuOpen());
  QCOMPARE(holder.value(), QStringLiteral("p%1").arg(points));
  QCOMPARE(menu->shownText(), last);
  // A key the menu does not offer shows the hint.
  menu->choose("p2");
  QVERIFY(menu->showsHint());
}

void TstKitPopups::longMenuIsPainted() {
  std::vector<PopupMenuEntry> entries{{.key = "title", .label = "Rooms"}};
  for (int i = 1; i <= 5000; ++i) {
    entries.push_back({.key = QStringLiteral("p%1").arg(i), .label = QStringLiteral("Room %1").arg(i)});
    if (i == 2500) entries.push_back({.key = "sep"});
  }
  Observable<QString> holder;
  auto* menu = new ZelmoPopupMenu(holder, "p2500", entries, {.isKeyword = false});
  nameByLabel(menu, "Device");
  Screen s({menu});
  menu->button()->setFocus();
  QTest::keyClick(menu->button(), Qt::Key_Down);
  settle();
  QVERIFY(s.menuOpen());
  auto* painted = s.top()->findChild<PaintedMenu*>();
  QVERIFY(painted);
  QVERIFY2(s.top()->findChildren<QWidget*>().size() < 20, "a widget per row");
  KitListView* view = painted->view();
  QCOMPARE(view->model()->rowCount(), 5002);
  QVERIFY(view->hasFocus());
  QCOMPARE(view->currentIndex().row(), 2500);
  QVERIFY(view->viewport()->rect().contains(view->rowRect(2500)));
  // Down passes over the divider; Up comes back; Home stops at the first entry, not the heading.
  QTest::keyClick(view, Qt::Key_Down);
  QCOMPARE(view->currentIndex().data().toString(), QString("Room 2501"));
  QTest::keyClick(view, Qt::Key_Up);
  QCOMPARE(view->currentIndex().data().toString(), QString("Room 2500"));
  QTest::keyClick(view, Qt::Key_Home);
  QCOMPARE(view->currentIndex().data().toString(), QString("Room 1"));
  // Screen readers: the list named as its control, of menu items named by their texts.
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
  QVERIFY(list);
  QCOMPARE(list->role(), QAccessible::List);
  QCOMPARE(list->text(QAccessible::Name), QString("Device: Room 2500"));  // as its control reads
  QCOMPARE(list->childCount(), 5002);
  QCOMPARE(list->child(0)->role(), QAccessible::StaticText);
  QCOMPARE(list->child(2501)->role(), QAccessible::Separator);
  QAccessibleInterface* chosen = list->child(2500);
  QCOMPARE(chosen->role(), QAccessible::MenuItem);
  QCOMPARE(chosen->text(QAccessible::Name), QString("Room 2500"));
  QVERIFY(chosen->state().checked);
  QVERIFY(!list->child(4000)->state().checked);
  QVERIFY(list->child(4000)->state().offscreen);
  QCOMPARE(list->focusChild(), list->child(1));
  // Typing a name goes to it; Enter chooses it and the keyboard goes back to the control.
  QTest::keyClicks(view, "Room 4321");
  QCOMPARE(view->currentIndex().data().toString(), QString("Room 4321"));
  QVERIFY(view->viewport()->rect().intersects(view->rowRect(view->currentIndex().row())));
  QTest::keyClick(view, Qt::Key_Return);
  settle();
  QVERIFY(!s.menuOpen());
  QCOMPARE(holder.value(), QString("p4321"));
  QCOMPARE(menu->shownText(), QString("Room 4321"));
  QVERIFY(menu->button()->hasFocus());
  // A scroll step and a press on a row: that row is chosen.
  Route* again = menu->openMenu();
  QVERIFY(again);
  settle();
  view = s.top()->findChild<PaintedMenu*>()->view();
  QCOMPARE(view->currentIndex().row(), 4322);
  view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + view->verticalScrollBar()->singleStep());
  settle();
  const QModelIndex under = view->indexAt(QPoint(20, 60));
  QVERIFY(under.isValid());
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(under).center());
  settle();
  QVERIFY(!s.menuOpen());
  QCOMPARE(holder.value(), QStringLiteral("p%1").arg(under.row() < 2501 ? under.row() : under.row() - 1));
  // Escape closes it and changes nothing; its accessible action chooses as Enter does.
  const QString before = holder.value();
  menu->openMenu();
  settle();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  settle();
  QVERIFY(!s.menuOpen());
  QCOMPARE(holder.value(), before);
  menu->openMenu();
  settle();
  QAccessibleInterface* item =
      QAccessible::queryAccessibleInterface(s.top()->findChild<PaintedMenu*>()->view())->child(3);
  QVERIFY(item && item->actionInterface());
  item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  settle();
  QVERIFY(!s.menuOpen());
  QCOMPARE(holder.value(), QString("p3"));
}

void TstKitPopups::selectorMenuForm() {
  const PopupSelector::Entries entries{{"A", "name"}, {"B", "location"}};
  QStringList called;
  auto* plain = new PopupSelector("A", entries, {.onSelected = [&](const QString& k) { called << k; }});
  Observable<QString> selected("A");
  auto* held = new PopupSelector("A", entries, {.selectedKey = &selected, .width = 160});
  auto* none = new PopupSelector("Z", entries);
  Screen s({plain, held, none});
  QCOMPARE(none->shownText(), "");  // no key matches: an empty box
  QCOMPARE(plain->shownText(), rsys().getWord("name"));
  click(plain);
  click(inMenu(s.top(), "B"));
  QCOMPARE(called, QStringList{"B"});
  QCOMPARE(plain->shownText(), rsys().getWord("location"));

  click(held);
  QCOMPARE(inMenu(s.top(), "A")->width(), 160);
  click(inMenu(s.top(), "B"));
  QCOMPARE(selected.value(), "B");
  selected.set("A");  // written elsewhere: the box keeps its own choice
  settle();
  QCOMPARE(held->shownText(), rsys().getWord("location"));
  QCOMPARE(held->drumKey(), "A");
}

void TstKitPopups::selectorDrumForm() {
  const PopupSelector::Entries months{{"1", "Jan"}, {"2", "Feb"}, {"3", "Mar"}, {"4", "Apr"}};
  Observable<QString> month("2");
  auto* drum = new PopupSelector("2", months, {.drum = true, .selectedKey = &month, .width = 120});
  Screen s({drum});
  QCOMPARE(drum->shownText(), "Feb");  // the label as it is
  click(drum);
  QVERIFY(s.menuOpen());
  auto* wheel = inMenu(s.top(), "selectorDrum");
  QVERIFY(wheel);
  // One notch of the wheel moves one row; a tap takes the row on the centre line.
  QWheelEvent notch(QPointF(10, 10), wheel->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(wheel, &notch);
  QTest::mouseClick(wheel, Qt::LeftButton, {}, QPoint(30, 10));
  settle();
  QCOMPARE(month.value(), "3");
  QVERIFY(!s.menuOpen());
  QCOMPARE(drum->shownText(), "Mar");
  QCOMPARE(drum->drumKey(), "3");
  // Dismissed: nothing written.
  click(drum);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  settle();
  QVERIFY(!s.menuOpen());
  QCOMPARE(month.value(), "3");
  // Written elsewhere: the box follows at once.
  month.set("4");
  QCOMPARE(drum->shownText(), "Apr");
}

void TstKitPopups::selectorDrumKeys() {
  const PopupSelector::Entries years{{"2024", "2024"}, {"2025", "2025"}, {"2026", "2026"}};
  Observable<QString> year("2026");
  auto* drum = new PopupSelector("2026", years, {.drum = true, .selectedKey = &year});
  Screen s({drum});
  drum->setFocus();
  QTest::keyClick(drum, Qt::Key_Return);
  settle();
  auto* wheel = inMenu(s.top(), "selectorDrum");
  QVERIFY(wheel && wheel->hasFocus());
  // Up counts up, Down down.
  QTest::keyClick(wheel, Qt::Key_Up);  // already the last row: stays
  QTest::keyClick(wheel, Qt::Key_Down);
  QTest::keyClick(wheel, Qt::Key_Down);
  QTest::keyClick(wheel, Qt::Key_Down);
  QTest::keyClick(wheel, Qt::Key_Return);
  settle();
  QCOMPARE(year.value(), "2024");
}

void TstKitPopups::entriesFromChoiceMaps() {
  // Controller data as it comes: map order kept, a mistyped member left empty.
  const auto data = boost::json::parse(R"({"title": {"label": "Site"}, "sep": {}, "B": {"label": "name",
      "icon": "assets/icons/building.svg"}, "A": {"label": 7}, "C": "garbage"})")
                        .as_object();
  const auto menu = ZelmoPopupMenu::entriesOf(data);
  QCOMPARE(menu.size(), size_t(5));
  QCOMPARE(menu[0].key, "title");
  QCOMPARE(menu[2].key, "B");
  QCOMPARE(menu[2].icon, "assets/icons/building.svg");
  QCOMPARE(menu[3].label, "");
  QCOMPARE(menu[4].label, "");
  const auto entries = PopupSelector::entriesOf(data);
  QCOMPARE(entries.size(), size_t(5));
  QCOMPARE(entries[2], (std::pair<QString, QString>("B", "name")));
  QCOMPARE(entries[4].second, "");
}

ZELMO_TEST_MAIN(TstKitPopups)

}  // namespace tst_kit_popups

#include "tst_kit_popups.moc"
