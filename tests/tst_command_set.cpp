// The command set against a fake controller: per command family a table whose rows give
// the call, the exact message the controller received, the controller's reply and the
// result the caller gets.
#include "support/test_main.h"
#include <QTest>
#include <functional>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/commands/program_commands.h"
#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/commands/account_commands.h"
#include "ZelmoLib/commands/document_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "command_bench.h"
#include "support/outcome_text.h"
#include "support/test_support.h"

namespace tst_command_set {

using namespace zelmo;
namespace bj = boost::json;

using Call = test::CommandCall;

namespace {

// Loopback addresses 127.B.4.1 to 127.B.4.3.
constexpr int kFirstAddress = 1;

// ---- Results as JSON values, so that every row compares one text -------------------------

bj::value toValue(bool b) { return b; }
// Strings and the plain JSON kinds keep their form, so a text result appears in a row with its
// JSON quotes: the unit F is written as "F" inside the raw literal.
bj::value toValue(const QString& s) { return json::fromQ(s); }
bj::value toValue(const bj::object& o) { return o; }
bj::value toValue(const bj::value& v) { return v; }
// Done carries no data, so a fixed word stands for it. Rows for commands that only succeed or fail
// expect the JSON text "done", quotes included.
bj::value toValue(const Done&) { return "done"; }
// An outcome: its value when answered, else its kind and word ("not sent no_right").
template <class T>
bj::value toValue(const Outcome<T>& o) {
  // An answered outcome goes on to the overload for its value type. The overloads must be declared
  // above this template: ordinary lookup of a dependent call sees only what precedes the template,
  // and lookup by argument type does not search this test's namespace.
  return o ? toValue(o.value()) : json::fromQ(test::outcomeText(o));
}

// Gives commands with different result types the one return type that Call needs, so a single
// table column can hold them. The task is taken by value and therefore lives in this coroutine's
// frame until it has finished.
template <class T>
QCoro::Task<bj::value> asValue(QCoro::Task<T> task) {
  co_return toValue(co_await std::move(task));
}

// Text that does not parse gives an empty object instead of a crash. A typing error in a row's
// argument therefore shows up as a message that differs from the expected frame.
bj::object obj(const char* text) { return json::parseObject(text).value_or(bj::object{}); }
bj::array arr(const char* text) {
  // Both checks are needed: the text may fail to parse, or parse to something other than an array,
  // and get_array() requires an array. Either case yields an empty array.
  auto v = json::parse(std::string_view(text));
  return v && v->is_array() ? v->get_array() : bj::array{};
}

// Names around the 1-to-50-character limit.
const QString kName50(50, QLatin1Char('n'));
// The shortest name over the limit. Rows using it expect "wrong_name" and an empty frame, so the
// check has to happen before anything is sent.
const QString kName51(51, QLatin1Char('n'));
// Characters outside the basic plane count once, though each is two UTF-16 units.
const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80");
// 49 letters and one emoji are 50 characters but 51 UTF-16 units. A check on QString::size() would
// refuse this name, so the rows that accept it prove that characters are counted.
const QString kEmoji50 = QString(49, QLatin1Char('n')) + kEmoji;
// 50 letters and one emoji are 51 characters in 52 UTF-16 units, one character over the limit.
const QString kEmoji51 = QString(50, QLatin1Char('n')) + kEmoji;

// The favourites after a call: [result, device, group, scene].
QCoro::Task<bj::value> withFavorites(ZelmoController& c, QCoro::Task<bj::value> task) {
  // The command has to finish before the model is read, because its reply is what changes the
  // favourites. Read any earlier, the lists would still be those from before the call.
  bj::value result = co_await std::move(task);
  // The lists come from the model and not from the reply, so a row also proves what a refused or
  // unsent command left in place.
  co_return bj::array{result, json::fromStringList(c.model().favoriteDevice()),
                      json::fromStringList(c.model().favoriteGroup()), json::fromStringList(c.model().favoriteScene())};
}

// The own account id after a call: [result, account id].
QCoro::Task<bj::value> withAccountId(ZelmoController& c, QCoro::Task<bj::value> task) {
  // The account id is read only after the reply has been handled, since a reply to addScene can be
  // what sets it.
  bj::value result = co_await std::move(task);
  co_return bj::array{result, json::fromQ(c.accountId())};
}

// Must run at the start of each _data function, before its first row. The names and types here
// have to match the QFETCH lines in runRow(), and the order has to match the values streamed in
// row().
void addColumns() {
  QTest::addColumn<QString>("account");
  // The call itself is table data: a function that takes the controller and returns a task. That
  // is why one runRow() can serve every command family.
  QTest::addColumn<Call>("call");
  QTest::addColumn<QString>("frame");
  QTest::addColumn<QString>("reply");
  QTest::addColumn<QString>("result");
}

// One row: the account profile, the call, the message the controller must receive ("" when
// nothing may be sent), the controller's reply and the caller's result, all as JSON text.
void row(const char* name, const char* account, Call call, const QString& frame, const QString& reply,
         const QString& result) {
  // The values are streamed in the column order of addColumns(). Four of the five are strings, so
  // swapping two of those would still compile and only show up as confusing failures.
  QTest::newRow(name) << QString::fromLatin1(account) << call << frame << reply << result;
}

}  // namespace

// Qt Test calls each X_data() once to fill a table and then X() once per row, in the order the
// slots are declared. All rows share one bench that is set up in initTestCase(), so a row must not
// leave changes behind that the next one would notice.
class TstCommandSet : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanupTestCase();

  // The pairing goes by name: operation_data() belongs to operation(). A table whose name does not
  // match its test function is not used for it.
  void operation_data();
  void operation() { runRow(); }
  void accounts_data();
  void accounts() { runRow(); }
  void favorites_data();
  void favorites() { runRow(); }
  void groupsAndScenes_data();
  void groupsAndScenes() { runRow(); }
  void documents_data();
  void documents() { runRow(); }
  void schedules_data();
  void schedules() { runRow(); }
  void interlocks_data();
  void interlocks() { runRow(); }
  void emergencyStop_data();
  void emergencyStop() { runRow(); }
  void changeover_data();
  void changeover() { runRow(); }
  // Has no table because it needs two exchanges in a row and documents that are generated by
  // nesting rather than written out as text.
  void deepDocumentsReadBackOrAreNotWritten();

 private:
  // Deliberately outside the slots section. Qt Test runs private slots as tests of their own, and
  // without a table the QFETCH lines here would have no data.
  void runRow();

  // Holds the temporary directory of the isolated environment for as long as the test object
  // lives. QTemporaryDir removes its directory when destroyed, so this must outlast the bench.
  std::unique_ptr<QTemporaryDir> m_env;
  // Created in initTestCase() and shared by all the tests. It owns the fake controller and hands
  // out the controller object that a row's call runs on.
  std::unique_ptr<test::CommandBench> m_bench;
};

// The order matters: the environment is isolated before rsys() loads, so loading happens inside
// it, and the bench is configured before the login. If a QVERIFY fails here, Qt Test does not go
// on to run the test functions.
void TstCommandSet::initTestCase() {
  m_env = test::isolateEnvironment("command-set");
  QVERIFY(test::await(rsys().load()));
  // The constructor and configure() get the same first address, so the fake controller and the
  // configuration agree on where to connect.
  m_bench = std::make_unique<test::CommandBench>(kFirstAddress);
  test::CommandBench::configure(kFirstAddress);
  // The login is made once with the sample lists. The rows build on it by naming points such as
  // "p1", which operate() acts on and whose state is put back afterwards.
  QVERIFY(m_bench->login(fixtures::ControllerLists::sample(), test::CommandBench::profile("admin")));
}

// Ends the bench here and not with the test object, so it is gone before the temporary directory
// in m_env is removed.
void TstCommandSet::cleanupTestCase() { m_bench.reset(); }

// Runs one row: choose the account, clear the message record, script the reply, make the call,
// then compare the result and the messages. QCOMPARE returns at the first mismatch, so a wrong
// result is reported before the messages are looked at.
void TstCommandSet::runRow() {
  QFETCH(QString, account);
  QFETCH(Call, call);
  QFETCH(QString, frame);
  QFETCH(QString, reply);
  QFETCH(QString, result);

  // Each row relies on getting its profile's starting state here, whatever the row before did.
  // "updateFavorite empty reply" clears the favourites, yet the refused reads after it expect p1,
  // g1 and s1 again, and "addScene owner Admin" expects an empty account id after another row
  // learned "u7".
  ZelmoController& c = m_bench->controllerFor(account);
  // Drops whatever the fake controller has received so far. Without this, earlier messages would
  // be counted as this row's and the comparison below would fail.
  m_bench->takeReceived();
  // An operation taken shows in its unit's state: the controller pushes what it asked for,
  // and the unit is put back after the row.
  const auto request = json::parse(frame);
  // Set only when the expected message is an array whose first element is "op". An empty frame
  // does not parse and leaves it null. It points into request, which therefore has to stay alive
  // until the push has been built.
  const bj::array* op = request && request->is_array() && json::asStringView(request->get_array().at(0)) == "op"
                            ? &request->get_array()
                            : nullptr;
  // An "op" frame alone is not enough. "operate NG" expects the same message but the result
  // "refused NG", so no state push is scripted for it and it takes the plain reply branch.
  const bool taken = op && result == QLatin1String(R"("done")");
  // operate() finishes as done once the unit shows the requested values, so the reply is followed
  // by a "cos" push. For the frame ["op",{"p1":{"stat":"on","sp":24.5}}], op->at(1) is the object
  // with p1, which is already the form a push needs.
  if (taken)
    m_bench->fake().script().once("op", fixtures::Steps{fixtures::Step::reply(json::parse(reply)->get_array()),
                                                        fixtures::Step::reply(bj::array{"cos", op->at(1)})});
  else if (!reply.isEmpty())
    m_bench->replyNext(reply);
  // The reply is scripted before this point because the fake controller may answer as soon as the
  // message arrives. Rows with an empty reply script nothing, as their call must end without an
  // exchange.
  const bj::value got = test::await(call(c));
  // The comparison is on JSON text, so key order and number form count as well: 25.0 and 25 would
  // differ.
  QCOMPARE(json::writeQ(got), result);
  // An empty frame demands that nothing was sent. Any other frame demands exactly one message, so
  // a command that sent a second one would fail here too.
  QCOMPARE(m_bench->takeReceived(), frame.isEmpty() ? QStringList{} : QStringList{frame});
  // Puts p1 back to off and 24.0, so that the next operate row again starts from a unit that does
  // not yet show "on" and 24.5.
  if (taken) {
    m_bench->fake().push(bj::array{"cos", bj::object{{"p1", bj::object{{"stat", "off"}, {"sp", 24.0}}}}});
    // The push arrives through the event loop, hence a comparison that retries. Polling "stat" is
    // enough, as both values travel in the same push.
    QTRY_COMPARE(json::stringOr(*c.model().pointState(QStringLiteral("p1")), "stat"), QString("off"));
  }
}

// ---- Equipment operation -------------------------------------------------------------------

void TstCommandSet::operation_data() {
  addColumns();
  // One call serves all the rows below; only the account and the controller's reply vary. The keys
  // go out in the order given here, which the text of opFrame depends on.
  const Call operate = [](ZelmoController& c) {
    return asValue(c.equipment().operate("p1", obj(R"({"stat":"on","sp":24.5})")));
  };
  const QString opFrame = R"(["op",{"p1":{"stat":"on","sp":24.5}}])";
  row("operate accepted", "admin", operate, opFrame, R"(["op",{"result":"OK"}])", R"("done")");
  // For "op" an empty payload counts as acceptance. That is not a general rule: the same reply to
  // add_account is refused as "bad_reply".
  row("operate empty payload", "admin", operate, opFrame, R"(["op",{}])", R"("done")");
  row("operate NG", "admin", operate, opFrame, R"(["op",{"result":"NG"}])", R"("refused NG")");
  // "error" as the first key makes the reply a refusal even though "result" says OK. The caller
  // gets the word "error", not the controller's text "busy".
  row("operate error first", "admin", operate, opFrame, R"(["op",{"error":"busy","result":"OK"}])",
      R"("refused error")");
  // The same two keys in the other order are accepted: with "result" first, the later "error" is
  // not considered. Code that builds or rewrites replies must therefore keep the key order.
  row("operate error not first", "admin", operate, opFrame, R"(["op",{"result":"OK","error":"x"}])", R"("done")");
  row("operate by User", "user", operate, opFrame, R"(["op",{"result":"OK"}])", R"("done")");
  // Nothing may be sent while offline, so frame and reply are both empty. The caller can tell this
  // from a refusal by "not sent".
  row("operate not logged in", "offline", operate, "", "", R"("not sent offline")");

  const Call exec = [](ZelmoController& c) { return asValue(c.equipment().executeScene("s1")); };
  // Scene commands nest one level deeper than "op": the second element is itself an array of
  // sub-command and argument. The reply has the same shape, with the result in the inner array.
  const QString execFrame = R"(["scene",["exec","s1"]])";
  row("executeScene accepted", "admin", exec, execFrame, R"(["scene",["exec",{"result":"OK"}]])", R"("done")");
  row("executeScene by User", "user", exec, execFrame, R"(["scene",["exec",{"result":"OK"}]])", R"("done")");
  row("executeScene NG", "admin", exec, execFrame, R"(["scene",["exec",{"result":"NG"}]])", R"("refused NG")");
  row("executeScene not logged in", "offline", exec, "", "", R"("not sent offline")");
}

// ---- Accounts and password -----------------------------------------------------------------

void TstCommandSet::accounts_data() {
  addColumns();
  const Call list = [](ZelmoController& c) { return asValue(c.accounts().getAccountList()); };
  const QString accounts = R"({"a1":{"id":"7","name":"bob","class":"User"}})";
  row("getAccountList", "admin", list, R"(["get_account_list"])", QString(R"(["get_account_list",%1])").arg(accounts),
      accounts);
  // Listing accounts needs the account class but not the user_reg right. The same profile is
  // turned away by addAccount, modifyAccount and deleteAccount further down.
  row("getAccountList without user_reg", "admin-noreg", list, R"(["get_account_list"])",
      QString(R"(["get_account_list",%1])").arg(accounts), accounts);
  // The refusal has to be recognised before the payload is taken as the list, or the caller would
  // get an account list with an entry called "result".
  row("getAccountList NG", "admin", list, R"(["get_account_list"])", R"(["get_account_list",{"result":"NG"}])",
      R"("refused NG")");
  row("getAccountList by User", "user", list, "", "", R"("not sent no_right")");
  row("getAccountList not logged in", "offline", list, "", "", R"("not sent offline")");

  // Builds a call for a given name. The name is captured by value because the call is stored in
  // the table and runs long after this function has returned.
  const auto add = [](QString name) -> Call {
    return [name](ZelmoController& c) {
      return asValue(c.accounts().addAccount({.name = name,
                                              .passwd = "Secret-123",
                                              .accountClass = "User",
                                              .spProh = true,
                                              .modeProh = false,
                                              .points = obj(R"({"p1":true,"p2":false})"),
                                              .sites = std::nullopt,
                                              .notify = true,
                                              .mailAlert = false,
                                              .mailAddr = {"a@example.org"},
                                              .lang = "EN"}));
    };
  };
  // Builds the message expected for a name. The two prohibitions and the points travel inside
  // "auth", while notify and mail_alert stay outside. "sites" is missing altogether because the
  // call leaves it unset.
  const auto addFrame = [](const QString& name) {
    return QString(R"(["add_account",{"name":"%1","passwd":"Secret-123","class":"User",)"
                   R"("auth":{"user_reg":true,"sp_proh":true,"mode_proh":false,"points":{"p1":true,"p2":false}},)"
                   R"("notify":true,"mail_alert":false,"lang":"EN","mail_addr":["a@example.org"]}])")
        .arg(name);
  };
  const QString ok = R"(["add_account",{"result":"OK"}])";
  row("addAccount", "admin", add("bob"), addFrame("bob"), ok, R"("done")");
  // A profile that lacks the user_reg key may still add accounts. Only an explicit false takes the
  // right away, as the row "addAccount user_reg false" shows.
  row("addAccount user_reg absent", "admin-reg-absent", add("bob"), addFrame("bob"), ok, R"("done")");
  // A controller word other than "OK" reaches the caller unchanged, so the user interface can tell
  // a duplicate name from a plain NG.
  row("addAccount controller word", "admin", add("bob"), addFrame("bob"), R"(["add_account",{"result":"dup_name"}])",
      R"("refused dup_name")");
  row("addAccount NG", "admin", add("bob"), addFrame("bob"), R"(["add_account",{"result":"NG"}])", R"("refused NG")");
  // Adding an account needs an explicit result. An empty object is neither a yes nor a no, so it
  // is reported as "bad_reply".
  row("addAccount reply without result", "admin", add("bob"), addFrame("bob"), R"(["add_account",{}])",
      R"("refused bad_reply")");
  row("addAccount user_reg false", "admin-noreg", add("bob"), "", "", R"("not sent no_right")");
  row("addAccount by User", "user", add("bob"), "", "", R"("not sent no_right")");
  row("addAccount name 0", "admin", add(""), "", "", R"("not sent wrong_name")");
  row("addAccount name 1", "admin", add("b"), addFrame("b"), ok, R"("done")");
  row("addAccount name 50", "admin", add(kName50), addFrame(kName50), ok, R"("done")");
  row("addAccount name 51", "admin", add(kName51), "", "", R"("not sent wrong_name")");
  // Accepted although the name takes 51 UTF-16 units, because it is 50 characters long. The emoji
  // must also arrive unescaped, as the frame is compared as text.
  row("addAccount name 50 with emoji", "admin", add(kEmoji50), addFrame(kEmoji50), ok, R"("done")");
  row("addAccount name 51 with emoji", "admin", add(kEmoji51), "", "", R"("not sent wrong_name")");
  row("addAccount not logged in", "offline", add("bob"), "", "", R"("not sent offline")");

  // Leaves most fields unset to show how each one travels: class, the two prohibitions, notify,
  // mail_alert and lang go out as null, the mail addresses as an empty array, and the missing
  // points as no key at all.
  const Call addNulls = [](ZelmoController& c) {
    return asValue(c.accounts().addAccount({.name = "site1", .passwd = "Pw-0000000", .sites = obj(R"({"s1":true})")}));
  };
  row("addAccount nulls and sites", "admin", addNulls,
      R"(["add_account",{"name":"site1","passwd":"Pw-0000000","class":null,)"
      R"("auth":{"user_reg":true,"sp_proh":null,"mode_proh":null,"sites":{"s1":true}},)"
      R"("notify":null,"mail_alert":null,"lang":null,"mail_addr":[]}])",
      ok, R"("done")");

  // A new account always gets "user_reg", whatever the caller set.
  const Call addWithoutRight = [](ZelmoController& c) {
    // Neither points nor sites are set here, so "auth" shrinks to user_reg and the two null
    // prohibitions.
    return asValue(c.accounts().addAccount({.name = "site1", .passwd = "Pw-0000000", .userReg = false}));
  };
  row("addAccount grants user_reg", "admin", addWithoutRight,
      R"(["add_account",{"name":"site1","passwd":"Pw-0000000","class":null,)"
      R"("auth":{"user_reg":true,"sp_proh":null,"mode_proh":null},)"
      R"("notify":null,"mail_alert":null,"lang":null,"mail_addr":[]}])",
      ok, R"("done")");

  const auto modifyBare = [](QString name) -> Call {
    return [name](ZelmoController& c) { return asValue(c.accounts().modifyAccount("7", {.name = name})); };
  };
  // An unset field is treated differently from addAccount. There is no "passwd", "auth", "notify",
  // "mail_alert" or "lang" key at all; only class goes out as null and mail_addr as an empty
  // array.
  const auto bareFrame = [](const QString& name) {
    return QString(R"(["modify_account",{"id":"7","name":"%1","class":null,"mail_addr":[]}])").arg(name);
  };
  const QString modOk = R"(["modify_account",{"result":"OK"}])";
  row("modifyAccount all null", "admin", modifyBare("bob"), bareFrame("bob"), modOk, R"("done")");
  row("modifyAccount name 1", "admin", modifyBare("b"), bareFrame("b"), modOk, R"("done")");
  row("modifyAccount name 50", "admin", modifyBare(kName50), bareFrame(kName50), modOk, R"("done")");
  row("modifyAccount name 0", "admin", modifyBare(""), "", "", R"("not sent wrong_name")");
  row("modifyAccount name 51", "admin", modifyBare(kName51), "", "", R"("not sent wrong_name")");
  row("modifyAccount by User", "user", modifyBare("bob"), "", "", R"("not sent no_right")");
  row("modifyAccount user_reg false", "admin-noreg", modifyBare("bob"), "", "", R"("not sent no_right")");
  row("modifyAccount NG", "admin", modifyBare("bob"), bareFrame("bob"), R"(["modify_account",{"result":"NG"}])",
      R"("refused NG")");
  // Sets the optional fields that modifyBare leaves out. The message differs from that of
  // addAccount in two ways: "auth" carries no user_reg, and "lang" comes after "mail_addr" instead
  // of before it.
  const Call modifyFull = [](ZelmoController& c) {
    return asValue(c.accounts().modifyAccount("7", {.name = "bob",
                                                    .passwd = "N3w-Secret!",
                                                    .accountClass = "Admin",
                                                    .spProh = false,
                                                    .modeProh = true,
                                                    .points = obj(R"({"p1":true})"),
                                                    .notify = false,
                                                    .mailAlert = true,
                                                    .mailAddr = {"x@example.org", "y@example.org"},
                                                    .lang = "JP"}));
  };
  row("modifyAccount every value", "admin", modifyFull,
      R"(["modify_account",{"id":"7","name":"bob","passwd":"N3w-Secret!","class":"Admin",)"
      R"("auth":{"sp_proh":false,"mode_proh":true,"points":{"p1":true}},"notify":false,"mail_alert":true,)"
      R"("mail_addr":["x@example.org","y@example.org"],"lang":"JP"}])",
      modOk, R"("done")");

  // Accounts are deleted by name, whereas modifyAccount addresses them by id. The two must not be
  // mixed up when a caller has both at hand.
  const Call del = [](ZelmoController& c) { return asValue(c.accounts().deleteAccount("bob")); };
  const QString delFrame = R"(["delete_account",{"name":"bob"}])";
  row("deleteAccount", "admin", del, delFrame, R"(["delete_account",{"result":"OK"}])", R"("done")");
  row("deleteAccount NG", "admin", del, delFrame, R"(["delete_account",{"result":"NG"}])", R"("refused NG")");
  row("deleteAccount user_reg false", "admin-noreg", del, "", "", R"("not sent no_right")");
  row("deleteAccount by User", "user", del, "", "", R"("not sent no_right")");

  // The name is a parameter so that the rows can try the own account as well as somebody else's.
  const auto change = [](QString name) -> Call {
    return [name](ZelmoController& c) {
      return asValue(c.accounts().changePassword({.name = name, .passwd = "N3w-Secret!"}));
    };
  };
  const QString own = test::CommandBench::kAccountName;
  const QString pwFrame = QString(R"(["change_passwd",{"name":"%1","passwd":"N3w-Secret!"}])").arg(own);
  row("changePassword own", "admin", change(own), pwFrame, R"(["change_passwd",{"result":"OK"}])", R"("done")");
  // Changing one's own password takes no administrator class, unlike the other account commands
  // that write.
  row("changePassword by User", "user", change(own), pwFrame, R"(["change_passwd",{"result":"OK"}])", R"("done")");
  row("changePassword refused word", "admin", change(own), pwFrame, R"(["change_passwd",{"result":"ng_passwd"}])",
      R"("refused ng_passwd")");
  row("changePassword NG", "admin", change(own), pwFrame, R"(["change_passwd",{"result":"NG"}])", R"("refused NG")");
  // Even an administrator with user_reg cannot change another account's password this way. The
  // call stops before the message, so the password typed in never leaves the program.
  row("changePassword other account", "admin", change("bob"), "", "", R"("not sent no_right")");
}

// ---- Favourites ----------------------------------------------------------------------------

void TstCommandSet::favorites_data() {
  addColumns();
  // Every profile logs in with the favourites device p1, group g1, scene s1.
  const QString held = R"(["p1"],["g1"],["s1"])";
  // withFavorites() adds the three lists to each result, so a row shows both what the caller is
  // told and what the model holds afterwards.
  const Call update = [](ZelmoController& c) { return withFavorites(c, asValue(c.accounts().updateFavorite())); };
  const QString getFrame = R"(["get_favorite"])";
  // A good reply replaces all three lists. The empty scene list is taken over too: s1 is gone
  // afterwards.
  row("updateFavorite", "admin", update, getFrame, R"(["get_favorite",{"device":["p2"],"group":["g2"],"scene":[]}])",
      R"(["done",["p2"],["g2"],[]])");
  // Missing keys count as empty lists, so an empty object is a valid answer that clears all the
  // favourites. It does not mean "no change".
  row("updateFavorite empty reply", "admin", update, getFrame, R"(["get_favorite",{}])", R"(["done",[],[],[]])");
  // An "error" key whose value is null is no error, even in first place. The reply is read
  // normally: p3 becomes the device list and the two missing lists become empty.
  row("updateFavorite error null", "admin", update, getFrame, R"(["get_favorite",{"error":null,"device":["p3"]}])",
      R"(["done",["p3"],[],[]])");
  row("updateFavorite error", "admin", update, getFrame, R"(["get_favorite",{"error":"busy"}])",
      QString(R"(["refused error",%1])").arg(held));
  // The refusal must not be read as favourites. As the object has none of the three keys, doing so
  // would clear everything, just like the empty reply above.
  row("updateFavorite NG keeps favourites", "admin", update, getFrame, R"(["get_favorite",{"result":"NG"}])",
      QString(R"(["refused NG",%1])").arg(held));
  row("updateFavorite not an object", "admin", update, getFrame, R"(["get_favorite",["p9"]])",
      QString(R"(["refused bad_reply",%1])").arg(held));
  // The favourites from the login stay available while offline; only the refresh fails.
  row("updateFavorite not logged in", "offline", update, "", "", QString(R"(["not sent offline",%1])").arg(held));

  // Sends an empty group list on purpose, so the rows can tell "set to nothing" from "left as it
  // was".
  const auto set = [](QString name) -> Call {
    return [name](ZelmoController& c) {
      return withFavorites(
          c, asValue(c.accounts().setFavorite(name, {.device = {"p7", "p8"}, .group = {}, .scene = {"s7"}})));
    };
  };
  const QString own = test::CommandBench::kAccountName;
  const QString setFrame =
      QString(R"(["set_favorite",{"name":"%1","favorite":{"device":["p7","p8"],"group":[],"scene":["s7"]}}])").arg(own);
  // After "OK" the model holds the lists that were sent, without another read. The empty group
  // list replaces g1.
  row("setFavorite", "admin", set(own), setFrame, R"(["set_favorite",{"result":"OK"}])",
      R"(["done",["p7","p8"],[],["s7"]])");
  // A word other than "OK" is a refusal: the held favourites stay.
  row("setFavorite controller word", "admin", set(own), setFrame, R"(["set_favorite",{"result":"no_acname"}])",
      QString(R"(["refused no_acname",%1])").arg(held));
  row("setFavorite NG", "admin", set(own), setFrame, R"(["set_favorite",{"result":"NG"}])",
      QString(R"(["refused NG",%1])").arg(held));
  // Favourites can be written for the own account only. The attempt leaves the model alone as
  // well, so the lists held are unchanged.
  row("setFavorite other account", "admin", set("bob"), "", "", QString(R"(["not sent no_right",%1])").arg(held));
}

// ---- Groups and scenes ---------------------------------------------------------------------

void TstCommandSet::groupsAndScenes_data() {
  addColumns();
  // Sets one target and leaves the other empty, which the frame shows as "p1" for temp_targ and
  // null for value_targ.
  const auto add = [](QString name) -> Call {
    return [name](ZelmoController& c) {
      return asValue(c.equipment().addGroup(
          {.name = name, .icon = "DefaultGrp.png", .mp = {"p1", "p2"}, .tempTarg = "p1", .valueTarg = {}}));
    };
  };
  const auto addFrame = [](const QString& name) {
    return QString(R"(["group",["add",{"name":"%1","icon":"DefaultGrp.png","mp":["p1","p2"],)"
                   R"("temp_targ":"p1","value_targ":null}]])")
        .arg(name);
  };
  const QString addOk = R"(["group",["add",{"result":"OK"}]])";
  row("addGroup", "admin", add("Floor 1"), addFrame("Floor 1"), addOk, R"("done")");
  row("addGroup NG", "admin", add("Floor 1"), addFrame("Floor 1"), R"(["group",["add",{"result":"NG"}]])",
      R"("refused NG")");
  // Groups are reserved for administrators, in contrast to the scenes further down, which a User
  // may add, change and delete.
  row("addGroup by User", "user", add("Floor 1"), "", "", R"("not sent no_right")");
  row("addGroup name 0", "admin", add(""), "", "", R"("not sent wrong_name")");
  row("addGroup name 1", "admin", add("F"), addFrame("F"), addOk, R"("done")");
  row("addGroup name 50", "admin", add(kName50), addFrame(kName50), addOk, R"("done")");
  row("addGroup name 51", "admin", add(kName51), "", "", R"("not sent wrong_name")");
  row("addGroup name 50 with emoji", "admin", add(kEmoji50), addFrame(kEmoji50), addOk, R"("done")");
  row("addGroup name 51 with emoji", "admin", add(kEmoji51), "", "", R"("not sent wrong_name")");
  row("addGroup not logged in", "offline", add("Floor 1"), "", "", R"("not sent offline")");

  const Call modify = [](ZelmoController& c) {
    return asValue(
        c.equipment().modifyGroup("g1", {.name = "Floor 2", .icon = "Office.png", .mp = {"p3"}, .valueTarg = "p3"}));
  };
  // The id and the new values travel as a two-element array, ["g1",{...}]. Scenes and programs use
  // an object keyed by the id instead, so the message builders are not interchangeable.
  const QString modifyFrame = R"(["group",["modify",["g1",{"name":"Floor 2","icon":"Office.png","mp":["p3"],)"
                              R"("temp_targ":null,"value_targ":"p3"}]]])";
  row("modifyGroup", "admin", modify, modifyFrame, R"(["group",["modify",{"result":"OK"}]])", R"("done")");
  row("modifyGroup NG", "admin", modify, modifyFrame, R"(["group",["modify",{"result":"NG"}]])", R"("refused NG")");
  row("modifyGroup by User", "user", modify, "", "", R"("not sent no_right")");
  const Call modify51 = [](ZelmoController& c) {
    return asValue(c.equipment().modifyGroup("g1", {.name = kName51, .icon = "Office.png"}));
  };
  row("modifyGroup name 51", "admin", modify51, "", "", R"("not sent wrong_name")");

  // A delete carries only the id as a bare string, with no object around it.
  const Call del = [](ZelmoController& c) { return asValue(c.equipment().deleteGroup("g1")); };
  row("deleteGroup", "admin", del, R"(["group",["delete","g1"]])", R"(["group",["delete",{"result":"OK"}]])",
      R"("done")");
  row("deleteGroup by User", "user", del, "", "", R"("not sent no_right")");

  // Scenes: any account; a new scene teaches an unknown own account id.
  const auto addScene = [](QString name) -> Call {
    // withAccountId() adds the id the controller object holds after the call, which makes the
    // learning step visible in the result.
    return [name](ZelmoController& c) {
      return withAccountId(
          c,
          asValue(c.equipment().addScene(
              {.name = name, .icon = "DefaultScene.png", .action = obj(R"({"p1":{"stat":"on"},"p2":{"sp":22.0}})")})));
    };
  };
  const auto sceneFrame = [](const QString& name) {
    return QString(R"(["scene",["add_scene",{"name":"%1","icon":"DefaultScene.png",)"
                   R"("action":{"p1":{"stat":"on"},"p2":{"sp":22.0}}}]])")
        .arg(name);
  };
  // The record in the reply is always named "Morning", also for rows that send "M" or a
  // 50-character name. Those rows still succeed, so for scenes the returned name is not compared
  // with the one sent.
  const QString byU7 = R"(["scene",["add_scene",{"s9":{"name":"Morning","owner":"u7"}}]])";
  // The user profile starts with an empty account id. The owner "u7" of the new scene can only be
  // the account that just created it, so it is taken over.
  row("addScene learns account id", "user", addScene("Morning"), sceneFrame("Morning"), byU7, R"(["done","u7"])");
  // The admin profile already has the id "1". A reply naming another owner must not overwrite it.
  row("addScene keeps known account id", "admin", addScene("Morning"), sceneFrame("Morning"), byU7, R"(["done","1"])");
  // "Admin" as the owner is not taken as an account id, so the id stays empty although the scene
  // was created.
  row("addScene owner Admin", "user", addScene("Morning"), sceneFrame("Morning"),
      R"(["scene",["add_scene",{"s9":{"owner":"Admin"}}]])", R"(["done",""])");
  row("addScene NG", "user", addScene("Morning"), sceneFrame("Morning"), R"(["scene",["add_scene",{"result":"NG"}]])",
      R"(["refused NG",""])");
  // Without a scene record there is no proof that anything was created, so the empty object is
  // refused and no id is learned.
  row("addScene empty reply", "user", addScene("Morning"), sceneFrame("Morning"), R"(["scene",["add_scene",{}]])",
      R"(["refused bad_reply",""])");
  row("addScene name 0", "user", addScene(""), "", "", R"(["not sent wrong_name",""])");
  row("addScene name 1", "user", addScene("M"), sceneFrame("M"), byU7, R"(["done","u7"])");
  row("addScene name 50", "user", addScene(kName50), sceneFrame(kName50), byU7, R"(["done","u7"])");
  row("addScene name 51", "user", addScene(kName51), "", "", R"(["not sent wrong_name",""])");
  row("addScene name 50 with emoji", "user", addScene(kEmoji50), sceneFrame(kEmoji50), byU7, R"(["done","u7"])");

  const Call modifyScene = [](ZelmoController& c) {
    return asValue(
        c.equipment().modifyScene("s1", {.name = "Evening", .icon = "Moon.png", .owner = "u7", .action = {}}));
  };
  // Unlike addScene, the message is keyed by the scene id and carries the owner. An empty action
  // is sent as {} and not left out.
  const QString modifySceneFrame =
      R"(["scene",["modify_scene",{"s1":{"name":"Evening","icon":"Moon.png","owner":"u7","action":{}}}]])";
  row("modifyScene by User", "user", modifyScene, modifySceneFrame, R"(["scene",["modify_scene",{"result":"OK"}]])",
      R"("done")");
  row("modifyScene NG", "admin", modifyScene, modifySceneFrame, R"(["scene",["modify_scene",{"result":"NG"}]])",
      R"("refused NG")");
  const Call modifyScene51 = [](ZelmoController& c) {
    return asValue(c.equipment().modifyScene("s1", {.name = kName51}));
  };
  row("modifyScene name 51", "admin", modifyScene51, "", "", R"("not sent wrong_name")");

  const Call deleteScene = [](ZelmoController& c) { return asValue(c.equipment().deleteScene("s1")); };
  row("deleteScene by User", "user", deleteScene, R"(["scene",["delete_scene","s1"]])",
      R"(["scene",["delete_scene",{"result":"OK"}]])", R"("done")");
  row("deleteScene not logged in", "offline", deleteScene, "", "", R"("not sent offline")");
}

// ---- Documents, temperature unit, update -------------------------------------------------

void TstCommandSet::documents_data() {
  addColumns();
  // The caller gets the content of "data" alone, without the wrapper that holds the result.
  const Call read = [](ZelmoController& c) { return asValue(c.documents().readJsonFile("layout_list.json")); };
  const QString readFrame = R"(["read_json",{"name":"layout_list.json"}])";
  row("readJsonFile", "user", read, readFrame, R"(["read_json",{"result":"OK","data":{"l1":{"name":"Lobby"}}}])",
      R"({"l1":{"name":"Lobby"}})");
  // No such document: answered, with null, so that it may be written.
  row("readJsonFile without data", "user", read, readFrame, R"(["read_json",{"result":"OK"}])", "null");
  // A refused read has to stay distinct from the null of a missing document. Otherwise a caller
  // could take a failure for "nothing there yet" and write over an existing document.
  row("readJsonFile NG", "user", read, readFrame, R"(["read_json",{"result":"NG"}])", R"("refused NG")");
  row("readJsonFile not an object", "user", read, readFrame, R"(["read_json",["l1"]])", R"("refused bad_reply")");
  row("readJsonFile not logged in", "offline", read, "", "", R"("not sent offline")");

  // The three numbers check the number form: 1 must stay an integer, and 25.0 must keep its
  // decimal part instead of going out as 25.
  const Call save = [](ZelmoController& c) {
    return asValue(c.documents().saveJsonFile("x.json", obj(R"({"k":[1,2.5,25.0]})")));
  };
  const QString saveFrame = R"(["save_json",{"name":"x.json","data":{"k":[1,2.5,25.0]}}])";
  row("saveJsonFile", "admin", save, saveFrame, R"(["save_json",{"result":"OK"}])", R"("done")");
  row("saveJsonFile error", "admin", save, saveFrame, R"(["save_json",{"error":"disk"}])", R"("refused error")");
  row("saveJsonFile not logged in", "offline", save, "", "", R"("not sent offline")");

  // The image comes back as the data URL text exactly as received; nothing is decoded at this
  // level.
  const auto image = [](QString name) -> Call {
    return [name](ZelmoController& c) { return asValue(c.documents().loadImage(name)); };
  };
  row("loadImage", "user", image("bg.png"), R"(["load_image",{"name":"bg.png"}])",
      R"(["load_image",{"data":"data:image/png;base64,iVBO"}])", R"("data:image/png;base64,iVBO")");
  row("loadImage NG", "user", image("bg.png"), R"(["load_image",{"name":"bg.png"}])",
      R"(["load_image",{"result":"NG"}])", R"("refused NG")");
  // "data" exists but is a number. It is refused rather than converted to the text "42".
  row("loadImage data not text", "user", image("bg.png"), R"(["load_image",{"name":"bg.png"}])",
      R"(["load_image",{"data":42}])", R"("refused bad_reply")");
  // An empty image name gives "invalid", not the "wrong_name" used for the names of accounts,
  // groups and programs.
  row("loadImage empty name", "user", image(""), "", "", R"("not sent invalid")");

  const Call unit = [](ZelmoController& c) { return asValue(c.documents().getTempUnit()); };
  row("getTempUnit", "user", unit, R"(["get_temp_unit"])", R"(["get_temp_unit",{"temp_unit":"F"}])", R"("F")");
  // A reply without the key still counts as answered and yields "C". The default applies only
  // there: the NG row below is refused and gives no unit at all.
  row("getTempUnit absent", "user", unit, R"(["get_temp_unit"])", R"(["get_temp_unit",{}])", R"("C")");
  row("getTempUnit NG", "user", unit, R"(["get_temp_unit"])", R"(["get_temp_unit",{"result":"NG"}])",
      R"("refused NG")");
  row("getTempUnit not logged in", "offline", unit, "", "", R"("not sent offline")");

  // The meaning is turned round between message and result: the controller's "OK" says that an
  // update exists, so isLatest() answers false.
  const Call latest = [](ZelmoController& c) { return asValue(c.documents().isLatest()); };
  row("isLatest update available", "admin", latest, R"(["check_update"])", R"(["check_update",{"result":"OK"}])",
      "false");
  // NG is an answer here and not a refusal: no update is available, so the result is true.
  row("isLatest NG", "admin", latest, R"(["check_update"])", R"(["check_update",{"result":"NG"}])", "true");
  // An error reply is read as "no update" as well, whereas most commands in these tables turn
  // "error" into a refusal.
  row("isLatest error", "admin", latest, R"(["check_update"])", R"(["check_update",{"error":"busy"}])", "true");
  // Nobody was asked, or the reply says nothing: that is no "no new update".
  row("isLatest reply of another form", "admin", latest, R"(["check_update"])", R"(["check_update",[]])",
      R"("refused bad_reply")");
  row("isLatest not logged in", "offline", latest, "", "", R"("not sent offline")");

  const Call update = [](ZelmoController& c) { return asValue(c.documents().update()); };
  row("update", "admin", update, R"(["update"])", R"(["update",{"result":"OK"}])", R"("done")");
  row("update NG", "admin", update, R"(["update"])", R"(["update",{"result":"NG"}])", R"("refused NG")");
}

// ---- Programs ------------------------------------------------------------------------------

void TstCommandSet::schedules_data() {
  addColumns();
  // One request fetches programs, patterns and calendars together, and the caller gets the object
  // with its three parts unchanged.
  const Call get = [](ZelmoController& c) { return asValue(c.programs().getScheduleSettings()); };
  const QString settings = R"({"program":{"1":{"name":"Week"}},"pattern":{},"calendar":{}})";
  row("getScheduleSettings", "admin", get, R"(["schedule",["get_program"]])",
      QString(R"(["schedule",["get_program",%1]])").arg(settings), settings);
  row("getScheduleSettings NG", "admin", get, R"(["schedule",["get_program"]])",
      R"(["schedule",["get_program",{"result":"NG"}]])", R"("refused NG")");
  row("getScheduleSettings by User", "user", get, "", "", R"("not sent no_right")");
  // The account may be entitled and the controller still lack the function. "no_feature" keeps
  // that case apart from the "no_right" that a User gets.
  row("getScheduleSettings without feature", "no-features", get, "", "", R"("not sent no_feature")");

  const auto add = [](QString name) -> Call {
    return [name](ZelmoController& c) {
      return asValue(c.programs().addScheduleProgram(
          {.name = name, .target = {"p1", "g2"}, .action = obj(R"({"pt1":{"exec_dow":[1,2],"exec_cal":[]}})")}));
    };
  };
  // The call does not mention "exec", yet the message says false: a new program is created
  // switched off and needs enableScheduleProgram() or a modify to run.
  const auto addFrame = [](const QString& name) {
    return QString(R"(["schedule",["add_program",{"name":"%1","exec":false,"target":["p1","g2"],)"
                   R"("action":{"pt1":{"exec_dow":[1,2],"exec_cal":[]}}}]])")
        .arg(name);
  };
  // The record is named "n" while some rows send a 50-character name. They still succeed, so for
  // programs the returned name is not checked, in contrast to addActions below.
  const QString added = R"({"9":{"name":"n"}})";
  // The result is the id as text, not the record: the key "9" is a string even though it looks
  // like a number.
  const QString addedId = R"("9")";
  const QString addReply = QString(R"(["schedule",["add_program",%1]])").arg(added);
  row("addScheduleProgram name 50", "admin", add(kName50), addFrame(kName50), addReply, addedId);
  row("addScheduleProgram name 1", "admin", add("n"), addFrame("n"), addReply, addedId);
  row("addScheduleProgram name 0", "admin", add(""), "", "", R"("not sent wrong_name")");
  row("addScheduleProgram name 51", "admin", add(kName51), "", "", R"("not sent wrong_name")");
  row("addScheduleProgram name 50 with emoji", "admin", add(kEmoji50), addFrame(kEmoji50), addReply, addedId);
  // The new id is the key of the reply's record, wherever "result" stands; a reply without a
  // record tells no id.
  row("addScheduleProgram record after result", "admin", add("n"), addFrame("n"),
      R"(["schedule",["add_program",{"result":"OK","p7":{"name":"n"}}]])", R"("p7")");
  row("addScheduleProgram reply without record", "admin", add("n"), addFrame("n"),
      R"(["schedule",["add_program",{"result":"OK"}]])", R"("refused bad_reply")");
  row("addScheduleProgram NG", "admin", add("n"), addFrame("n"), R"(["schedule",["add_program",{"result":"NG"}]])",
      R"("refused NG")");
  row("addScheduleProgram by User", "user", add("Week"), "", "", R"("not sent no_right")");
  row("addScheduleProgram without feature", "no-features", add("Week"), "", "", R"("not sent no_feature")");

  // Here the caller does pass the exec state, as an argument separate from the program's own data.
  // It ends up inside the record, between name and target.
  const Call modify = [](ZelmoController& c) {
    return asValue(c.programs().modifyScheduleProgram("3", true, {.name = "Week", .target = {"p1"}, .action = {}}));
  };
  const QString modifyFrame =
      R"(["schedule",["modify_program",{"3":{"name":"Week","exec":true,"target":["p1"],"action":{}}}]])";
  row("modifyScheduleProgram", "admin", modify, modifyFrame, R"(["schedule",["modify_program",{"result":"OK"}]])",
      R"("done")");
  row("modifyScheduleProgram NG", "admin", modify, modifyFrame, R"(["schedule",["modify_program",{"result":"NG"}]])",
      R"("refused NG")");
  row("modifyScheduleProgram without feature", "no-features", modify, "", "", R"("not sent no_feature")");

  const Call del = [](ZelmoController& c) { return asValue(c.programs().deleteScheduleProgram("3")); };
  row("deleteScheduleProgram", "admin", del, R"(["schedule",["delete_program","3"]])",
      R"(["schedule",["delete_program",{"result":"OK"}]])", R"("done")");
  row("deleteScheduleProgram by User", "user", del, "", "", R"("not sent no_right")");

  // Switching a program sends only the id and an "enable" key. The same state is called "exec" in
  // the add and modify messages.
  const Call enable = [](ZelmoController& c) { return asValue(c.programs().enableScheduleProgram("3", true)); };
  row("enableScheduleProgram", "admin", enable, R"(["schedule",["enable",{"3":{"enable":true}}]])",
      R"(["schedule",["enable",{"result":"OK"}]])", R"("done")");
  row("enableScheduleProgram without feature", "no-features", enable, "", "", R"("not sent no_feature")");

  // A pattern's action is keyed by time of day, whereas a program's action is keyed by pattern id.
  const auto addPattern = [](QString name) -> Call {
    return [name](ZelmoController& c) {
      return asValue(c.programs().addActions({.name = name, .action = obj(R"({"08:00":{"stat":"on"}})")}));
    };
  };
  const auto patternFrame = [](const QString& name) {
    return QString(R"(["schedule",["add_pattern",{"name":"%1","action":{"08:00":{"stat":"on"}}}]])").arg(name);
  };
  const QString pattern = R"({"12":{"name":"Day","action":{}}})";
  row("addActions", "admin", addPattern("Day"), patternFrame("Day"),
      QString(R"(["schedule",["add_pattern",%1]])").arg(pattern), R"("12")");
  // A new pattern comes back first, with the name sent.
  row("addActions record of another name", "admin", addPattern("Day"), patternFrame("Day"),
      R"(["schedule",["add_pattern",{"12":{"name":"Night","action":{}}}]])", R"("refused bad_reply")");
  // The same order of keys is accepted by addScheduleProgram, which looks past "result" for the
  // record. Here only the first entry is considered, and "result" is not a pattern named "Day".
  row("addActions record after result", "admin", addPattern("Day"), patternFrame("Day"),
      R"(["schedule",["add_pattern",{"result":"OK","12":{"name":"Day","action":{}}}]])", R"("refused bad_reply")");
  row("addActions name 51", "admin", addPattern(kName51), "", "", R"("not sent wrong_name")");
  const Call modifyPattern = [](ZelmoController& c) {
    return asValue(c.programs().modifyActions("12", {.name = "Day", .action = obj(R"({"18:00":{"stat":"off"}})")}));
  };
  row("modifyActions", "admin", modifyPattern,
      R"(["schedule",["modify_pattern",{"12":{"name":"Day","action":{"18:00":{"stat":"off"}}}}]])",
      R"(["schedule",["modify_pattern",{"result":"OK"}]])", R"("done")");
  const Call deletePattern = [](ZelmoController& c) { return asValue(c.programs().deleteActions("12")); };
  row("deleteActions", "admin", deletePattern, R"(["schedule",["delete_pattern","12"]])",
      R"(["schedule",["delete_pattern",{"result":"OK"}]])", R"("done")");

  // Dates and weekdays are two separate objects, and both are passed through to the message as
  // given.
  const auto addCalendar = [](QString name) -> Call {
    return [name](ZelmoController& c) {
      return asValue(
          c.programs().addCalendar({.name = name, .date = obj(R"({"1":[1,15]})"), .dow = obj(R"({"last":[0]})")}));
    };
  };
  const QString calendar = R"({"c4":{"name":"Holidays"}})";
  row("addCalendar", "admin", addCalendar("Holidays"),
      R"(["schedule",["add_calendar",{"name":"Holidays","date":{"1":[1,15]},"dow":{"last":[0]}}]])",
      QString(R"(["schedule",["add_calendar",%1]])").arg(calendar), R"("c4")");
  row("addCalendar name 0", "admin", addCalendar(""), "", "", R"("not sent wrong_name")");
  // Empty objects are sent as {} for both parts, so a calendar can be cleared by a modify and does
  // not keep its old days.
  const Call modifyCalendar = [](ZelmoController& c) {
    return asValue(c.programs().modifyCalendar("c4", {.name = "Holidays", .date = obj("{}"), .dow = obj("{}")}));
  };
  row("modifyCalendar", "admin", modifyCalendar,
      R"(["schedule",["modify_calendar",{"c4":{"name":"Holidays","date":{},"dow":{}}}]])",
      R"(["schedule",["modify_calendar",{"result":"OK"}]])", R"("done")");
  const Call deleteCalendar = [](ZelmoController& c) { return asValue(c.programs().deleteCalendar("c4")); };
  row("deleteCalendar", "admin", deleteCalendar, R"(["schedule",["delete_calendar","c4"]])",
      R"(["schedule",["delete_calendar",{"result":"OK"}]])", R"("done")");
  row("deleteCalendar without feature", "no-features", deleteCalendar, "", "", R"("not sent no_feature")");
}

void TstCommandSet::interlocks_data() {
  addColumns();
  const Call get = [](ZelmoController& c) { return asValue(c.programs().getInterlockSettings()); };
  const QString getFrame = R"(["interlock",["get_program"]])";
  // The controller sends an action as pairs, and the caller gets a map. For p1 the later pair
  // wins, "off" over "on", but p1 keeps its first place ahead of g2. The pair with a null target
  // is dropped, and program 2, which has no action, gets an empty one.
  row("getInterlockSettings pairs to map", "admin", get, getFrame,
      R"(["interlock",["get_program",{"program":{"1":{"name":"Door","exec":true,)"
      R"("action":[["p1",{"stat":"on"}],["g2",{"stat":"off"}],[null,{"stat":"on"}],["p1",{"stat":"off"}]]},)"
      R"("2":{"name":"Empty"}}}]])",
      R"({"program":{"1":{"name":"Door","exec":true,"action":{"p1":{"stat":"off"},"g2":{"stat":"off"}}},)"
      R"("2":{"name":"Empty","action":{}}}})");
  row("getInterlockSettings NG", "admin", get, getFrame, R"(["interlock",["get_program",{"result":"NG"}]])",
      R"("refused NG")");
  // A reply without "program" is a valid answer and stays an empty object. No "program" key is
  // invented for it.
  row("getInterlockSettings without program", "admin", get, getFrame, R"(["interlock",["get_program",{}]])", "{}");
  row("getInterlockSettings not logged in", "offline", get, "", "", R"("not sent offline")");
  row("getInterlockSettings by User", "user", get, "", "", R"("not sent no_right")");
  row("getInterlockSettings without feature", "no-features", get, "", "", R"("not sent no_feature")");

  // The action is handed over as a map, the form getInterlockSettings() returns, so a program that
  // was read can be edited and sent back without converting it by hand.
  const auto add = [](QString name) -> Call {
    return [name](ZelmoController& c) {
      return asValue(c.programs().addInterlockProgram({.name = name,
                                                       .exec = true,
                                                       .execCondition = "all",
                                                       .duration = 30,
                                                       .condition = arr(R"([{"mp":"p1","type":"stat","condition":"=",)"
                                                                        R"("value":{"fix":"on"}}])"),
                                                       .action = obj(R"({"p2":{"stat":"on"},"g3":{"stat":"off"}})")}));
    };
  };
  // The map becomes a list of pairs in the map's own order: p2 first, then g3. The condition list
  // goes out unchanged.
  const auto addFrame = [](const QString& name) {
    return QString(R"(["interlock",["add_program",{"name":"%1","exec":true,"exec_condition":"all","duration":30,)"
                   R"("condition":[{"mp":"p1","type":"stat","condition":"=","value":{"fix":"on"}}],)"
                   R"("action":[["p2",{"stat":"on"}],["g3",{"stat":"off"}]]}]])")
        .arg(name);
  };
  const QString added = R"({"5":{"name":"Door"}})";
  const QString addReply = QString(R"(["interlock",["add_program",%1]])").arg(added);
  row("addInterlockProgram map to pairs", "admin", add("Door"), addFrame("Door"), addReply, R"("5")");
  row("addInterlockProgram name 50", "admin", add(kName50), addFrame(kName50), addReply, R"("5")");
  row("addInterlockProgram name 51", "admin", add(kName51), "", "", R"("not sent wrong_name")");
  row("addInterlockProgram by User", "user", add("Door"), "", "", R"("not sent no_right")");

  // Leaves exec and condition unset, which the message shows as false and an empty list. A modify
  // therefore writes a full record: a field the caller forgets is reset, not kept.
  const Call modify = [](ZelmoController& c) {
    return asValue(c.programs().modifyInterlockProgram(
        "5", {.name = "Door", .execCondition = "2", .duration = 0, .action = obj(R"({"p2":{"stat":"off"}})")}));
  };
  row("modifyInterlockProgram", "admin", modify,
      R"(["interlock",["modify_program",{"5":{"name":"Door","exec":false,"exec_condition":"2","duration":0,)"
      R"("condition":[],"action":[["p2",{"stat":"off"}]]}}]])",
      R"(["interlock",["modify_program",{"result":"OK"}]])", R"("done")");
  row("modifyInterlockProgram without feature", "no-features", modify, "", "", R"("not sent no_feature")");
  const Call del = [](ZelmoController& c) { return asValue(c.programs().deleteInterlockProgram("5")); };
  row("deleteInterlockProgram", "admin", del, R"(["interlock",["delete_program","5"]])",
      R"(["interlock",["delete_program",{"result":"OK"}]])", R"("done")");
  // Uses false where the other program families test true, so the flag is shown to come from the
  // argument and not to be fixed.
  const Call enable = [](ZelmoController& c) { return asValue(c.programs().enableInterlockProgram("5", false)); };
  row("enableInterlockProgram", "admin", enable, R"(["interlock",["enable",{"5":{"enable":false}}]])",
      R"(["interlock",["enable",{"result":"OK"}]])", R"("done")");
  row("enableInterlockProgram by User", "user", enable, "", "", R"("not sent no_right")");
}

void TstCommandSet::emergencyStop_data() {
  addColumns();
  const Call get = [](ZelmoController& c) { return asValue(c.programs().getEmergencyStopSettings()); };
  // The programs are keyed by id directly at the top level, whereas schedules and interlocks keep
  // them under "program".
  const QString programs = R"({"1":{"name":"Fire","exec":true,"trigger":"p9","target":["p1"]}})";
  row("getEmergencyStopSettings", "admin", get, R"(["em_stop",["get_program"]])",
      QString(R"(["em_stop",["get_program",%1]])").arg(programs), programs);
  // All "em_stop" replies share one queue, so a reply of another sub-command can reach it.
  row("getEmergencyStopSettings other sub-command", "admin", get, R"(["em_stop",["get_program"]])",
      R"(["em_stop",["delete_program",{"result":"OK"}]])", R"("refused bad_reply")");
  row("getEmergencyStopSettings without feature", "no-features", get, "", "", R"("not sent no_feature")");

  // No exec state is given, and as with schedules the message carries "exec":false.
  const auto add = [](QString name) -> Call {
    return [name](ZelmoController& c) {
      return asValue(c.programs().addEmergencyStopProgram({.name = name, .trigger = "p9", .target = {"p1", "p2"}}));
    };
  };
  const auto addFrame = [](const QString& name) {
    return QString(R"(["em_stop",["add_program",{"name":"%1","exec":false,"trigger":"p9","target":["p1","p2"]}]])")
        .arg(name);
  };
  const QString added = R"({"2":{"name":"Fire"}})";
  row("addEmergencyStopProgram", "admin", add("Fire"), addFrame("Fire"),
      QString(R"(["em_stop",["add_program",%1]])").arg(added), R"("2")");
  row("addEmergencyStopProgram NG", "admin", add("Fire"), addFrame("Fire"),
      R"(["em_stop",["add_program",{"result":"NG"}]])", R"("refused NG")");
  row("addEmergencyStopProgram name 0", "admin", add(""), "", "", R"("not sent wrong_name")");
  row("addEmergencyStopProgram by User", "user", add("Fire"), "", "", R"("not sent no_right")");

  // The exec state is a separate argument here too, while trigger and target come from the program
  // data.
  const Call modify = [](ZelmoController& c) {
    return asValue(
        c.programs().modifyEmergencyStopProgram("2", true, {.name = "Fire", .trigger = "p9", .target = {"p3"}}));
  };
  const QString modifyFrame =
      R"(["em_stop",["modify_program",{"2":{"name":"Fire","exec":true,"trigger":"p9","target":["p3"]}}]])";
  row("modifyEmergencyStopProgram", "admin", modify, modifyFrame, R"(["em_stop",["modify_program",{"result":"OK"}]])",
      R"("done")");
  // The "OK" alone does not count: the reply belongs to "enable", so it must not confirm a modify.
  // Otherwise a late answer to one command would be reported as the success of another.
  row("modifyEmergencyStopProgram other sub-command", "admin", modify, modifyFrame,
      R"(["em_stop",["enable",{"result":"OK"}]])", R"("refused bad_reply")");
  const Call del = [](ZelmoController& c) { return asValue(c.programs().deleteEmergencyStopProgram("2")); };
  row("deleteEmergencyStopProgram", "admin", del, R"(["em_stop",["delete_program","2"]])",
      R"(["em_stop",["delete_program",{"result":"OK"}]])", R"("done")");
  row("deleteEmergencyStopProgram without feature", "no-features", del, "", "", R"("not sent no_feature")");
  const Call enable = [](ZelmoController& c) { return asValue(c.programs().enableEmergencyStopProgram("2", true)); };
  row("enableEmergencyStopProgram", "admin", enable, R"(["em_stop",["enable",{"2":{"enable":true}}]])",
      R"(["em_stop",["enable",{"result":"OK"}]])", R"("done")");
}

void TstCommandSet::changeover_data() {
  addColumns();
  // This family has its own sub-command words, get_groups, add, modify and delete, without the
  // "_program" ending of the other three.
  const Call get = [](ZelmoController& c) { return asValue(c.programs().getChangeOverSettings()); };
  // Holds a guard_timer of 20, a diff of 1.5 and a hodiff of 3. They come back as stored, although
  // the add and modify messages below write other values.
  const QString groups = R"({"1":{"enable":true,"name":"West","guard_timer":20,"diff":1.5,"hodiff":3}})";
  row("getChangeOverSettings", "admin", get, R"(["changeover",["get_groups"]])",
      QString(R"(["changeover",["get_groups",%1]])").arg(groups), groups);
  row("getChangeOverSettings by User", "user", get, "", "", R"("not sent no_right")");
  row("getChangeOverSettings without feature", "no-features", get, "", "", R"("not sent no_feature")");

  // The unset target has to appear as null, while the weights go out as an object keyed by point.
  const auto add = [](QString name) -> Call {
    return [name](ZelmoController& c) {
      return asValue(c.programs().addChangeOverProgram({.name = name,
                                                        .mode = "vote",
                                                        .points = {"p1", "p2"},
                                                        .target = std::nullopt,
                                                        .heatOverride = true,
                                                        .weight = obj(R"({"p1":2,"p2":1})")}));
    };
  };
  // guard_timer 15, diff 0.75 and hodiff 2 are not part of the call: the command adds them itself.
  // "enable" is false, so a new group starts switched off.
  const auto addFrame = [](const QString& name) {
    return QString(R"(["changeover",["add",{"enable":false,"name":"%1","guard_timer":15,"points":["p1","p2"],)"
                   R"("mode":"vote","target":null,"heat_override":true,"diff":0.75,"hodiff":2,)"
                   R"("weight":{"p1":2,"p2":1}}]])")
        .arg(name);
  };
  const QString added = R"({"3":{"name":"West"}})";
  row("addChangeOverProgram", "admin", add("West"), addFrame("West"),
      QString(R"(["changeover",["add",%1]])").arg(added), R"("3")");
  row("addChangeOverProgram name 51", "admin", add(kName51), "", "", R"("not sent wrong_name")");
  row("addChangeOverProgram without feature", "no-features", add("West"), "", "", R"("not sent no_feature")");

  // The fixed values go out whatever the stored group holds.
  const Call modify = [](ZelmoController& c) {
    return asValue(c.programs().modifyChangeOverProgram(
        "1", true, {.name = "West", .mode = "fix", .points = {"p1"}, .target = "p1", .weight = obj("{}")}));
  };
  // "enable" is true from the argument, and heat_override is false because the call leaves it
  // unset. An empty weight stays an empty object.
  const QString modifyFrame =
      R"(["changeover",["modify",{"1":{"enable":true,"name":"West","guard_timer":15,"points":["p1"],)"
      R"("mode":"fix","target":"p1","heat_override":false,"diff":0.75,"hodiff":2,"weight":{}}}]])";
  row("modifyChangeOverProgram", "admin", modify, modifyFrame, R"(["changeover",["modify",{"result":"OK"}]])",
      R"("done")");
  row("modifyChangeOverProgram NG", "admin", modify, modifyFrame, R"(["changeover",["modify",{"result":"NG"}]])",
      R"("refused NG")");
  row("modifyChangeOverProgram by User", "user", modify, "", "", R"("not sent no_right")");
  const Call del = [](ZelmoController& c) { return asValue(c.programs().deleteChangeOverProgram("1")); };
  row("deleteChangeOverProgram", "admin", del, R"(["changeover",["delete","1"]])",
      R"(["changeover",["delete",{"result":"OK"}]])", R"("done")");
  const Call enable = [](ZelmoController& c) { return asValue(c.programs().enableChangeOverProgram("1", true)); };
  row("enableChangeOverProgram", "admin", enable, R"(["changeover",["enable",{"1":{"enable":true}}]])",
      R"(["changeover",["enable",{"result":"OK"}]])", R"("done")");
  row("enableChangeOverProgram without feature", "no-features", enable, "", "", R"("not sent no_feature")");
}

// Checks the nesting limit from both sides: a document well within it survives saving and reading,
// and one beyond it is stopped before the message, so nothing gets stored that could not be read
// again.
void TstCommandSet::deepDocumentsReadBackOrAreNotWritten() {
  ZelmoController& c = m_bench->controllerFor("admin");
  // Wraps a text in the given number of objects: nest(2) gives {"a":{"a":"leaf"}}. The depth must
  // be at least 1, because as_object() throws on the bare text that nest(0) would leave.
  const auto nest = [](std::size_t depth) {
    bj::value v = "leaf";
    // The inner value is moved into the new object before v takes over that object, so each round
    // adds one level without copying the levels below it.
    for (std::size_t i = 0; i < depth; ++i) v = bj::object{{"a", std::move(v)}};
    return v.as_object();
  };
  // Deeper than the 32 levels a reader used to stop at: written, and read back whole.
  const bj::object deep = nest(40);
  // Clears the record first, so the count after the save covers that one command.
  m_bench->takeReceived();
  m_bench->replyNext(R"(["save_json",{"result":"OK"}])");
  QVERIFY(test::await(c.documents().saveJsonFile("deep.json", deep)).isAnswered());
  QCOMPARE(m_bench->takeReceived().size(), 1);
  // The reply is built from the value and not from text. It has no "result" key, which also shows
  // that "data" alone is enough for a read to succeed.
  m_bench->fake().script().once(
      "read_json", fixtures::Steps{fixtures::Step::reply(bj::array{"read_json", bj::object{{"data", deep}}})});
  // A read that fails would fall back to null and so differ from the document. Comparing the
  // written text covers all 40 levels at once.
  QCOMPARE(json::writeQ(test::await(c.documents().readJsonFile("deep.json")).valueOr(nullptr)), json::writeQ(deep));
  QCOMPARE(m_bench->takeReceived().size(), 1);

  // Too deep to be read back: not written at all.
  QVERIFY(test::await(c.documents().saveJsonFile("deeper.json", nest(json::kMaxDepth))).isNotSent());
  // isNotSent() is only what the caller is told; the empty list confirms it from the controller's
  // side. In a message the document would sit two levels further down, inside the array and its
  // object.
  QCOMPARE(m_bench->takeReceived(), QStringList{});
}

ZELMO_TEST_GUILESS_MAIN(TstCommandSet)

}  // namespace tst_command_set

#include "tst_command_set.moc"
