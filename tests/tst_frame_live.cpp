// Pages under live pushes: typing, clicks, keyed lists and tiles while the holders they
// show change at every step; status holders replaced after a reconnection; page coroutines
// and typed route results.
#include "support/test_main.h"
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <stdexcept>

#include <qcoro/qcorotimer.h>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/timing.h"
#include "fixtures/controller_lists.h"
#include "fixtures/fake_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoWidget/kit/expand_switch_tile.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_page_with_side_menu.h"
#include "frame_support.h"
#include "support/test_key.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace tst_frame_live {

using namespace zelmo;
using zelmo::test::settle;

namespace {

using namespace std::chrono_literals;

// Loopback addresses 127.B.6.N: our discovery socket at 1 (nobody answers at 2), the fake
// controller at 3.
QHostAddress loopback(int n) { return zelmo::test::loopbackAddress(6, n); }

// A text field that writes its holder and follows it, guarded against its own value.
QLineEdit* boundEdit(Observable<QString>& holder, QObject* context) {
  auto* edit = new QLineEdit;
  edit->setObjectName("field");
  // textEdited fires for edits by the user but not for setText(), so a value written back from the
  // holder does not return here as a new edit. The lambda holds the holder by reference, so the
  // holder has to stay alive as long as this connection.
  QObject::connect(edit, &QLineEdit::textEdited, context, [&holder](const QString& t) { holder.set(t); });
  bind(holder, edit, [edit](const QString& v) {
    // While the user types, the holder echoes the text the field already has. Calling setText()
    // with it anyway would move the cursor to the end and empty the undo history, and
    // typingUnderLivePushes() checks both.
    if (edit->text() != v) edit->setText(v);
  });
  return edit;
}

// The content of a tile: its subtitle is the text being typed.
class TextControl : public ZelmoWidget {
 public:
  // Keeps a reference, not a copy: the tile's field writes straight into the page's tileText,
  // which must therefore outlive this control.
  explicit TextControl(Observable<QString>& text) : m_text(text) {}
  QString getSubtitleOutput(StateRef& ref) override { return ref.watch(m_text); }

 protected:
  QWidget* build() override {
    // The base build() is run for its side effects and its widget is ignored; the bound field is
    // what this control shows.
    ZelmoWidget::build();
    return boundEdit(m_text, this);
  }

 private:
  Observable<QString>& m_text;
};

// A page with a live value (a pushed status), a text field and an expandable tile holding
// another field.
class LivePage : public ZelmoPage {
 public:
  Observable<int> live{0};
  Observable<QString> name;
  Observable<QString> tileText;
  Observable<bool> include{true};
  // QPointer members turn null when their widget is destroyed, so a test that reads them never
  // follows a dangling pointer.
  QPointer<ExpandSwitchTile> tile;
  QPointer<QLabel> liveLabel;
  QList<QWidget*> items;

 protected:
  QWidget* build() override {
    ZelmoPage::build();
    QuickBuild(
        [this] {
          liveLabel = new QLabel;
          bind(live, [l = liveLabel.data()](const int& v) { l->setText(QString::number(v)); });
          // A region that watches the live value too: its key survives every change.
          auto* section = region([this](KeyedRegion& r) {
            // The tests start from 0 and set values such as 1 to 20, so the condition holds and
            // the key stays "field"; a negative value would switch it to "none". The region is
            // evaluated again on a change, yet the field must survive because its key is the same.
            r.child(watch(live) >= 0 ? "field" : "none", [this] { return boundEdit(name, this); });
          });
          tile = new ExpandSwitchTile("mode", new TextControl(tileText), include);
          // The field inside the tile has to be visible before a test can give it the focus and
          // type into it.
          tile->setExpanded(true);
          items = {liveLabel, section, tile};
        },
        items);
    return body;
  }
};

// The same content as LivePage under a type of its own, for the case where the page is pushed
// beside a Hub.
class PanePage : public LivePage {};

class Hub : public ZelmoPageWithSideMenu {
 protected:
  QList<QWidget*> contentPages() override { return {new QLabel("entry")}; }
};

// Counts what happens to it: constructions and paints.
class CountingTile : public QWidget {
 public:
  // Shared by all tiles and never reset, so a test compares it with a value read earlier instead
  // of expecting a fixed number.
  static inline int constructed = 0;
  int paints = 0;
  QString text;
  explicit CountingTile(StatusNotifier& status) {
    ++constructed;
    // The size is smaller than the 45 by 25 grid step used in tilesRepaintOnlyWhatChanged(), so
    // tiles never overlap and painting one gives no cause to paint its neighbour.
    setFixedSize(40, 20);
    bind(status, this, [this](const StateMap& s) {
      // A state without "n" gives -1. Numbers published by the test are C++ ints, which the JSON
      // value stores as int64, the kind that as_int64() demands.
      text = QString::number(s->contains("n") ? s->at("n").as_int64() : -1);
      // update() merely schedules a paint and several calls before the next one merge, so paints
      // can be far lower than the number of published values.
      update();
    });
  }

 protected:
  void paintEvent(QPaintEvent*) override { ++paints; }
};

}  // namespace

// Qt Test calls initTestCase() once, then each test slot, with cleanup() after each one. A slot
// with a matching _data slot runs once per row of that table.
class TstFrameLive : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanup();

  void typingUnderLivePushes_data();
  void typingUnderLivePushes();
  void clickStraddlingAChange_data();
  void clickStraddlingAChange();
  void compositionDefersRemoval();
  void keyedListKeepsRows();
  void tilesRepaintOnlyWhatChanged();
  void tileFollowsNewHolderAfterReconnection();
  void coroutineStopsWhenThePageGoes();
  void waitingScreenClosesOnEveryPath();
  void layersOfAPageOffScreen();
  void typedResults();

 private:
  // A QTemporaryDir removes its directory when destroyed, so it is held here until the whole test
  // object goes.
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstFrameLive::initTestCase() {
  m_env = test::isolateEnvironment("frame-live");
  QVERIFY(test::await(rsys().load()));
  rsys().localSettings.privateKey = test::testPrivateKeyPem();
  auto& config = LinkConfig::current();
  // Both the discovery address and the broadcast target are set to loopback addresses, so
  // discovery traffic stays on this machine.
  config.discoveryAddress = loopback(1);
  config.broadcastTarget = loopback(2).toString();
  auto& t = Timing::current();
  // Short waits let a dropped link come back well inside the five seconds that QTRY_COMPARE allows
  // by default. The Timing object is reached by reference and not restored, so the values hold for
  // all tests in this class.
  t.addressRefresh = 20ms;
  t.reconnectShort = 20ms;
  t.reconnectMedium = 20ms;
  t.reconnectLong = 20ms;
}

void TstFrameLive::cleanup() {
  // rsys() is shared by the tests, so a page pushed through it in one test must be cleared before
  // the next. settle() then lets pending work finish.
  rsys().clearPages();
  settle();
}

void TstFrameLive::typingUnderLivePushes_data() {
  QTest::addColumn<QString>("where");
  QTest::newRow("page field") << "page";
  QTest::newRow("field in an expanded, included tile") << "tile";
  QTest::newRow("right pane while the window is resized") << "pane";
}

void TstFrameLive::typingUnderLivePushes() {
  QFETCH(QString, where);
  auto root = test::shownRoot({1000, 700});
  // Qt gives keyboard focus to a widget in the active window, and the keys below go to whatever
  // QApplication::focusWidget() returns.
  root->activateWindow();
  LivePage* page = nullptr;
  // The pane case needs the Hub as the screen first; the page then arrives through
  // rsys().pushPage() instead of replacing the screen.
  if (where == "pane") {
    root->setScreen(new Hub);
    page = new PanePage;
    rsys().pushPage(page);
  } else {
    page = new LivePage;
    root->setScreen(page);
  }
  settle();
  // The page has two fields named "field", one in the region and one in the tile, so the search
  // starts from the container that tells them apart.
  QLineEdit* edit = where == "tile" ? page->tile->findChild<QLineEdit*>("field")
                                    : page->findChild<KeyedRegion*>()->findChild<QLineEdit*>("field");
  QVERIFY(edit && edit->isVisible());
  // Becomes null if the field is deleted, so the checks below notice a field that was rebuilt even
  // when the new one looks the same.
  QPointer<QLineEdit> same = edit;
  edit->setFocus();
  const QString typed = "abcdefghijklmnopqrst";
  // The widths jump up and down between steps. With six of them and 20 letters, the list runs
  // three times and starts a fourth: step 0 and step 6 both give 1001.
  const QList<int> widths = {1001, 1000, 760, 1200, 800, 799};
  for (int i = 0; i < typed.size(); ++i) {
    // The letter goes to the focused widget, not to the known field, so a change that moved the
    // focus would make the letter land elsewhere.
    QTest::keyClick(QApplication::focusWidget(), typed.at(i).toLatin1());
    page->live.set(i + 1);  // a push at every step
    if (where == "pane") root->resize(widths[i % widths.size()], 700);
    settle();
    // The step number is printed on failure, which tells after which letter the focus was lost.
    QVERIFY2(QApplication::focusWidget() == same.data(), qPrintable(QString::number(i)));
  }
  QVERIFY(same);
  QCOMPARE(same->text(), typed);
  // The cursor must stand behind the last letter, at 20. A field refilled during typing could show
  // the right text with the cursor in the wrong place.
  QCOMPARE(same->cursorPosition(), typed.size());
  QCOMPARE(page->liveLabel->text(), QString("20"));
  if (where == "tile") QCOMPARE(page->tile->subtitle(), typed);
  // The typing is undone by Ctrl+Z: the field is the one that saw every key.
  for (int i = 0; i < typed.size() && !same->text().isEmpty(); ++i) {
    // One undo may take back several letters at once, so the loop stops when the field is empty
    // and needs at most one round per letter.
    QTest::keyClick(same, Qt::Key_Z, Qt::ControlModifier);
    settle();
  }
  QCOMPARE(same->text(), QString());
  // Undo must reach the holder too, otherwise the page would keep the typed text behind an empty
  // field.
  QCOMPARE(where == "tile" ? page->tileText.value() : page->name.value(), QString());
}

void TstFrameLive::clickStraddlingAChange_data() {
  QTest::addColumn<bool>("removeRow");
  QTest::newRow("value changes") << false;
  QTest::newRow("row removed meanwhile") << true;
}

void TstFrameLive::clickStraddlingAChange() {
  QFETCH(bool, removeRow);
  auto root = test::shownRoot();
  Observable<QStringList> rows{QStringList{"a", "b"}};
  Observable<int> live{0};
  int clicks = 0;
  auto* page = new LivePage;
  root->setScreen(page);
  settle();
  // Watching rows makes the region run this function again when the list changes. Keys that are
  // still listed keep their widget, and the inner builder runs for new keys.
  auto* region = new KeyedRegion([&](KeyedRegion& r) {
    for (const QString& key : r.watch(rows))
      r.child(key, [&, key] {
        auto* b = new QPushButton(key);
        b->setObjectName(key);
        // The binding keeps its own copy of key, because it runs again on later changes, when the
        // loop variable is gone.
        bind(live, b, [b, key](const int& v) { b->setText(key + QString::number(v)); });
        QObject::connect(b, &QPushButton::clicked, [&] { ++clicks; });
        return b;
      });
  });
  region->setParent(page);
  region->setGeometry(0, 0, 200, 100);
  // setParent() hides a widget, so the region must be shown explicitly after it joins a page that
  // is already visible.
  region->show();
  settle();
  QPointer<QPushButton> b = region->findChild<QPushButton*>("b");
  // Press and release are sent separately so that the change falls between them; mouseClick()
  // would leave no gap.
  QTest::mousePress(b, Qt::LeftButton, {}, b->rect().center());
  live.set(1);
  if (removeRow) rows.set({"a"});
  settle();
  QVERIFY(b);  // not removed while it is pressed
  QTest::mouseRelease(b, Qt::LeftButton, {}, b->rect().center());
  QCOMPARE(clicks, 1);
  settle();
  // Checked again after the deferred work has run: applying the held-back change must not produce
  // a second click.
  QCOMPARE(clicks, 1);
  QCOMPARE(!b, removeRow);  // the deferred change has run
  QCOMPARE(region->keys(), removeRow ? QStringList{"a"} : QStringList({"a", "b"}));
}

void TstFrameLive::compositionDefersRemoval() {
  auto root = test::shownRoot();
  root->activateWindow();
  auto* page = new LivePage;
  root->setScreen(page);
  settle();
  Observable<bool> shown{true};
  // A region with one optional row. When shown turns false the function names no child, which asks
  // for the field to be removed.
  auto* region = new KeyedRegion([&](KeyedRegion& r) {
    if (r.watch(shown)) r.child("name", [] { return new QLineEdit; });
  });
  region->setParent(page);
  region->setGeometry(0, 0, 200, 40);
  region->show();
  settle();
  QPointer<QLineEdit> edit = qobject_cast<QLineEdit*>(region->childFor("name"));
  edit->setFocus();
  // The event carries preedit text and no commit string: "ka" is being composed in the field and
  // is not yet part of text().
  QInputMethodEvent preedit(QStringLiteral("ka"), {});
  QApplication::sendEvent(edit, &preedit);
  shown.set(false);  // e.g. the account lost the right to see this section
  settle();
  QVERIFY(edit);  // not taken away while a word is being composed in it
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("か"));
  // The commit ends the composition. The text is compared before settle(), because the removal
  // that was held back deletes the field once events run again.
  QApplication::sendEvent(edit, &commit);
  QCOMPARE(edit->text(), QString::fromUtf8("か"));
  settle();
  QVERIFY(!edit);
  QVERIFY(region->keys().isEmpty());
}

void TstFrameLive::keyedListKeepsRows() {
  auto root = test::shownRoot();
  root->activateWindow();
  auto* page = new LivePage;
  root->setScreen(page);
  settle();
  Observable<QStringList> ids{QStringList{"a", "b", "c", "d"}};
  int made = 0;
  auto* region = new KeyedRegion([&](KeyedRegion& r) {
    for (const QString& id : r.watch(ids))
      r.child(id, [&, id] {
        // Counts builder runs. Four rows give 4, and the two later changes add "new1" and "new2",
        // so 6 in the end; a higher number would mean that an existing row was rebuilt.
        ++made;
        auto* e = new QLineEdit;
        e->setObjectName(id);
        return e;
      });
  });
  region->setParent(page);
  region->setGeometry(0, 0, 200, 300);
  region->show();
  settle();
  // Remembers the widget behind each key for comparing addresses only. The entry for "b" dangles
  // once that row is removed and must not be followed.
  QHash<QString, QWidget*> before;
  for (const QString& k : region->keys()) before.insert(k, region->childFor(k));
  auto* c = qobject_cast<QLineEdit*>(region->childFor("c"));
  c->setFocus();
  QTest::keyClicks(c, "xyz");
  QCOMPARE(made, 4);

  ids.set({"new1", "a", "c", "d"});  // a row inserted above, one removed above
  settle();
  // Sent to the focused widget. It ends up in "c" only if that row kept the focus through the
  // change above it, which the text "xyz1" confirms later.
  QTest::keyClicks(QApplication::focusWidget(), "1");
  ids.set({"new1", "new2", "c", "a", "d"});  // and moved
  settle();
  QCOMPARE(made, 6);
  QCOMPARE(region->childFor("c"), before.value("c"));
  QCOMPARE(region->childFor("a"), before.value("a"));
  QCOMPARE(region->childFor("d"), before.value("d"));
  QCOMPARE(QApplication::focusWidget(), before.value("c"));
  QCOMPARE(c->text(), QString("xyz1"));
  QCOMPARE(c->cursorPosition(), 4);
  // The rows stand in the new order.
  auto* layout = region->boxLayout();
  QStringList order;
  // A layout may also hold items without a widget, such as spacers, for which widget() is null;
  // they are skipped.
  for (int i = 0; i < layout->count(); ++i)
    if (QWidget* w = layout->itemAt(i)->widget()) order << w->objectName();
  QCOMPARE(order, (QStringList{"new1", "new2", "c", "a", "d"}));
  QVERIFY(!region->childFor("b"));
}

void TstFrameLive::tilesRepaintOnlyWhatChanged() {
  auto root = test::shownRoot({1000, 700});
  auto* page = new LivePage;
  root->setScreen(page);
  settle();
  // Each tile binds to its notifier by reference. The unique_ptr keeps the notifier at one address
  // while the vector grows and moves its elements.
  std::vector<std::unique_ptr<StatusNotifier>> statuses;
  auto* grid = new QWidget(page);
  QList<CountingTile*> tiles;
  for (int i = 0; i < 200; ++i) {
    statuses.push_back(std::make_unique<StatusNotifier>(QString::number(i)));
    auto* t = new CountingTile(*statuses.back());
    t->setParent(grid);
    // Twenty tiles a row, ten rows. The last one, 199, stands at (855, 225) and ends inside the
    // 900 by 260 grid, so no tile is clipped away.
    t->move((i % 20) * 45, (i / 20) * 25);
    tiles << t;
  }
  grid->setGeometry(0, 0, 900, 260);
  grid->show();
  grid->raise();
  settle();
  // Gives paints still outstanding from showing the grid time to happen, so that they are not
  // counted after the reset below.
  QTest::qWait(20);
  for (auto* t : tiles) t->paints = 0;
  const int widgetsBefore = QApplication::allWidgets().size();
  const int constructedBefore = CountingTile::constructed;

  // 1,000 changes on the holders of tiles 0, 10, 20, ... 90.
  for (int n = 0; n < 1000; ++n) {
    // Publishing goes round ten holders: n = 993 reaches tile 30. The last value for tile i is
    // therefore 990 + i / 10, as compared below.
    statuses[(n % 10) * 10]->publish({{"n", n}});
    if (n % 100 == 99) settle();
  }
  settle();
  QTest::qWait(20);
  QCOMPARE(CountingTile::constructed, constructedBefore);
  QCOMPARE(QApplication::allWidgets().size(), widgetsBefore);
  for (int i = 0; i < 200; ++i) {
    if (i % 10 == 0 && i < 100) {
      // Changes between two calls of settle() may share one paint, so the exact number is not
      // fixed; at least one is required.
      QVERIFY2(tiles[i]->paints >= 1, qPrintable(QString::number(i)));
      QCOMPARE(tiles[i]->text, QString::number(990 + i / 10));
    } else {
      QVERIFY2(tiles[i]->paints == 0, qPrintable(QString::number(i)));
    }
  }
}

void TstFrameLive::tileFollowsNewHolderAfterReconnection() {
  fixtures::FakeController ctrl(loopback(3));
  ctrl.identity().mac = QStringLiteral("02:00:00:06:00:03");
  fixtures::ControllerLists lists = fixtures::ControllerLists::sample();
  fixtures::serveLists(ctrl, lists);
  ctrl.script().on("login", fixtures::Steps{fixtures::Step::reply(
                                boost::json::array{"login", fixtures::loginReply(ctrl, QStringLiteral("Admin"))})});
  QVERIFY(ctrl.listen());
  ZelmoController::Identity id;
  id.macaddr = ctrl.identity().mac;
  id.ipaddr = ctrl.ip();
  id.model = ctrl.identity().model;
  ZelmoController conn(id, rsys().logoutReason, rsys().dateTimeInfo, rsys().localSettings);
  QVERIFY(test::await(conn.login(QStringLiteral("owner"), QStringLiteral("Frame-Passw0rd!"))));

  auto root = test::shownRoot();
  auto* page = new LivePage;
  root->setScreen(page);
  settle();
  auto* tile = new QLabel(page);
  tile->show();
  int applied = 0;
  // The binding asks for the holder again on listsReloaded, because a new login makes new holders.
  // A plain bind() would stay with the one it was given first.
  bindReloaded(
      &conn, &ZelmoController::listsReloaded, [&] { return conn.model().getPointStatusProvider("p1"); }, tile,
      [tile, &applied](const StateMap& s) {
        ++applied;
        // json::write() returns JSON text, so a string keeps its quotation marks; hence the raw
        // strings in the comparisons.
        tile->setText(QString::fromStdString(json::write(s->at("stat"))));
      });
  QCOMPARE(tile->text(), QString(R"("off")"));
  // Holding the old status alive keeps its address from being reused, so the later comparison with
  // the new holder means something, and lets the test publish on it at the end.
  const std::shared_ptr<PointStatus> old = conn.model().getPointStatusProvider("p1");

  // The link drops; the connection logs in again and makes new holders from the new lists.
  lists.points["p1"].as_object()["stat"] = "on";
  fixtures::serveLists(ctrl, lists);
  QStringList statuses;
  // Connected after the first login, so the list records the reconnection alone: "waiting", then
  // "login".
  QObject::connect(&conn.loginStatus(), &ObservableBase::changed, &conn,
                   [&] { statuses << conn.loginStatus().value(); });
  // The changed lists are already being served at this point, so the login that follows reads "on"
  // for p1.
  ctrl.abortAll();
  QTRY_COMPARE(statuses, QStringList({"waiting", "login"}));
  QVERIFY(conn.model().getPointStatusProvider("p1") != old);
  QCOMPARE(tile->text(), QString(R"("on")"));

  // Pushes reach the tile through the new holder; the old one drives nothing.
  const QPointer<QLabel> same = tile;
  ctrl.push(boost::json::array{"cos", boost::json::object{{"p1", boost::json::object{{"stat", "off"}}}}});
  QTRY_COMPARE(tile->text(), QString(R"("off")"));
  // Taken after the push has arrived. Any further call of the lambda could then come only from the
  // old holder's publish().
  const int before = applied;
  old->publish({{"stat", "old"}});
  settle();
  QCOMPARE(applied, before);
  QCOMPARE(same.data(), tile);
}

void TstFrameLive::coroutineStopsWhenThePageGoes() {
  auto root = test::shownRoot();
  auto* base = new LivePage;
  root->setScreen(base);
  settle();
  QPointer<LivePage> page = new LivePage;
  root->navigator()->pushRoute(page);
  settle();
  bool after = false;
  // The lambda captures nothing and takes its data as parameters, since parameters are kept in the
  // coroutine's own frame while captures live in the lambda object.
  auto save = [](LivePage* p, bool* after) -> QCoro::Task<void> {
    auto waiting = p->waitingScreen();
    // alive() ties the wait to the page: once the page is gone, the coroutine is not resumed, so
    // the lines below cannot touch a deleted page.
    co_await p->alive(ZelmoDialog::confirm(p, "conf_save"));
    *after = true;  // never reached once the page is gone
    p->live.set(99);
  };
  launch(save(page, &after));
  settle();
  QVERIFY(page->isWaiting);
  // The dialog was opened after the waiting screen and lies above it, so it is the top route.
  Route* dialog = root->navigator()->top();
  Route::of(page)->close();  // the page goes while its coroutine waits
  settle();
  QVERIFY(!page);
  // The dialog is still there after the page has gone. Answering it with yes is what would wake
  // the coroutine if alive() let it continue.
  dialog->close(true);
  settle();
  QVERIFY(!after);
  QCOMPARE(root->navigator()->routes().size(), size_t(1));  // the waiting screen went with the page
}

void TstFrameLive::waitingScreenClosesOnEveryPath() {
  auto root = test::shownRoot();
  auto* page = new LivePage;
  root->setScreen(page);
  settle();
  bool failed = false;
  // Long enough that the waiting screen is still up when the test looks, also under load.
  auto fails = []() -> QCoro::Task<bool> {
    co_await QCoro::sleepFor(std::chrono::milliseconds(300));
    throw std::runtime_error("time-out");
  };
  // This lambda captures by reference, so it and failed must outlive the coroutine; the
  // QTRY_VERIFY below waits for its end.
  auto save = [&](LivePage* p) -> QCoro::Task<void> {
    try {
      // Leaving the try block destroys waiting before the handler runs. By the time failed is true
      // the screen has been closed, which is why isWaiting can be checked without another
      // settle().
      auto waiting = p->waitingScreen();
      co_await p->alive(fails());
    } catch (const std::runtime_error&) {
      failed = true;
    }
  };
  launch(save(page));
  settle();
  QVERIFY(page->isWaiting);
  QTRY_VERIFY(failed);
  QVERIFY(!page->isWaiting);
  settle();
  QCOMPARE(root->navigator()->routes().size(), size_t(1));
}

void TstFrameLive::layersOfAPageOffScreen() {
  LivePage loose;  // on no navigator
  loose.ensureBuilt();
  // The expected warning has to be announced before the call. Qt Test also fails the test if the
  // message never comes.
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression("waiting screen not shown"));
  loose.showWaitingScreen();
  QVERIFY(!loose.isWaiting);
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression("dialog .* not shown"));
  // An empty optional means that nobody answered, which is different from false, the answer no.
  QCOMPARE(QCoro::waitFor(ZelmoDialog::confirm(&loose, "conf_save")), std::optional<bool>());
}

void TstFrameLive::typedResults() {
  auto root = test::shownRoot();
  auto* page = new LivePage;
  root->setScreen(page);
  settle();
  for (const bool asString : {true, false}) {
    auto* content = new QWidget;
    // The outer optional tells whether the coroutine has finished, the inner one whether the sheet
    // gave a result of the asked type.
    std::optional<std::optional<QString>> text;
    std::optional<std::optional<int>> number;
    auto run = [&]() -> QCoro::Task<void> {
      if (asString)
        text = co_await ZelmoBottomSheet::show<QString>(page, {.content = content});
      else
        number = co_await ZelmoBottomSheet::show<int>(page, {.content = content});
    };
    auto task = run();
    settle();
    // The same string is returned in both rounds. Converting "B" with QVariant::toInt() would give
    // 0; the int round instead expects an empty inner optional, so a wrong type is not passed off
    // as a number.
    Navigator::pop(content, QStringLiteral("B"));
    settle();
    if (asString)
      QCOMPARE(text, std::optional<std::optional<QString>>(QString("B")));
    else
      QCOMPARE(number, std::optional<std::optional<int>>(std::optional<int>()));  // not an int: none
  }
  auto* pushed = new LivePage;
  std::optional<std::optional<int>> result;
  auto run = [&]() -> QCoro::Task<void> { result = co_await page->navigatorPush<int>(pushed); };
  auto task = run();
  settle();
  // Closing the route with 7 completes navigatorPush<int>(), and since the value is an int it
  // arrives as 7 inside both optionals.
  Route::of(pushed)->close(7);
  settle();
  QCOMPARE(result, std::optional<std::optional<int>>(7));
}

ZELMO_TEST_MAIN(TstFrameLive)

}  // namespace tst_frame_live

#include "tst_frame_live.moc"
