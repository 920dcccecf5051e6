// The list rows and the three lists: what a click and a key write, the single mark, and the
// reorderable cards moved by drag and by keyboard.
#include "support/test_main.h"
#include <QAccessible>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>
#include <QTest>
#include <stdexcept>

#include "ZelmoPage/global_access.h"
#include "ZelmoWidget/equipment/tile_list.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/entry_list.h"
#include "ZelmoWidget/kit/list_rows.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/plain_tool_tip.h"
#include "kit_support.h"
#include "support/test_support.h"

namespace tst_kit_lists {

using namespace zelmo;
using namespace zelmo::test;

namespace {

ChoiceData multiData() {
  ChoiceData d;
  d["a"] = boost::json::object{{"label", "cool"}, {"selected", false}};
  d["b"] = boost::json::object{{"label", "heat"}, {"selected", true}};
  d["c"] = boost::json::object{{"label", "fan"}, {"selected", false}};
  return d;
}

ChoiceData cards(std::initializer_list<const char*> keys) {
  ChoiceData d;
  for (const char* k : keys) d[k] = boost::json::object{};
  return d;
}

void clickRow(KitListView* view, int row, QPoint at = {}) {
  const QRect r = view->rowRect(row);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at.isNull() ? r.center() : at);
}

// Rows of blank tiles, as many as asked.
class BlankTiles : public TileSource {
 public:
  explicit BlankTiles(int n) : m_n(n) {}
  int count() const override { return m_n; }
  QSize wideTileSize() const override { return {200, 60}; }
  void paint(QPainter&, const QRectF&, int, bool, bool) override {}
  bool tappable(int) override { return false; }
  void tap(int, QPointF, QWidget*) override {}
  QString accessibleText(int row) override { return QString::number(row); }

 private:
  int m_n;
};

template <class W>
W* shown(RootView* root, W* w) {
  root->setScreen(w);
  settle();
  return w;
}

}  // namespace

class TstKitLists : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void multiSelectionWritesEveryKey_data();
  void multiSelectionWritesEveryKey();
  void holderGoneBeforeList();
  void multiSelectionRowsAreCheckBoxes_data();
  void multiSelectionRowsAreCheckBoxes();
  void fullListGreysItsRowsForReaders();
  void selectableListMarksOneRow();
  void arrangeableMove_data();
  void arrangeableMove();
  void arrangeableByMouseAndKeys_data();
  void arrangeableByMouseAndKeys();
  void arrangeableDeleteAndTap();
  void arrangeableSurvivesThrowingActions();
  void rowWords();
  void tooltipsShowTextAsItIs_data();
  void tooltipsShowTextAsItIs();
  void listStandsAsTallAsItsRows();
  void listMadeBeforeItsPage_data();
  void listMadeBeforeItsPage();
  void rowMarksInTheKitsColours_data();
  void rowMarksInTheKitsColours();
  void dragScrolls();
  void scrollBarShowsOnlyItsHandle();
  void heldKeyWaitsForThePaint_data();
  void heldKeyWaitsForThePaint();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstKitLists::initTestCase() {
  m_env = isolateEnvironment("kit-lists");
  QVERIFY(await(rsys().load()));
}

void TstKitLists::multiSelectionWritesEveryKey_data() {
  QTest::addColumn<bool>("heart");
  QTest::addColumn<QString>("how");
  QTest::addColumn<QString>("flipped");
  QTest::newRow("click first row") << false << "click0"
                                   << "a";
  QTest::newRow("heart row, click") << true << "click2"
                                    << "c";
  QTest::newRow("keyboard: down, space") << false << "key1"
                                         << "b";
}

void TstKitLists::multiSelectionWritesEveryKey() {
  QFETCH(bool, heart);
  QFETCH(QString, how);
  QFETCH(QString, flipped);
  auto root = shownRoot();
  Observable<SelectionMap> holder;
  auto* list = shown(root.get(), new MultiSelection(holder, multiData(), {.heart = heart}));
  // Labels are word keys; nothing is written before the first change.
  QCOMPARE(list->view()->model()->index(0, 0).data().toString(), rsys().getWord("cool"));
  QVERIFY(holder.value().isEmpty());
  if (how.startsWith("click")) {
    clickRow(list->view(), how.right(1).toInt());
  } else {
    list->view()->setFocus();
    list->view()->setCurrentIndex(list->view()->model()->index(0, 0));
    QTest::keyClick(list->view(), Qt::Key_Down);
    QTest::keyClick(list->view(), Qt::Key_Space);
  }
  SelectionMap expected{{"a", false}, {"b", true}, {"c", false}};
  expected[flipped] = !expected[flipped];
  QCOMPARE(holder.value(), expected);
  const int row = flipped == "a" ? 0 : flipped == "b" ? 1 : 2;
  QCOMPARE(list->view()->model()->index(row, 0).data(Qt::CheckStateRole).toInt(),
           int(expected[flipped] ? Qt::Checked : Qt::Unchecked));
  // Toggling back writes again, still with every key.
  clickRow(list->view(), row);
  QCOMPARE(holder.value(), (SelectionMap{{"a", false}, {"b", true}, {"c", false}}));
}

void TstKitLists::holderGoneBeforeList() {
  // The holders' owner (a control a rebuild removed) goes while the lists still show: taps
  // still mark rows, and nothing is written to the holders that have gone.
  auto root = shownRoot();
  auto* multiHolder = new Observable<SelectionMap>;
  auto* multi = shown(root.get(), new MultiSelection(*multiHolder, multiData()));
  delete multiHolder;
  clickRow(multi->view(), 0);
  QCOMPARE(multi->selection().value("a"), true);
  auto* textHolder = new Observable<QString>;
  auto* single =
      shown(root.get(), new SelectableList(*textHolder, std::nullopt, choices({{"k1", "cool"}, {"k2", "Second"}})));
  delete textHolder;
  clickRow(single->view(), 1);
  QCOMPARE(single->markedRow(), 1);
}

void TstKitLists::multiSelectionRowsAreCheckBoxes_data() {
  QTest::addColumn<bool>("heart");
  QTest::newRow("check boxes") << false;
  QTest::newRow("hearts") << true;
}

// Screen readers see each row as a check box named by its label, with its ticked state; its
// toggle action, a click and Space all tick it, and the state follows.
void TstKitLists::multiSelectionRowsAreCheckBoxes() {
  QFETCH(bool, heart);
  auto root = shownRoot();
  Observable<SelectionMap> holder;
  auto* list = shown(root.get(), new MultiSelection(holder, multiData(), {.heart = heart}));
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(list->view());
  QVERIFY(a);
  QCOMPARE(a->role(), QAccessible::List);
  QCOMPARE(a->childCount(), 3);
  const QStringList words{rsys().getWord("cool"), rsys().getWord("heat"), rsys().getWord("fan")};
  for (int row = 0; row < 3; ++row) {
    QAccessibleInterface* item = a->child(row);
    QVERIFY(item && item->isValid());
    QCOMPARE(item->role(), QAccessible::CheckBox);
    QCOMPARE(item->text(QAccessible::Name), words[row]);
    QCOMPARE(item->parent(), a);
    QCOMPARE(a->indexOfChild(item), row);
    QVERIFY(item->state().checkable);
    QCOMPARE(bool(item->state().checked), row == 1);
    QVERIFY(item->actionInterface());
    QVERIFY(item->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
  }
  // The toggle action ticks the row as a click does.
  a->child(0)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  QCOMPARE(holder.value(), (SelectionMap{{"a", true}, {"b", true}, {"c", false}}));
  QVERIFY(a->child(0)->state().checked);
  // Space on the current row; the focused row is the list's focused child.
  root->activateWindow();
  list->view()->setFocus();
  list->view()->setCurrentIndex(list->view()->model()->index(2, 0));
  QVERIFY(a->focusChild() == a->child(2) && a->child(2)->state().focused);
  QTest::keyClick(list->view(), Qt::Key_Space);
  QCOMPARE(holder.value(), (SelectionMap{{"a", true}, {"b", true}, {"c", true}}));
  QVERIFY(a->child(2)->state().checked);
  // A disabled list offers no toggle and keeps its ticks.
  list->setEnabled(false);
  QVERIFY(a->child(1)->state().disabled);
  QVERIFY(!a->child(1)->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
  a->child(1)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  QVERIFY(a->child(1)->state().checked);
}

// A list that holds as many ticks as it may greys the rows not ticked; a reader hears them
// disabled, with no toggle, until a tick is taken away.
void TstKitLists::fullListGreysItsRowsForReaders() {
  auto root = shownRoot();
  Observable<SelectionMap> holder;
  auto* list = shown(root.get(), new MultiSelection(holder, multiData(), {.maxTicks = 2}));
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(list->view());
  QVERIFY(a);
  QVERIFY(!a->child(0)->state().disabled);
  a->child(0)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  QCOMPARE(holder.value(), (SelectionMap{{"a", true}, {"b", true}, {"c", false}}));
  QVERIFY(a->child(2)->state().disabled);
  QVERIFY(!a->child(2)->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
  QVERIFY(!a->child(0)->state().disabled);
  QVERIFY(a->child(0)->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
  a->child(1)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  QVERIFY(!a->child(2)->state().disabled);
}

void TstKitLists::selectableListMarksOneRow() {
  auto root = shownRoot();
  Observable<QString> holder;
  ChoiceData data = choices({{"k1", "cool"}, {"k2", "Second"}, {"k3", "Third"}});
  auto* list = shown(root.get(), new SelectableList(holder, QString("missing"), data));
  // Labels show unchanged, even a word key.
  QCOMPARE(list->view()->model()->index(0, 0).data().toString(), QString("cool"));
  QCOMPARE(list->markedRow(), -1);
  clickRow(list->view(), 1);
  QCOMPARE(list->markedRow(), 1);
  QCOMPARE(holder.value(), QString("k2"));
  list->view()->setCurrentIndex(list->view()->model()->index(2, 0));
  QTest::keyClick(list->view(), Qt::Key_Return);
  QCOMPARE(list->markedRow(), 2);
  QCOMPARE(holder.value(), QString("k3"));
  // The page chooses: the mark follows in place.
  QPointer<SelectableList> same(list);
  holder.set("k1");
  settle();
  QVERIFY(same);
  QCOMPARE(list->markedRow(), 0);
  // Disabled: a click changes nothing.
  list->setEnabled(false);
  clickRow(list->view(), 2);
  QCOMPARE(holder.value(), QString("k1"));
}

void TstKitLists::arrangeableMove_data() {
  QTest::addColumn<int>("from");
  QTest::addColumn<int>("to");
  QTest::addColumn<QStringList>("order");
  QTest::addColumn<int>("calls");
  QTest::newRow("A below C") << 0 << 3 << QStringList{"B", "C", "A"} << 1;
  QTest::newRow("C to the top") << 2 << 0 << QStringList{"C", "A", "B"} << 1;
  QTest::newRow("B one down") << 1 << 3 << QStringList{"A", "C", "B"} << 1;
  QTest::newRow("dropped in its own place") << 1 << 2 << QStringList{"A", "B", "C"} << 0;
  QTest::newRow("out of range") << 5 << 0 << QStringList{"A", "B", "C"} << 0;
}

void TstKitLists::arrangeableMove() {
  QFETCH(int, from);
  QFETCH(int, to);
  QFETCH(QStringList, order);
  QFETCH(int, calls);
  QList<QStringList> heard;
  ArrangeableList2 list(cards({"A", "B", "C"}), [&](const QStringList& keys) { heard << keys; });
  list.move(from, to);
  QCOMPARE(list.keys(), order);
  QCOMPARE(heard.size(), calls);
  if (calls) QCOMPARE(heard.first(), order);
  for (int i = 0; i < order.size(); ++i) QCOMPARE(list.view()->model()->index(i, 0).data().toString(), order.at(i));
}

void TstKitLists::arrangeableByMouseAndKeys_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<QStringList>("order");
  QTest::newRow("drag A's handle below C") << "drag0to3" << QStringList{"B", "C", "A"};
  QTest::newRow("drag C's handle to the top") << "drag2to0" << QStringList{"C", "A", "B"};
  QTest::newRow("drag from the card body does not move") << "body0to3" << QStringList{"A", "B", "C"};
  QTest::newRow("alt+down on A") << "altdown0" << QStringList{"B", "A", "C"};
  QTest::newRow("alt+up on C") << "altup2" << QStringList{"A", "C", "B"};
  QTest::newRow("alt+up on the first card") << "altup0" << QStringList{"A", "B", "C"};
}

void TstKitLists::arrangeableByMouseAndKeys() {
  QFETCH(QString, how);
  QFETCH(QStringList, order);
  auto root = shownRoot();
  int calls = 0;
  auto* list = shown(root.get(), new ArrangeableList2(cards({"A", "B", "C"}), [&](const QStringList&) { ++calls; }));
  KitListView* view = list->view();
  if (how.startsWith("drag") || how.startsWith("body")) {
    const int from = how.mid(4, 1).toInt(), slot = how.right(1).toInt();
    const QPoint start = how.startsWith("drag") ? list->handleRect(from).center() : view->rowRect(from).center();
    const int endY = slot * view->rowHeight() + (slot == 0 ? 2 : -2);
    drag(view->viewport(), start, QPoint(start.x(), endY), 8);
  } else {
    const int row = how.right(1).toInt();
    view->setCurrentIndex(view->model()->index(row, 0));
    QTest::keyClick(view, how.startsWith("altdown") ? Qt::Key_Down : Qt::Key_Up, Qt::AltModifier);
  }
  QCOMPARE(list->keys(), order);
  QCOMPARE(calls, order == QStringList({"A", "B", "C"}) ? 0 : 1);
  // A move by keys is said where it went, as an alert; a card that could not move says nothing.
  auto* notice = list->findChild<QLabel*>("listNotice");
  if (how.startsWith("alt") && calls) {
    QVERIFY(notice);
    QCOMPARE(QAccessible::queryAccessibleInterface(notice)->role(), QAccessible::AlertMessage);
    const int at = int(order.indexOf(how == "altdown0" ? "A" : "C"));
    QCOMPARE(notice->accessibleName(), rsys().getWord("item_moved").arg(order.at(at)).arg(at + 1).arg(3));
  } else {
    QVERIFY(!notice);
  }
  // The moved card stays the current one, so repeated keys keep moving it.
  if (how == "altdown0") {
    QTest::keyClick(view, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(list->keys(), QStringList({"B", "C", "A"}));
  }
}

void TstKitLists::arrangeableDeleteAndTap() {
  auto root = shownRoot();
  QList<std::tuple<int, QString, QStringList>> deleted;
  QList<std::pair<int, QString>> tapped;
  ChoiceData data = cards({"A", "B", "C"});
  data["B"] = boost::json::object{{"icon", "assets/icons/fan.svg"}};
  auto* list = shown(root.get(), new ArrangeableList2(data, [](const QStringList&) {},
                                                      {.deleteCallback =
                                                           [&](int p, const QString& k, const QStringList& all) {
                                                             deleted.append({p, k, all});
                                                           },
                                                       .tapCallback =
                                                           [&](int p, const QString& k) {
                                                             tapped.append({p, k});
                                                           }}));
  // The list tells its keys, Delete among them.
  QCOMPARE(list->view()->accessibleDescription(), rsys().getWord("reorder_hint") + ' ' + rsys().getWord("delete_hint"));
  clickRow(list->view(), 1, list->deleteRect(1).center());
  QCOMPARE(deleted.size(), 1);
  QCOMPARE(deleted.first(), std::make_tuple(1, QString("B"), QStringList({"A", "B", "C"})));
  // The list removes nothing itself.
  QCOMPARE(list->keys(), QStringList({"A", "B", "C"}));
  QVERIFY(tapped.isEmpty());
  clickRow(list->view(), 2);
  QCOMPARE(tapped, (QList<std::pair<int, QString>>{{2, "C"}}));
  list->view()->setCurrentIndex(list->view()->model()->index(0, 0));
  QTest::keyClick(list->view(), Qt::Key_Delete);
  QCOMPARE(std::get<1>(deleted.last()), QString("A"));

  // A screen reader presses the card (a tap) and its delete button (the delete action).
  QAccessibleInterface* b = QAccessible::queryAccessibleInterface(list->view())->child(1);
  QCOMPARE(b->text(QAccessible::Name), QString("B"));
  QVERIFY(b->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  b->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QCOMPARE(tapped.last(), std::make_pair(1, QString("B")));
  QCOMPARE(b->child(1)->text(QAccessible::Name), rsys().getWord("delete_item").arg("B"));
  b->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QCOMPARE(std::get<1>(deleted.last()), QString("B"));

  // Without the actions: no delete button, a tap does nothing; the card holds its handle only.
  auto* plain = shown(root.get(), new ArrangeableList2(cards({"A"}), {}));
  QVERIFY(plain->deleteRect(0).isNull());
  QCOMPARE(plain->view()->accessibleDescription(), rsys().getWord("reorder_hint"));
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(plain->view())->child(0);
  QCOMPARE(a->childCount(), 1);
  QCOMPARE(a->child(0)->text(QAccessible::Name), rsys().getWord("move_item").arg("A"));
  QVERIFY(a->child(0)->actionInterface()->actionNames().isEmpty());  // one card goes nowhere
  QVERIFY(!a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
}

void TstKitLists::arrangeableSurvivesThrowingActions() {
  ArrangeableList2 list(cards({"A", "B"}), [](const QStringList&) { throw std::runtime_error("page failed"); },
                        {.deleteCallback = [](int, const QString&, const QStringList&) { throw 42; }});
  list.move(0, 2);
  QCOMPARE(list.keys(), QStringList({"B", "A"}));
  list.view()->setCurrentIndex(list.view()->model()->index(0, 0));
  QTest::keyClick(list.view(), Qt::Key_Delete);
  QCOMPARE(list.keys(), QStringList({"B", "A"}));
}

void TstKitLists::rowWords() {
  ListItem keyword("cool", {.value = "heat"});
  ListItem plain("cool", {.isKeyword = false, .value = "heat"});
  auto labelOf = [](QWidget& w) { return w.findChild<SideScrollLabel*>("listItemLabel")->text(); };
  auto valueOf = [](QWidget& w) { return w.findChild<QLabel*>("listItemValue")->text(); };
  QCOMPARE(labelOf(keyword), rsys().getWord("cool"));
  QCOMPARE(labelOf(plain), QString("cool"));
  QCOMPARE(valueOf(plain), rsys().getWord("heat"));
  // A text that is not in the word table shows as itself.
  ListItem unknown("Room 101");
  QCOMPARE(labelOf(unknown), QString("Room 101"));
  bool pressed = false;
  ListButton button("check_update", [&] { pressed = true; });
  QCOMPARE(button.text(), rsys().getWord("check_update"));
  QTest::keyClick(&button, Qt::Key_Space);
  QVERIFY(pressed);
}

namespace {

// Qt's tooltip on show, if any.
QLabel* shownToolTip() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible()) return qobject_cast<QLabel*>(w);
  return nullptr;
}

// The text a label shows, laid out as the label lays it out.
QString laidOut(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  QTextDocument document;
  document.setHtml(text);
  return document.toPlainText();
}

}  // namespace

void TstKitLists::tooltipsShowTextAsItIs_data() {
  QTest::addColumn<QString>("text");
  QTest::newRow("plain") << "Tenant 1";
  QTest::newRow("image") << R"(<img src=":/assets/images/logo.png" width="600" height="450">Shop)";
  QTest::newRow("table") << "<table border=1><tr><td>A</td><td>B</td></tr></table>";
  QTest::newRow("bold and entity") << "<b>Bold</b> &amp;  two blanks";
  QTest::newRow("lines of a record") << "10:00 <i>Door</i>\nopened <br> by\nAlarm";
}

// A name from the controller or the user that looks like markup shows in its tooltip as
// the text it is, on one short line, not as an image, table or bold text.
void TstKitLists::tooltipsShowTextAsItIs() {
  QFETCH(QString, text);
  QCOMPARE(laidOut(plainToolTip(text)), text);
  if (!Qt::mightBeRichText(text)) QCOMPARE(plainToolTip(text), text);

  ListItem row(text, {.isKeyword = false});
  row.resize(300, 40);
  row.show();
  QVERIFY(QTest::qWaitForWindowExposed(&row));
  auto* label = row.findChild<SideScrollLabel*>("listItemLabel");
  QVERIFY(label);
  const QPoint at = label->rect().center();
  QHelpEvent help(QEvent::ToolTip, at, label->mapToGlobal(at));
  QApplication::sendEvent(label, &help);
  QLabel* tip = nullptr;
  QVERIFY(QTest::qWaitFor([&] { return (tip = shownToolTip()) != nullptr; }));
  QCOMPARE(laidOut(tip->text()), text);
  const int lines = int(text.count(u'\n')) + 1;
  QVERIFY2(tip->sizeHint().height() <= lines * 2 * tip->fontMetrics().height() + 16,
           qPrintable(QStringLiteral("%1 x %2").arg(tip->sizeHint().width()).arg(tip->sizeHint().height())));
  QToolTip::hideText();
}

namespace {
ChoiceData manyRows(int n) {
  ChoiceData d;
  for (int i = 0; i < n; ++i)
    d[QStringLiteral("k%1").arg(i, 2, 10, QChar('0')).toStdString()] =
        boost::json::object{{"label", QStringLiteral("row %1").arg(i).toStdString()}, {"selected", false}};
  return d;
}

// A mouse drag as the pointer makes it: fixed points on the screen, whatever the widget
// under it does meanwhile.
void screenDrag(QWidget* w, QPoint from, QPoint to, int steps = 6) {
  const QPoint g0 = w->mapToGlobal(from);
  const QPoint g1 = w->mapToGlobal(to);
  auto send = [w](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
    const QPointF local(w->mapFromGlobal(global));
    QMouseEvent e(type, local, QPointF(global), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
  };
  send(QEvent::MouseButtonPress, g0, Qt::LeftButton);
  for (int i = 1; i <= steps; ++i) send(QEvent::MouseMove, g0 + (g1 - g0) * i / steps, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, g1, Qt::NoButton);
}

// Pixels of `img` inside `r` within a small distance of `c`.
int pixelsNear(const QImage& img, const QRect& r, const QColor& c) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor p = img.pixelColor(x, y);
      if (qAbs(p.red() - c.red()) + qAbs(p.green() - c.green()) + qAbs(p.blue() - c.blue()) < 40) ++n;
    }
  return n;
}
}  // namespace

// In a scrolling page a list of 30 rows stands at its full height and the page scrolls;
// in a box of fixed height it takes the room left and scrolls itself.
void TstKitLists::listStandsAsTallAsItsRows() {
  Observable<SelectionMap> holder;
  {
    QWidget window;
    auto* outer = new QVBoxLayout(&window);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = verticalScrollArea(QStringLiteral("pageScroll"));
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    auto* list = new MultiSelection(holder, manyRows(30));
    col->addWidget(list, 0, Qt::AlignHCenter);
    col->addStretch(1);
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    window.resize(600, 1400);
    window.show();
    settle();
    QCOMPARE(list->view()->height(), 30 * list->view()->rowHeight());
    QCOMPARE(list->view()->verticalScrollBar()->maximum(), 0);
    window.resize(600, 700);
    settle();
    QCOMPARE(list->view()->height(), 30 * list->view()->rowHeight());
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
  }
  {
    // Held to a box within the page: as tall as the box allows, scrolling itself.
    QWidget window;
    auto* outer = new QVBoxLayout(&window);
    auto* scroll = verticalScrollArea(QStringLiteral("pageScroll"));
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    auto* frame = new QWidget;
    frame->setMaximumHeight(500);
    auto* list = new MultiSelection(holder, manyRows(30));
    (new QVBoxLayout(frame))->addWidget(list);
    col->addWidget(frame);
    col->addStretch(1);
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    window.resize(600, 1400);
    window.show();
    settle();
    QVERIFY2(list->height() > 440, qPrintable(QString::number(list->height())));
    QVERIFY(list->view()->verticalScrollBar()->maximum() > 0);
    QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
  }
  {
    QWidget box;
    auto* col = new QVBoxLayout(&box);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(new QLabel(QStringLiteral("head")));
    auto* list = new MultiSelection(holder, manyRows(30));
    col->addWidget(list);
    box.resize(400, 700);
    box.show();
    settle();
    QVERIFY(list->height() > 600);
    QVERIFY(list->view()->verticalScrollBar()->maximum() > 0);
  }
}

void TstKitLists::listMadeBeforeItsPage_data() {
  QTest::addColumn<QString>("kind");
  for (const char* kind : {"multi selection", "selectable list", "arrangeable", "entry list"})
    QTest::newRow(kind) << QString::fromLatin1(kind);
}

// A page makes and lays out its parts before it puts them in its scroll view: a list made so
// still stands as tall as its rows there, and a wheel notch over it scrolls the page.
void TstKitLists::listMadeBeforeItsPage() {
  QFETCH(QString, kind);
  Observable<SelectionMap> holder;
  Observable<QString> chosen;
  QWidget* list = nullptr;
  KitListView* view = nullptr;
  if (kind == "multi selection") {
    auto* l = new MultiSelection(holder, manyRows(30));
    list = l;
    view = l->view();
  } else if (kind == "selectable list") {
    auto* l = new SelectableList(chosen, std::nullopt, manyRows(30));
    list = l;
    view = l->view();
  } else if (kind == "arrangeable") {
    auto* l = new ArrangeableList2(manyRows(30), [](const QStringList&) {});
    list = l;
    view = l->findChild<KitListView*>();
  } else {
    QStringList keys;
    for (int i = 0; i < 30; ++i) keys << QString::number(i);
    auto* l = new EntryList(keys, [](const QString& k) { return EntryRow{k, {}}; });
    list = l;
    view = l->view();
  }
  QVERIFY(view);
  QWidget window;
  auto* outer = new QVBoxLayout(&window);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* inner = new QWidget;
  auto* col = new QVBoxLayout(inner);
  col->addWidget(new QLabel(QStringLiteral("head")));
  col->addWidget(list);
  inner->adjustSize();
  auto* scroll = verticalScrollArea(QStringLiteral("pageScroll"));
  scroll->setWidget(inner);
  outer->addWidget(scroll);
  window.resize(600, 500);
  window.show();
  settle();
  QVERIFY2(view->height() >= 30 * view->rowHeight(), qPrintable(QString::number(view->height())));
  QCOMPARE(view->verticalScrollBar()->maximum(), 0);
  QScrollBar* page = scroll->verticalScrollBar();
  QVERIFY(page->maximum() > 0);
  // One notch down over the list, passed up from the list as the application passes the
  // window system's.
  const QPoint at = view->viewport()->rect().center();
  const QPointF global = view->viewport()->mapToGlobal(QPointF(at));
  for (QWidget* w = view->viewport(); w; w = w->parentWidget()) {
    QWheelEvent e(w->mapFromGlobal(global), global, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    if ((QApplication::sendEvent(w, &e) && e.isAccepted()) || w->isWindow()) break;
  }
  QVERIFY(page->value() > 0);
}

void TstKitLists::rowMarksInTheKitsColours_data() {
  QTest::addColumn<bool>("heart");
  QTest::addColumn<bool>("selected");
  QTest::newRow("check box, off") << false << false;
  QTest::newRow("check box, on") << false << true;
  QTest::newRow("heart, off") << true << false;
  QTest::newRow("heart, on") << true << true;
}

// The marks of list rows look like the kit's check box (a 1-pixel `active` border, white
// or `active` inside) and heart (`green` in both states).
void TstKitLists::rowMarksInTheKitsColours() {
  QFETCH(bool, heart);
  QFETCH(bool, selected);
  ChoiceData d;
  d["a"] = boost::json::object{{"label", "cool"}, {"selected", selected}};
  Observable<SelectionMap> holder;
  auto* list = new MultiSelection(holder, d, {.heart = heart});
  Shown s(list);
  const QImage img = list->view()->viewport()->grab().toImage();
  const QRect row = list->view()->rowRect(0);
  const QRect mark(row.right() - 48, row.top(), 48, row.height());
  if (heart) {
    QVERIFY(pixelsNear(img, mark, ZelmoColors::green) > 20);
    QCOMPARE(pixelsNear(img, mark, ZelmoColors::fontGray), 0);
  } else {
    const int accent = pixelsNear(img, mark, ZelmoColors::active);
    // The border alone is about 40 pixels (the list's focus edge is in the focus colour, not
    // the accent); a ticked box is filled.
    QVERIFY2(selected ? accent > 120 : (accent >= 30 && accent < 120), qPrintable(QString::number(accent)));
    QCOMPARE(pixelsNear(img, mark, ZelmoColors::inactive), 0);
  }
}

// Dragging with the mouse scrolls a list in a box, a page around a list that stands at its
// full height, and a page of text; a drag that scrolled is no tap, and a drag on a card's
// handle still moves the card.
void TstKitLists::dragScrolls() {
  Observable<SelectionMap> holder;
  {
    auto* list = new MultiSelection(holder, manyRows(30));
    Shown s(list);
    QWidget* vp = list->view()->viewport();
    screenDrag(vp, QPoint(100, 150), QPoint(100, 30));
    QCOMPARE(list->view()->verticalScrollBar()->value(), 120);
    QVERIFY(holder.value().isEmpty());
    // A tap still toggles.
    clickRow(list->view(), list->view()->indexAt(QPoint(100, 60)).row(), QPoint(100, 60));
    QCOMPARE(holder.value().size(), 30);
  }
  {
    QWidget window;
    auto* outer = new QVBoxLayout(&window);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = verticalScrollArea(QStringLiteral("pageScroll"));
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    auto* text = new QLabel(QStringLiteral("read-only text"));
    text->setFixedHeight(300);
    col->addWidget(text);
    auto* list = new MultiSelection(holder, manyRows(30));
    col->addWidget(list);
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    window.resize(500, 600);
    window.show();
    settle();
    screenDrag(text, QPoint(50, 250), QPoint(50, 150));
    QCOMPARE(scroll->verticalScrollBar()->value(), 100);
    QWidget* vp = list->view()->viewport();
    screenDrag(vp, QPoint(100, 200), QPoint(100, 120));
    QCOMPARE(scroll->verticalScrollBar()->value(), 180);
  }
  {
    QStringList order;
    auto* list = new ArrangeableList2(cards({"A", "B", "C", "D", "E", "F", "G", "H"}),
                                      [&](const QStringList& keys) { order = keys; });
    Shown s(list);
    QWidget* vp = list->view()->viewport();
    screenDrag(vp, list->handleRect(0).center(), list->view()->rowRect(1).bottomLeft() + QPoint(20, -2));
    QCOMPARE(order, (QStringList{"B", "A", "C", "D", "E", "F", "G", "H"}));
    QCOMPARE(list->view()->verticalScrollBar()->value(), 0);
  }
}

// A scroll area at its top draws nothing but its handle, and that at the top: no track,
// arrow or other dark segment lower down reads as a handle scrolled there.
void TstKitLists::scrollBarShowsOnlyItsHandle() {
  QWidget window;
  auto* outer = new QVBoxLayout(&window);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = scrollArea(QStringLiteral("pageScroll"));
  auto* tall = new QWidget;
  tall->setMinimumHeight(3000);
  scroll->setWidget(tall);
  outer->addWidget(scroll);
  window.resize(300, 400);
  window.show();
  settle();
  QScrollBar* bar = scroll->verticalScrollBar();
  QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible() && bar->maximum() > 0, ZELMO_TEST_WAIT_MS);
  QCOMPARE(bar->value(), 0);
  const QImage img = window.grab().toImage();
  const QRect barRect(bar->mapTo(&window, QPoint(0, 0)), bar->size());
  // Rows of the bar that hold anything darker than the window's own background.
  const QColor ground = img.pixelColor(barRect.left() - 20, barRect.center().y());
  int lowestInk = -1;
  for (int y = barRect.top(); y <= barRect.bottom(); ++y)
    for (int x = barRect.left(); x <= barRect.right(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (qAbs(c.lightness() - ground.lightness()) > 24) lowestInk = y;
    }
  QVERIFY(lowestInk >= 0);
  QVERIFY2(lowestInk - barRect.top() < barRect.height() / 2,
           qPrintable(QStringLiteral("ink down to row %1 of %2").arg(lowestInk - barRect.top()).arg(barRect.height())));
}

void TstKitLists::heldKeyWaitsForThePaint_data() {
  QTest::addColumn<bool>("tiles");
  QTest::addColumn<int>("key");
  for (const bool tiles : {false, true})
    for (const auto& [name, key] : {std::pair{"down arrow", Qt::Key_Down}, std::pair{"Page Down", Qt::Key_PageDown}})
      QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(tiles ? "tile list" : "kit list", name)))
          << tiles << int(key);
}

// A held arrow or page key: a repeat that comes before the list painted what the key before it
// did is dropped, so no queue of presses outlives the key; a press of its own always counts,
// and once the list has painted the next repeat moves again.
void TstKitLists::heldKeyWaitsForThePaint() {
  QFETCH(bool, tiles);
  QFETCH(int, key);
  auto root = shownRoot({400, 300});
  QAbstractItemView* view = nullptr;
  if (tiles) {
    view = new TileListView(new BlankTiles(300));
  } else {
    auto* list = new KitListView(30);
    QStringList rows;
    for (int i = 0; i < 300; ++i) rows << QString::number(i);
    list->setModel(new QStringListModel(rows, list));
    view = list;
  }
  shown(root.get(), view);
  view->setFocus(Qt::OtherFocusReason);
  view->setCurrentIndex(view->model()->index(0, 0));
  view->viewport()->repaint();
  // Keys alone, no paint between them (the window's paints are not sent).
  const auto press = [&](int n, bool repeat) {
    for (int i = 0; i < n; ++i)
      QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat));
    QCoreApplication::sendPostedEvents(view, QEvent::KeyPress);
  };
  press(1, false);
  const int first = view->currentIndex().row();
  QVERIFY(first > 0);
  press(5, true);
  QCOMPARE(view->currentIndex().row(), first);
  view->viewport()->repaint();
  press(5, true);
  const int second = view->currentIndex().row();
  QVERIFY(second > first);
  press(1, false);
  QVERIFY(view->currentIndex().row() > second);
}

ZELMO_TEST_MAIN(TstKitLists)

}  // namespace tst_kit_lists

#include "tst_kit_lists.moc"
