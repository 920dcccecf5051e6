// The guest-room pages end to end against the simulator: checking guests in and out,
// the room list (icons, order, removal), the locations and the control parameters. After
// each save the simulator's document or record is compared with the expected JSON, member
// order included; a refusal leaves the site as it was and shows "set_fail"; a document that
// cannot be read is never written (addresses 127.B.34.N).
#include "support/test_main.h"
#include <QLineEdit>
#include <QTemporaryDir>
#include <optional>

#include "ZelmoLib/guest/guest_room_document.h"
#include "ZelmoPage/guest/guest_room_control_settings_page.h"
#include "ZelmoPage/guest/guest_room_location_pages.h"
#include "ZelmoPage/guest/guest_room_page.h"
#include "ZelmoPage/guest/guest_room_settings_page.h"
#include "ZelmoWidget/guest/guest_room_tiles.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "ZelmoWidget/kit/text_input.h"
#include "a11y_audit.h"
#include "settings_support.h"
#include "text_fit_audit.h"
#include "support/loopback.h"
#include "support/timing_scope.h"
#include "tst_guest_rig.h"

namespace tst_guest_pages {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::SimulatedSite;
namespace bj = boost::json;

namespace {

QHostAddress guestAddress(int n) { return zelmo::test::loopbackAddress(34, n); }

struct GuestRig : SiteRig {
  static inline int next = 2;
  GuestRig() : SiteRig(guestAddress(next++)) {}
  bj::object& units() { return model().section("unit_manage")["units"].as_object(); }
  bj::object& unit(const char* id) { return units()[id].as_object(); }
  QString document() { return SiteRig::document(guest::kDocumentName); }
};

template <class P>
bool loaded(P* page) {
  return loadEnded(page->load) && page->load.value() == settings::LoadState::Done;
}

// Makes the next document read fail: refused, and the offer of a new document declined;
// or without answer, which offers nothing.
void failTheRead(GuestRig& rig, bool refused, std::optional<test::TimingScope>& shorter) {
  using namespace std::chrono_literals;
  if (!refused) {
    shorter.emplace();
    (*shorter)->replyTimeout = 1500ms;
  }
  rig.model().failOnce("read_json", refused ? sim::SiteModel::Failure::Refuse : sim::SiteModel::Failure::Silent);
}

void declineNewDocument(GuestRig& rig, bool refused) {
  if (refused) {
    QTRY_VERIFY(dialogShows(rig.root.get(), "doc_start_new"));
    QVERIFY(answerDialog(rig.root.get(), "cancel"));
  }
}

bool failedShown(QWidget* page) {
  return waitUntil([page] {
    auto* l = visibleChild<QLabel>(page, "loadFailed");
    return l && l->text() == rsys().getWord("read_failed");
  });
}

// Clicks the delete button of a room's row.
void deleteRow(ArrangeableList2* list, const QString& key) {
  const int row = int(list->keys().indexOf(key));
  QVERIFY(row >= 0);
  list->view()->scrollTo(list->view()->model()->index(row, 0));
  QCoreApplication::processEvents();
  QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, list->deleteRect(row).center());
}

// The texts of a list's cards, in order.
QStringList cardTexts(ArrangeableList2* list) {
  QStringList out;
  if (!list) return out;
  const QAbstractItemModel* model = list->view()->model();
  for (int row = 0; row < model->rowCount(); ++row) out << model->index(row, 0).data().toString();
  return out;
}

void tapButtonOf(guest::GuestRoomTileView* view, const QString& unit) {
  view->scrollTo(view->model()->index(view->tileModel()->rowOf(unit), 0));
  QCoreApplication::processEvents();
  const QRect r = view->buttonRect(unit);
  QVERIFY2(!r.isEmpty(), qPrintable(unit));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
}

const char* kStoredDocument =
    R"({"locations":[{"name":"1F","room_order":["101","102","103","104"]},{"name":"2F","room_order":["201","202","203","204"]},{"name":"3F East","room_order":["301","302","303"]}],"rooms":{"101":{"icon":"Suite.png"},"102":{"icon":"Twin.png"},"103":{"icon":"Double.png"},"201":{"icon":"Resort.png"},"202":{"icon":"Twin.png"}},"roomOrder":["104","103","102","101"]})";

}  // namespace

class TstGuestPages : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanup() { settle(); }

  void overviewByLocations();
  void checkInAndOut();
  void refusedCheckInShowsFailure();
  void unreadDocumentShowsTimeout();

  void roomsSavedWithIconOrderAndRemoval();
  void refusedDeletion_data();
  void refusedDeletion();
  void roomSaveRefusedKeepsPageAndEdits();
  void unreadDocumentNeverWritten_data();
  void unreadDocumentNeverWritten();

  void locationAddedRenamedReorderedDeleted();
  void locationSaveRefusedKeepsEditorAndList();
  void locationsByKeyboardAndScreenReader();
  void locationsKnownByEntry();

  void controlParametersSaved_data();
  void controlParametersSaved();
  void controlParametersRefused();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstGuestPages::initTestCase() {
  m_env = SimulatedSite::prepareProcess("guest-pages", guestAddress(1));
  QVERIFY(test::await(rsys().load()));
}

// ---- overview ------------------------------------------------------------------------

void TstGuestPages::overviewByLocations() {
  GuestRig rig;
  QVERIFY(rig.start());
  auto* page = new GuestRoomPage;
  rig.root->setScreen(page);
  QVERIFY(loaded(page));
  auto* model = page->tiles()->tileModel();
  QStringList shown;
  for (int r = 0; r < model->rowCount(); ++r) {
    const QModelIndex i = model->index(r);
    const auto kind = static_cast<guest::GuestRoomTileModel::Kind>(i.data(guest::GuestRoomTileModel::KindRole).toInt());
    if (kind == guest::GuestRoomTileModel::Kind::Heading) shown << "#" + i.data().toString();
    if (kind == guest::GuestRoomTileModel::Kind::Tile) shown << i.data().toString();
  }
  // 304 is in no location.
  QCOMPARE(shown, QStringList({"#1F", "101", "102", "103", "104", "#2F", "201", "202", "203", "204", "#3F East", "301",
                               "302", "303"}));
  const auto iconOf = [&](const QString& u) {
    return model->index(model->rowOf(u)).data(guest::GuestRoomTileModel::IconRole).toString();
  };
  QCOMPARE(iconOf("101"), QString("assets/icons/suite_room.svg"));
  QCOMPARE(iconOf("104"), QString("assets/icons/single_bed.svg"));
  // No button where check-in is not allowed from here (204, 301) ; 203 shows the no-connection mark.
  QVERIFY(page->tiles()->buttonRect("204").isEmpty());
  QVERIFY(page->tiles()->buttonRect("301").isEmpty());
  QVERIFY(page->tiles()->buttonRect("203").isEmpty());
  QVERIFY(!page->tiles()->buttonRect("103").isEmpty());
  QVERIFY(!model->stateAt(model->rowOf("203")).connected);
}

void TstGuestPages::checkInAndOut() {
  GuestRig rig;
  QVERIFY(rig.start());
  auto* page = new GuestRoomPage;
  rig.root->setScreen(page);
  QVERIFY(loaded(page));
  auto* view = page->tiles();
  tapButtonOf(view, "103");
  QTRY_VERIFY(dialogShows(rig.root.get(), "check_in"));
  QVERIFY(answerDialog(rig.root.get(), "cancel"));
  QCOMPARE(json::stringOr(rig.unit("103"), "rent_stat"), QString("off"));
  tapButtonOf(view, "103");
  QTRY_VERIFY(dialogShows(rig.root.get(), "check_in"));
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_COMPARE(json::stringOr(rig.unit("103"), "rent_stat"), QString("on"));
  // The push repaints the tile: the button follows the unit's current state.
  QTRY_VERIFY(view->tileModel()->stateAt(view->tileModel()->rowOf("103")).rented);
  // The tile says its state in words under the room's name, not by icon and colour alone.
  const auto wordsOf = [&](const QString& unit) {
    const QStringList drawn = test::drawnTexts(view->viewport());
    const int at = int(drawn.indexOf(unit));
    return at >= 0 ? drawn.mid(at, 3) : QStringList();
  };
  QCOMPARE(wordsOf("103").value(1), rsys().getWord("rented"));
  QCOMPARE(wordsOf("203").value(1), rsys().getWord("disconnected"));
  tapButtonOf(view, "103");
  QTRY_VERIFY(dialogShows(rig.root.get(), "check_out"));
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_COMPARE(json::stringOr(rig.unit("103"), "rent_stat"), QString("off"));
  QTRY_VERIFY(!view->tileModel()->stateAt(view->tileModel()->rowOf("103")).rented);
  QTRY_COMPARE(wordsOf("103").value(1), rsys().getWord("unrent"));
  // The controller takes the remote operation away: the button goes with the push.
  rig.site.sim().push(
      bj::array{"cos", bj::object{{"unit_manage", bj::object{{"102", bj::object{{"rem_rent_op", false}}}}}}});
  QTRY_VERIFY(view->buttonRect("102").isEmpty());
}

void TstGuestPages::refusedCheckInShowsFailure() {
  GuestRig rig;
  QVERIFY(rig.start());
  auto* page = new GuestRoomPage;
  rig.root->setScreen(page);
  QVERIFY(loaded(page));
  rig.model().failOnce("rent_op", sim::SiteModel::Failure::Refuse);
  tapButtonOf(page->tiles(), "104");
  QTRY_VERIFY(dialogShows(rig.root.get(), "check_in"));
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY(dialogShows(rig.root.get(), "set_fail"));
  QCOMPARE(json::stringOr(rig.unit("104"), "rent_stat"), QString("off"));
  QVERIFY(!page->tiles()->tileModel()->stateAt(page->tiles()->tileModel()->rowOf("104")).rented);
}

void TstGuestPages::unreadDocumentShowsTimeout() {
  GuestRig rig;
  QVERIFY(rig.start());
  std::optional<test::TimingScope> shorter;
  failTheRead(rig, false, shorter);
  auto* page = new GuestRoomPage;
  rig.root->setScreen(page);
  QVERIFY(failedShown(page));
  QVERIFY(!page->tiles()->isVisible());
}

// ---- rooms ---------------------------------------------------------------------------

void TstGuestPages::roomsSavedWithIconOrderAndRemoval() {
  GuestRig rig;
  QVERIFY(rig.start());
  auto* page = new GuestRoomSettingsPage;
  rig.root->setScreen(page);
  QVERIFY(loaded(page));
  QTRY_VERIFY(page->list());
  // "roomOrder" first, then the other units in the controller's order.
  QCOMPARE(page->list()->keys(),
           QStringList({"104", "103", "102", "101", "201", "202", "203", "204", "301", "302", "303", "304"}));
  // An icon for 104, which has no room object.
  page->chooseIcon("104");
  settle();
  auto* chooser = visibleChild<settings::IconChooser>(rig.root.get());
  QVERIFY(chooser);
  auto* suite = chooser->buttonFor("Suite.png");
  QVERIFY(suite);
  QTest::mouseClick(suite, Qt::LeftButton, {}, suite->rect().center());
  settle();
  Navigator::of(page)->pop(chooser);
  settle();
  // Move 101 to the top, remove 304.
  QTRY_VERIFY(page->list());
  page->list()->move(3, 0);
  settle();
  deleteRow(page->list(), "304");
  QTRY_VERIFY(deleteAsked(rig.root.get()));
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY(page->list() && !page->list()->keys().contains("304"));
  QVERIFY(clickNamed(page, "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "conf_save"));
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(!rig.units().contains("304"));
  QCOMPARE(
      rig.document(),
      QString(
          R"({"locations":[{"name":"1F","room_order":["101","102","103","104"]},{"name":"2F","room_order":["201","202","203","204"]},{"name":"3F East","room_order":["301","302","303"]}],"rooms":{"101":{"icon":"Suite.png"},"102":{"icon":"Twin.png"},"103":{"icon":"Double.png"},"201":{"icon":"Resort.png"},"202":{"icon":"Twin.png"},"104":{"icon":"Suite.png"}},"roomOrder":["101","104","103","102","201","202","203","204","301","302","303"]})"));
}

void TstGuestPages::refusedDeletion_data() {
  QTest::addColumn<int>("move");  // 0 none, 1 before the removal, 2 after it
  QTest::newRow("removed alone") << 0;
  QTest::newRow("removed after a move") << 1;
  QTest::newRow("moved after a removal") << 2;
}

// A room was removed (after or before the rooms were rearranged); its deletion is refused: it
// comes back at its place in the list and in the stored "roomOrder", and keeps its icon and
// its location.
void TstGuestPages::refusedDeletion() {
  QFETCH(int, move);
  GuestRig rig;
  QVERIFY(rig.start());
  auto* page = new GuestRoomSettingsPage;
  rig.root->setScreen(page);
  QVERIFY(loaded(page));
  QTRY_VERIFY(page->list());
  auto remove103 = [&] {
    deleteRow(page->list(), "103");
    QTRY_VERIFY(deleteAsked(rig.root.get()));
    QVERIFY(answerDialog(rig.root.get()));
    QTRY_VERIFY(page->list() && !page->list()->keys().contains("103"));
  };
  if (move == 1) {
    page->list()->move(3, 0);  // 101 to the top
    settle();
  }
  remove103();
  if (move == 2) {
    page->list()->move(2, 0);  // 101 to the top
    settle();
  }
  rig.model().failOnce("delete_unit", sim::SiteModel::Failure::Refuse);
  QVERIFY(clickNamed(page, "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "conf_save"));
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY(dialogShows(rig.root.get(), "set_fail"));
  QVERIFY(rig.units().contains("103"));
  const QStringList order =
      move == 0 ? QStringList{"104", "103", "102", "101", "201", "202", "203", "204", "301", "302", "303", "304"}
                : QStringList{"101", "104", "103", "102", "201", "202", "203", "204", "301", "302", "303", "304"};
  QString expected = QString(kStoredDocument);
  if (move != 0)
    expected.replace(R"("roomOrder":["104","103","102","101"])",
                     QStringLiteral(R"("roomOrder":["%1"])").arg(order.join(R"(",")")));
  QCOMPARE(rig.document(), expected);
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY(page->list() && page->list()->keys().contains("103"));
  QCOMPARE(page->list()->keys(), order);
}

void TstGuestPages::roomSaveRefusedKeepsPageAndEdits() {
  GuestRig rig;
  QVERIFY(rig.start());
  auto* page = new GuestRoomSettingsPage;
  rig.root->setScreen(page);
  QVERIFY(loaded(page));
  page->list()->move(3, 0);
  settle();
  rig.model().failOnce("save_json", sim::SiteModel::Failure::Refuse);
  QVERIFY(clickNamed(page, "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "conf_save"));
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY(dialogShows(rig.root.get(), "set_fail"));
  QCOMPARE(rig.document(), QString(kStoredDocument));
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(page->rearranged.value(0), QString("101"));
}

void TstGuestPages::unreadDocumentNeverWritten_data() {
  QTest::addColumn<QString>("page");  // "rooms" or "locations"
  QTest::addColumn<bool>("refused");
  for (const char* page : {"rooms", "locations"}) {
    QTest::addRow("%s, no answer", page) << QString(page) << false;
    QTest::addRow("%s, refused, no new one", page) << QString(page) << true;
  }
}

// The document could not be read (and no new one was started): the page says so and writes
// nothing; the room page offers no save, and a save asked for anyway writes nothing either.
void TstGuestPages::unreadDocumentNeverWritten() {
  QFETCH(QString, page);
  QFETCH(bool, refused);
  GuestRig rig;
  QVERIFY(rig.start());
  std::optional<test::TimingScope> shorter;
  failTheRead(rig, refused, shorter);
  QWidget* shown = page == "rooms" ? static_cast<QWidget*>(new GuestRoomSettingsPage)
                                   : static_cast<QWidget*>(new GuestRoomLocationSettingsPage);
  rig.root->setScreen(shown);
  declineNewDocument(rig, refused);
  QVERIFY(failedShown(shown));
  QVERIFY(!dialogShows(rig.root.get(), "doc_start_new"));
  if (auto* settings = qobject_cast<GuestRoomSettingsPage*>(shown)) {
    QVERIFY(!clickNamed(settings, "saveAction"));
    launch(settings->save());
    settle();
  }
  QCOMPARE(rig.document(), QString(kStoredDocument));
}

// ---- locations -----------------------------------------------------------------------

void TstGuestPages::locationAddedRenamedReorderedDeleted() {
  GuestRig rig;
  QVERIFY(rig.start());
  auto* page = new GuestRoomLocationSettingsPage;
  rig.root->setScreen(page);
  QVERIFY(loaded(page));
  QTRY_VERIFY(page->list());
  QCOMPARE(cardTexts(page->list()), QStringList({"1F", "2F", "3F East"}));
  // A new location with the one free room.
  QVERIFY(clickNamed(page, "addLocation"));
  settle();
  auto* editor = visibleChild<ModifyGuestRoomLocationPage>(rig.root.get());
  QVERIFY(editor);
  QCOMPARE(editor->candidates, QStringList({"304"}));
  QTest::keyClicks(editor->findChild<ZelmoTextInput*>("locationName")->editor(), "Annex");
  editor->selection.set(SelectionMap{{"304", true}});
  settle();
  QCOMPARE(editor->members, QStringList({"304"}));
  // A name of blanks only is refused, and so is a used name.
  editor->name.set("   ");
  QVERIFY(clickNamed(editor, "saveLocation"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "no_name"));
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(rig.document(), QString(kStoredDocument));
  editor->name.set("2F");
  QVERIFY(clickNamed(editor, "saveLocation"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "same_name"));
  QVERIFY(answerDialog(rig.root.get()));
  editor->name.set("Annex");
  QVERIFY(clickNamed(editor, "saveLocation"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(answerDialog(rig.root.get()));
  QString expected =
      QString(kStoredDocument)
          .replace(R"(["301","302","303"]}])", R"(["301","302","303"]},{"name":"Annex","room_order":["304"]}])");
  QCOMPARE(rig.document(), expected);
  // Rename 3F East, keeping its rooms.
  page->openEditor(page->cardKey(2));
  settle();
  editor = visibleChild<ModifyGuestRoomLocationPage>(rig.root.get());
  QVERIFY(editor);
  QCOMPARE(editor->members, QStringList({"301", "302", "303"}));
  editor->name.set("3F");
  QVERIFY(clickNamed(editor, "saveLocation"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(answerDialog(rig.root.get()));
  expected.replace("3F East", "3F");
  QCOMPARE(rig.document(), expected);
  // Reorder and delete: each is written at once.
  QTRY_VERIFY(page->list() && page->list()->keys().size() == 4);
  page->list()->move(3, 0);
  QTRY_VERIFY(rig.document().startsWith(R"({"locations":[{"name":"Annex")"));
  QTRY_COMPARE(guest::locationNames(page->document), QStringList({"Annex", "1F", "2F", "3F"}));
  launch(page->remove(page->list()->keys().at(0)));
  QTRY_VERIFY(deleteAsked(rig.root.get()));
  QVERIFY(answerDialog(rig.root.get()));
  // Annex, now first, is gone; the other members are as they were.
  QTRY_COMPARE(rig.document(), QString(kStoredDocument).replace("3F East", "3F"));
}

void TstGuestPages::locationSaveRefusedKeepsEditorAndList() {
  GuestRig rig;
  QVERIFY(rig.start());
  auto* page = new GuestRoomLocationSettingsPage;
  rig.root->setScreen(page);
  QVERIFY(loaded(page));
  page->openEditor(page->cardKey(0));
  settle();
  auto* editor = visibleChild<ModifyGuestRoomLocationPage>(rig.root.get());
  QVERIFY(editor);
  editor->selection.set(SelectionMap{{"101", false}, {"102", true}, {"103", true}, {"104", true}, {"304", true}});
  settle();
  QCOMPARE(editor->members, QStringList({"102", "103", "104", "304"}));
  rig.model().failOnce("save_json", sim::SiteModel::Failure::Refuse);
  QVERIFY(clickNamed(editor, "saveLocation"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "set_fail"));
  QVERIFY(answerDialog(rig.root.get()));
  // The editor stays with its entries; the list keeps the stored document.
  QVERIFY(visibleChild<ModifyGuestRoomLocationPage>(rig.root.get()) == editor);
  QCOMPARE(editor->members, QStringList({"102", "103", "104", "304"}));
  QCOMPARE(json::writeQ(page->document), QString(kStoredDocument));
  QCOMPARE(rig.document(), QString(kStoredDocument));
  // A refused reorder shows the failure and the stored order.
  Navigator::pop(editor);
  settle();
  rig.model().failOnce("save_json", sim::SiteModel::Failure::Refuse);
  page->list()->move(2, 0);
  QTRY_VERIFY(dialogShows(rig.root.get(), "set_fail"));
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_COMPARE(cardTexts(page->list()), QStringList({"1F", "2F", "3F East"}));
  QCOMPARE(rig.document(), QString(kStoredDocument));
}

// The locations as a screen reader and the keyboard reach them: each card holds its drag
// handle and delete button, named by the location; Alt+Down and Alt+Up move the focused card
// and the handle's actions do the same, each move written at once; the Delete key and the
// delete button's press ask, then delete.
void TstGuestPages::locationsByKeyboardAndScreenReader() {
  GuestRig rig;
  QVERIFY(rig.start());
  auto* page = new GuestRoomLocationSettingsPage;
  rig.root->setScreen(page);
  QVERIFY(loaded(page));
  QTRY_VERIFY(page->list());
  settle();
  ZELMO_VERIFY_ACCESSIBLE(rig.root.get());
  const auto stored = [&] { return guest::locationNames(json::parseObject(json::toStd(rig.document())).value()); };
  const QString moveItem = rsys().getWord("move_item");
  const QString deleteItem = rsys().getWord("delete_item");
  const QString moveUp = QStringLiteral("Move up");
  const QString moveDown = QStringLiteral("Move down");

  QPointer<ArrangeableList2> list = page->list();
  QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list->view());
  QCOMPARE(view->role(), QAccessible::List);
  QCOMPARE(view->childCount(), 3);
  for (int row = 0; row < 3; ++row) {
    const QString name = cardTexts(list).at(row);
    QAccessibleInterface* card = view->child(row);
    QCOMPARE(card->role(), QAccessible::ListItem);
    QCOMPARE(card->text(QAccessible::Name), name);
    QCOMPARE(card->parent(), view);
    QCOMPARE(card->childCount(), 2);
    QAccessibleInterface* handle = card->child(0);
    QAccessibleInterface* del = card->child(1);
    QCOMPARE(handle->role(), QAccessible::PushButton);
    QCOMPARE(handle->text(QAccessible::Name), moveItem.arg(name));
    QCOMPARE(handle->parent(), card);
    QCOMPARE(card->indexOfChild(handle), 0);
    QVERIFY(card->rect().contains(handle->rect()));
    QCOMPARE(actionsOf(handle).contains(moveUp), row > 0);
    QCOMPARE(actionsOf(handle).contains(moveDown), row < 2);
    if (row < 2) {
      QCOMPARE(handle->actionInterface()->keyBindingsForAction(moveDown), QStringList{"Alt+Down"});
      QCOMPARE(handle->actionInterface()->localizedActionName(moveDown), rsys().getWord("move_down"));
    }
    QCOMPARE(del->role(), QAccessible::PushButton);
    QCOMPARE(del->text(QAccessible::Name), deleteItem.arg(name));
    QCOMPARE(actionsOf(del), QStringList{QAccessibleActionInterface::pressAction()});
    QVERIFY(card->rect().contains(del->rect()));
    // Where the mouse presses them.
    QCOMPARE(card->childAt(handle->rect().center().x(), handle->rect().center().y()), handle);
    QCOMPARE(card->childAt(del->rect().center().x(), del->rect().center().y()), del);
  }

  // Alt+Down twice: the card goes down step by step; the list, its focus and its current card
  // stay, and each move is written.
  rig.root->activateWindow();
  list->view()->setFocus(Qt::TabFocusReason);
  list->view()->setCurrentIndex(list->view()->model()->index(0, 0));
  QTest::keyClick(list->view(), Qt::Key_Down, Qt::AltModifier);
  QTRY_COMPARE(stored(), QStringList({"2F", "1F", "3F East"}));
  settle();
  QCOMPARE(page->list(), list.data());
  QVERIFY(list->view()->hasFocus());
  QCOMPARE(list->view()->currentIndex().row(), 1);
  QTest::keyClick(list->view(), Qt::Key_Down, Qt::AltModifier);
  QTRY_COMPARE(stored(), QStringList({"2F", "3F East", "1F"}));
  settle();
  QCOMPARE(page->list(), list.data());
  QCOMPARE(list->view()->currentIndex().row(), 2);
  QCOMPARE(guest::locationNames(page->document), QStringList({"2F", "3F East", "1F"}));
  // The rooms of each location move with it.
  QCOMPARE(*guest::locationRooms(page->document, "1F"), QStringList({"101", "102", "103", "104"}));

  // A screen reader moves it back up through the handle's action.
  QAccessibleInterface* handle = findAccessible(rig.root.get(), QAccessible::PushButton, moveItem.arg("1F"));
  QVERIFY(handle);
  handle->actionInterface()->doAction(moveUp);
  QTRY_COMPARE(stored(), QStringList({"2F", "1F", "3F East"}));
  QTRY_COMPARE(guest::locationNames(page->document), QStringList({"2F", "1F", "3F East"}));
  settle();
  QVERIFY(list);
  QCOMPARE(page->list(), list.data());
  QCOMPARE(cardTexts(list), QStringList({"2F", "1F", "3F East"}));

  // The Delete key asks first; Cancel keeps the location and writes nothing.
  list->view()->setFocus(Qt::TabFocusReason);
  list->view()->setCurrentIndex(list->view()->model()->index(0, 0));
  QTest::keyClick(list->view(), Qt::Key_Delete);
  QTRY_VERIFY(deleteAsked(rig.root.get()));
  QVERIFY(answerDialog(rig.root.get(), QStringLiteral("cancel")));
  settle();
  QCOMPARE(stored(), QStringList({"2F", "1F", "3F East"}));
  QTest::keyClick(list->view(), Qt::Key_Delete);
  QTRY_VERIFY(deleteAsked(rig.root.get()));
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_COMPARE(stored(), QStringList({"1F", "3F East"}));
  QTRY_COMPARE(cardTexts(page->list()), QStringList({"1F", "3F East"}));

  // The delete button's press, as a screen reader gives it.
  QAccessibleInterface* del = nullptr;
  QTRY_VERIFY((del = findAccessible(rig.root.get(), QAccessible::PushButton, deleteItem.arg("3F East"))));
  del->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QTRY_VERIFY(deleteAsked(rig.root.get()));
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_COMPARE(stored(), QStringList({"1F"}));
  // The other members of the document are as they were.
  QCOMPARE(*guest::locationRooms(json::parseObject(json::toStd(rig.document())).value(), "1F"),
           QStringList({"101", "102", "103", "104"}));
}

// Two locations of one name, one without a name and an entry that is no location: one card
// per location; a move by the mouse or the keys and a delete go to the entry of the card,
// and the entry that is no location stays where it stood.
void TstGuestPages::locationsKnownByEntry() {
  GuestRig rig;
  QVERIFY(rig.start());
  rig.model().section("documents")[guest::kDocumentName] =
      json::parseObject(
          R"({"locations":[{"name":"1F","room_order":["101"]},{"name":"1F","room_order":["102"]},{"room_order":["103"]},42,{"name":"2F","room_order":["201"]}],"roomOrder":["101"]})")
          .value();
  auto* page = new GuestRoomLocationSettingsPage;
  rig.root->setScreen(page);
  QVERIFY(loaded(page));
  QTRY_VERIFY(page->list());
  const QString nameless = rsys().getWord("no_location_name");
  QCOMPARE(cardTexts(page->list()), QStringList({"1F", "1F", nameless, "2F"}));
  ZELMO_VERIFY_ACCESSIBLE(rig.root.get());

  // The second "1F" opens with its own rooms, and keeps its name when saved.
  page->openEditor(page->list()->keys().at(1));
  settle();
  auto* editor = visibleChild<ModifyGuestRoomLocationPage>(rig.root.get());
  QVERIFY(editor);
  QCOMPARE(editor->name.value(), QString("1F"));
  QCOMPARE(editor->members, QStringList({"102"}));
  editor->selection.set(SelectionMap{{"102", true}, {"304", true}});
  settle();
  QVERIFY(clickNamed(editor, "saveLocation"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(
      rig.document(),
      QString(
          R"({"locations":[{"name":"1F","room_order":["101"]},{"name":"1F","room_order":["102","304"]},{"room_order":["103"]},42,{"name":"2F","room_order":["201"]}],"roomOrder":["101"]})"));

  // A move with the mouse: "2F" first. The locations take the places locations held.
  QTRY_VERIFY(page->list() && page->list()->keys().size() == 4);
  page->list()->move(3, 0);
  QTRY_COMPARE(
      rig.document(),
      QString(
          R"({"locations":[{"name":"2F","room_order":["201"]},{"name":"1F","room_order":["101"]},{"name":"1F","room_order":["102","304"]},42,{"room_order":["103"]}],"roomOrder":["101"]})"));
  settle();
  // A move with the keys: the nameless card up one place.
  QPointer<ArrangeableList2> list = page->list();
  QCOMPARE(cardTexts(list), QStringList({"2F", "1F", "1F", nameless}));
  rig.root->activateWindow();
  list->view()->setFocus(Qt::TabFocusReason);
  list->view()->setCurrentIndex(list->view()->model()->index(3, 0));
  QTest::keyClick(list->view(), Qt::Key_Up, Qt::AltModifier);
  QTRY_COMPARE(
      rig.document(),
      QString(
          R"({"locations":[{"name":"2F","room_order":["201"]},{"name":"1F","room_order":["101"]},{"room_order":["103"]},42,{"name":"1F","room_order":["102","304"]}],"roomOrder":["101"]})"));
  settle();

  // The delete of the first "1F" deletes that one, not the other of its name.
  QTRY_COMPARE(cardTexts(page->list()), QStringList({"2F", "1F", nameless, "1F"}));
  launch(page->remove(page->list()->keys().at(1)));
  QTRY_VERIFY(deleteAsked(rig.root.get()));
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_COMPARE(
      rig.document(),
      QString(
          R"({"locations":[{"name":"2F","room_order":["201"]},{"room_order":["103"]},42,{"name":"1F","room_order":["102","304"]}],"roomOrder":["101"]})"));
  QTRY_COMPARE(cardTexts(page->list()), QStringList({"2F", nameless, "1F"}));
  // A delete by the delete button of the last card.
  deleteRow(page->list(), page->list()->keys().at(2));
  QTRY_VERIFY(deleteAsked(rig.root.get()));
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_COMPARE(
      rig.document(),
      QString(R"({"locations":[{"name":"2F","room_order":["201"]},{"room_order":["103"]},42],"roomOrder":["101"]})"));
}

// ---- control parameters --------------------------------------------------------------

void TstGuestPages::controlParametersSaved_data() {
  QTest::addColumn<QString>("unit");
  QTest::addColumn<QString>("coolKey");  // chosen for "unrent" cooling
  QTest::addColumn<QString>("expected");
  QTest::newRow("C")
      << "C"
      << "26.5"
      << R"({"unrent":{"stat":"on","sp":[26.5,12.3],"fanstep":"M","rcp":true},"prep":{"stat":"on","sp":[25.0,21.0],"fanstep":"M"},"def_sp":[24.0,22.0],"unocc":{"stat":"setback","sp":[27.0,null],"fanstep":"L","rcp":false},"win_delay":-1,"unocc_delay":5,"rem_rent_op":true})";
  QTest::newRow("F")
      << "F"
      << "none"
      << R"({"unrent":{"stat":"on","sp":[null,12.3],"fanstep":"M","rcp":true},"prep":{"stat":"on","sp":[25.0,21.0],"fanstep":"M"},"def_sp":[24.0,22.0],"unocc":{"stat":"setback","sp":[27.0,null],"fanstep":"L","rcp":false},"win_delay":-1,"unocc_delay":5,"rem_rent_op":true})";
}

void TstGuestPages::controlParametersSaved() {
  QFETCH(QString, unit);
  QFETCH(QString, coolKey);
  QFETCH(QString, expected);
  GuestRig rig;
  QVERIFY(rig.start());
  test::await(rsys().setTempUnit(unit));
  // A set point off the choices, which must come back exactly as stored.
  auto& record = rig.model().section("unit_manage")["control_param"].as_object();
  record["unrent"].as_object()["sp"] = bj::array{28.0, 12.3};
  auto* page = new GuestRoomControlSettingsPage;
  rig.root->setScreen(page);
  QVERIFY(loaded(page));
  QVERIFY(page->findChild<ZelmoPopupMenu*>("field:unrent.stat"));
  page->texts["unrent.stat"]->set("on");
  page->texts["unrent.sp.0"]->set(coolKey);
  page->texts["win_delay"]->set("-1");
  // The fan step steps from "L" to "M".
  auto* fan = page->findChild<QAbstractButton*>("field:unrent.fanstep");
  QVERIFY(fan);
  QTest::mouseClick(fan, Qt::LeftButton, {}, fan->rect().center());
  QVERIFY(clickNamed(page, "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "conf_save"));
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(json::writeQ(rig.model().section("unit_manage")["control_param"]), expected);
  test::await(rsys().setTempUnit("C"));
}

void TstGuestPages::controlParametersRefused() {
  GuestRig rig;
  QVERIFY(rig.start());
  const QString before = json::writeQ(rig.model().section("unit_manage")["control_param"]);
  auto* page = new GuestRoomControlSettingsPage;
  rig.root->setScreen(page);
  QVERIFY(loaded(page));
  // Cooling below heating is refused before anything is asked or sent, naming the section.
  page->texts["unrent.sp.0"]->set("16.0");
  page->texts["unrent.sp.1"]->set("18.0");
  QVERIFY(clickNamed(page, "saveAction"));
  QTRY_VERIFY(dialogText(rig.root.get()).contains(rsys().getWord("csp_below_hsp") + ": " + rsys().getWord("unrent")));
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(json::writeQ(rig.model().section("unit_manage")["control_param"]), before);
  page->texts["unrent.sp.1"]->set("16.0");
  page->texts["unocc_delay"]->set("10");
  rig.model().failOnce("set_control_param", sim::SiteModel::Failure::Refuse);
  QVERIFY(clickNamed(page, "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "conf_save"));
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY(dialogShows(rig.root.get(), "set_fail"));
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(json::writeQ(rig.model().section("unit_manage")["control_param"]), before);
  QVERIFY(page->isVisible());
  QCOMPARE(page->texts["unocc_delay"]->value(), QString("10"));
  // A record the page cannot show is a failed load.
  rig.model().section("unit_manage")["control_param"] = bj::object{{"unrent", bj::object{}}};
  auto* second = new GuestRoomControlSettingsPage;
  rig.root->setScreen(second);
  QVERIFY(failedShown(second));
}

ZELMO_TEST_MAIN(TstGuestPages)

}  // namespace tst_guest_pages

#include "tst_guest_pages.moc"
