// The connection object made from a stored controller entry, and the account information
// of the login reply with the checks built on it.
#include "support/test_main.h"
#include <QRegularExpression>
#include <QTest>

#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/ws_cloud.h"
#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/api/account_info.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "support/test_support.h"

namespace tst_controller_object {

using namespace zelmo;
namespace bj = boost::json;

// Covers two steps in the life of a connection. First rsys().createController() turns the stored
// entry of the selected controller into the current connection; then a login reply, given straight
// to setAccountInfo(), fills the account data that the model's checks read. The creation tests
// share the global settings, which init() empties, while the account tests use a connection of
// their own and need no stored entry.
class TstControllerObject : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void init();
  void createFromEntry_data();
  void createFromEntry();
  void createWithoutEntryChangesNothing_data();
  void createWithoutEntryChangesNothing();
  void createTwiceReplaces();
  void controllerInfoKeys();
  void isAvailable_data();
  void isAvailable();
  void operationRights_data();
  void operationRights();
  void accountInfoFromLoginReply();
  void replyWithoutFavoritesOrId();
  void relayKeyOfTheController();

 private:
  void store(const QString& mac, const QString& entryJson);

  // Held for the whole run, since a QTemporaryDir deletes its directory when it is destroyed.
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstControllerObject::initTestCase() { m_env = test::isolateEnvironment("controller-object"); }

// Runs before each test and each data row. The store, the selection and the current connection are
// global, so what one row leaves would decide how the next one ends.
void TstControllerObject::init() {
  rsys().localSettings.ctrl.clear();
  rsys().localSettings.selectedController.reset();
  rsys().setCurrent(nullptr);
}

// Files the entry under the given address, replacing an earlier one. That address is the key which
// selectedController must match; the macaddr inside the entry is not consulted here.
void TstControllerObject::store(const QString& mac, const QString& entryJson) {
  auto entry = json::parseObject(entryJson.toStdString());
  QVERIFY(entry);
  rsys().localSettings.ctrl[json::toStd(mac)] = *entry;
}

// The rows fix how a name is chosen and what missing fields become: "localname" wins over "name",
// so the first row gives "Lobby" and not "Box", and without "cloud" and "url" the result is false
// and an empty text.
void TstControllerObject::createFromEntry_data() {
  QTest::addColumn<QString>("entry");
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("cloud");
  QTest::addColumn<QString>("url");
  QTest::newRow("local name")
      << R"({"macaddr":"02:00:00:00:00:01","ipaddr":"10.0.0.5","name":"Box","localname":"Lobby",)"
         R"("model":"alder","version":"1.1","cloud":true,"url":"wss://r/","user":"u","passwd":"p"})"
      << "Lobby" << true << "wss://r/";
  QTest::newRow("name") << R"({"macaddr":"02:00:00:00:00:01","ipaddr":"10.0.0.5","name":"Box","model":"alder",)"
                           R"("version":"1.1","cloud":false,"url":""})"
                        << "Box" << false << "";
  QTest::newRow("no cloud, no url") << R"({"macaddr":"02:00:00:00:00:01","ipaddr":"10.0.0.5","name":"Box",)"
                                       R"("model":"alder","version":"1.1"})"
                                    << "Box" << false << "";
}

void TstControllerObject::createFromEntry() {
  QFETCH(QString, entry);
  QFETCH(QString, name);
  QFETCH(bool, cloud);
  QFETCH(QString, url);
  store("02:00:00:00:00:01", entry);
  rsys().localSettings.selectedController = "02:00:00:00:00:01";
  // Looks up the selected address in the store and makes the connection current; the return value
  // tells whether an entry was found.
  QVERIFY(rsys().createController());
  ZelmoController* c = rsys().current();
  QVERIFY(c);
  const auto& id = c->identity();
  QCOMPARE(id.macaddr, QString("02:00:00:00:00:01"));
  QCOMPARE(id.ipaddr, QString("10.0.0.5"));
  QCOMPARE(id.model, QString("alder"));
  QCOMPARE(id.version, QString("1.1"));
  QCOMPARE(id.name, name);
  QCOMPARE(id.cloud, cloud);
  QCOMPARE(id.url, url);
  // A new connection: no credentials, no site, logged out, nothing of a login.
  QVERIFY(c->accountName().isEmpty());
  QVERIFY(!c->siteId());
  QCOMPARE(c->loginStatus().value(), QString("logout"));
  QCOMPARE(c->model().accountClass(), QString());
  QCOMPARE(c->accountId(), QString());
  QVERIFY(c->model().rights().empty());
  QVERIFY(c->model().functions().empty());
  QVERIFY(c->model().favorites().empty());
  QVERIFY(c->model().favoriteDevice().isEmpty());
  // Setting values is allowed before a login although nothing is known about the account: the
  // prohibitions count only for the class "User", and the class is still empty.
  QVERIFY(c->model().allowSpOp());
  QVERIFY(c->model().allowModeOp());
  QVERIFY(!c->model().isAvailable("group"));
  // Compares addresses, not values: the connection must use the global objects themselves, or what
  // it writes there would not be seen elsewhere.
  QCOMPARE(&c->logoutReason(), &rsys().logoutReason);
  QCOMPARE(&c->clock(), &rsys().dateTimeInfo);
}

// Two ways to find no entry: init() left nothing selected, or the selected address is not in the
// store.
void TstControllerObject::createWithoutEntryChangesNothing_data() {
  QTest::addColumn<bool>("selected");
  QTest::newRow("nothing selected") << false;
  QTest::newRow("selected without entry") << true;
}

void TstControllerObject::createWithoutEntryChangesNothing() {
  QFETCH(bool, selected);
  // A connection that is current beforehand, so that the test can tell "left alone" from "replaced
  // by nothing".
  auto previous = std::make_shared<ZelmoController>(ZelmoController::Identity{}, rsys().logoutReason,
                                                    rsys().dateTimeInfo, rsys().localSettings);
  rsys().setCurrent(previous);
  // The store is not empty, so the failure must come from the selection. In the second row ...:09
  // is selected while only ...:02 is stored.
  store("02:00:00:00:00:02", R"({"macaddr":"02:00:00:00:00:02","model":"alder"})");
  if (selected) rsys().localSettings.selectedController = "02:00:00:00:00:09";
  QVERIFY(!rsys().createController());
  QCOMPARE(rsys().currentShared(), previous);
}

void TstControllerObject::createTwiceReplaces() {
  store("02:00:00:00:00:01", R"({"macaddr":"02:00:00:00:00:01","name":"One","model":"alder"})");
  store("02:00:00:00:00:02", R"({"macaddr":"02:00:00:00:00:02","name":"Two","model":"birch"})");
  rsys().localSettings.selectedController = "02:00:00:00:00:01";
  QVERIFY(rsys().createController());
  // A weak pointer, because a shared one held here would keep the first connection alive and
  // expired() below could never become true.
  std::weak_ptr<ZelmoController> first = rsys().currentShared();
  QVERIFY(rsys().createController());
  // Creating again from the same entry makes a new object and lets go of the old one. This also
  // shows that nothing else still holds the old connection.
  QVERIFY(first.expired());
  QCOMPARE(rsys().current()->identity().name, QString("One"));
  rsys().localSettings.selectedController = "02:00:00:00:00:02";
  QVERIFY(rsys().createController());
  QCOMPARE(rsys().current()->identity().name, QString("Two"));
}

void TstControllerObject::controllerInfoKeys() {
  store("02:00:00:00:00:01", R"({"macaddr":"02:00:00:00:00:01","ipaddr":"10.0.0.5","name":"Box","model":"cedar",)"
                             R"("version":"4.0","user":"u"})");
  rsys().localSettings.selectedController = "02:00:00:00:00:01";
  QVERIFY(rsys().createController());
  // Compares the written text, so the order of the keys counts as well. "user" from the entry must
  // not appear, "cloud" and "url" are filled in, and "appVer" does not come from the entry: when
  // that version changes, this text must change with it.
  QCOMPARE(json::write(rsys().current()->controllerInfo()),
           std::string(R"({"macaddr":"02:00:00:00:00:01","ipaddr":"10.0.0.5","name":"Box","model":"cedar",)"
                       R"("appVer":"2.7.0","version":"4.0","cloud":false,"url":""})"));
}

// Only a real JSON true makes a function available. Text, numbers, null and a list that merely
// names the function all count as not available.
void TstControllerObject::isAvailable_data() {
  QTest::addColumn<QString>("functions");
  QTest::addColumn<bool>("available");
  QTest::newRow("true") << R"({"schedule":true})" << true;
  QTest::newRow("false") << R"({"schedule":false})" << false;
  QTest::newRow("absent") << R"({"scene":true})" << false;
  QTest::newRow("null") << R"({"schedule":null})" << false;
  QTest::newRow("text true") << R"({"schedule":"true"})" << false;
  QTest::newRow("number 1") << R"({"schedule":1})" << false;
  QTest::newRow("functions not a map") << R"(["schedule"])" << false;
}

void TstControllerObject::isAvailable() {
  QFETCH(QString, functions);
  ZelmoController c({}, rsys().logoutReason, rsys().dateTimeInfo, rsys().localSettings);
  bj::object reply{{"result", "OK"}, {"class", "Admin"}};
  reply["functions"] = *json::parse(functions);
  // Takes the place of a login: the account information is set directly, without a link or a
  // state.
  ApiImpl::of(c).account().setAccountInfo(reply);
  QTEST(c.model().isAvailable("schedule"), "available");
  // Asked a second time on purpose: the answer must not depend on whether the question was asked
  // before.
  QTEST(c.model().isAvailable("schedule"), "available");
}

// The prohibitions bind the class "User" alone; "Admin" and "Service" may do both in spite of
// them. For a user each flag blocks its own operation only, and it must be a real true: the text
// "true" blocks nothing.
void TstControllerObject::operationRights_data() {
  QTest::addColumn<QString>("accountClass");
  QTest::addColumn<QString>("auth");
  QTest::addColumn<bool>("sp");
  QTest::addColumn<bool>("mode");
  QTest::newRow("admin with prohibitions") << "Admin"
                                           << R"({"sp_proh":true,"mode_proh":true})" << true << true;
  QTest::newRow("user with sp_proh") << "User"
                                     << R"({"sp_proh":true})" << false << true;
  QTest::newRow("user with mode_proh") << "User"
                                       << R"({"mode_proh":true})" << true << false;
  QTest::newRow("user without") << "User"
                                << R"({"sp_proh":false})" << true << true;
  QTest::newRow("user, text true") << "User"
                                   << R"({"sp_proh":"true"})" << true << true;
  QTest::newRow("other class") << "Service"
                               << R"({"sp_proh":true,"mode_proh":true})" << true << true;
}

void TstControllerObject::operationRights() {
  QFETCH(QString, accountClass);
  QFETCH(QString, auth);
  QFETCH(bool, sp);
  QFETCH(bool, mode);
  ZelmoController c({}, rsys().logoutReason, rsys().dateTimeInfo, rsys().localSettings);
  ApiImpl::of(c).account().setAccountInfo(
      bj::object{{"class", json::fromQ(accountClass)}, {"auth", *json::parse(auth)}});
  // With the class "User" and sp_proh true, this is false while the mode stays allowed. Both are
  // then asked again and must answer the same.
  QCOMPARE(c.model().allowSpOp(), sp);
  QCOMPARE(c.model().allowModeOp(), mode);
  QCOMPARE(c.model().allowSpOp(), sp);
  QCOMPARE(c.model().allowModeOp(), mode);
}

// Follows the account data through one login reply, a later attempt to learn the id, and a second
// reply.
void TstControllerObject::accountInfoFromLoginReply() {
  ZelmoController c({}, rsys().logoutReason, rsys().dateTimeInfo, rsys().localSettings);
  ApiImpl::of(c).account().setAccountInfo(*json::parseObject(
      R"({"result":"OK","class":"User","id":"acc7","auth":{"user_reg":true},"functions":{"group":true},)"
      R"("favorite":{"device":["p1","p2",3],"group":["g1"]},"temp_unit":"F"})"));
  QCOMPARE(c.model().accountClass(), QString("User"));
  QCOMPARE(c.accountId(), QString("acc7"));
  QVERIFY(json::isTrue(c.model().rights(), "user_reg"));
  // The list in the reply also holds the number 3; entries that are not text are left out instead
  // of being turned into "3".
  QCOMPARE(c.model().favoriteDevice(), QStringList({"p1", "p2"}));
  QCOMPARE(c.model().favoriteGroup(), QStringList({"g1"}));
  // The favourites have no scene list in this reply, and a missing list reads as an empty one.
  QCOMPARE(c.model().favoriteScene(), QStringList());
  // A scene owner does not replace a known id.
  ApiImpl::of(c).account().learnAccountId("other");
  QCOMPARE(c.accountId(), QString("acc7"));
  // The next login reply replaces everything.
  ApiImpl::of(c).account().setAccountInfo(*json::parseObject(R"({"class":"Admin"})"));
  // This reply names only the class, so the id, favourites and functions of the first login must
  // be gone. Keeping them would give one account the data of another.
  QCOMPARE(c.model().accountClass(), QString("Admin"));
  QCOMPARE(c.accountId(), QString());
  QVERIFY(c.model().favoriteDevice().isEmpty());
  QVERIFY(!c.model().isAvailable("group"));
}

// A "favorite" that is text instead of an object is treated as no favourites, and the rest of the
// reply still counts.
void TstControllerObject::replyWithoutFavoritesOrId() {
  ZelmoController c({}, rsys().logoutReason, rsys().dateTimeInfo, rsys().localSettings);
  ApiImpl::of(c).account().setAccountInfo(*json::parseObject(R"({"result":"OK","class":"User","favorite":"broken"})"));
  QVERIFY(c.model().favorites().empty());
  QVERIFY(c.model().favoriteDevice().isEmpty());
  QVERIFY(c.model().favoriteGroup().isEmpty());
  QVERIFY(c.model().favoriteScene().isEmpty());
  QCOMPARE(c.accountId(), QString());
  // The reply brought no id, so the id learnt here is taken; with a known id the same call changes
  // nothing.
  ApiImpl::of(c).account().learnAccountId("owner1");
  QCOMPARE(c.accountId(), QString("owner1"));
}

void TstControllerObject::relayKeyOfTheController() {
  ZelmoController::Identity id;
  id.macaddr = "a4:5e:60:12:34:ff";
  ZelmoController c(id, rsys().logoutReason, rsys().dateTimeInfo, rsys().localSettings);
  QCOMPARE(c.hwKey(), WsCloud::relayKeyFor(id.macaddr));
  // The address is cut into three pairs of bytes, each written as a decimal number, and the
  // numbers are joined without padding: a45e is 42078, 6012 is 24594 and 34ff is 13567, which
  // gives "420782459413567".
  QCOMPARE(c.hwKey(), QString("%1%2%3").arg(0xa45e).arg(0x6012).arg(0x34ff));
  QVERIFY(QRegularExpression("^[0-9]{3,19}$").match(c.hwKey()).hasMatch());
}

ZELMO_TEST_GUILESS_MAIN(TstControllerObject)

}  // namespace tst_controller_object

#include "tst_controller_object.moc"
