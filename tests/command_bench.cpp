/*
 * Runs a scripted fake controller and a real connection that logs in to it, so that a test can
 * send commands and compare the text that arrived. Discovery is configured first, then a bench is
 * built, and login must have returned true before a connection is asked for. Login scripts the
 * replies, starts the fake listening, connects through the process-wide state and builds a second
 * connection that stays logged out. After that a test picks a profile, arms a reply, sends, and
 * takes the messages counted from m_seen.
 */
#include "command_bench.h"

#include <QTest>
#include <chrono>

#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/api/account_info.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/timing.h"
#include "fixtures/controller_entry.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace zelmo::test {

namespace bj = boost::json;
using namespace std::chrono_literals;
using fixtures::Step;
using fixtures::Steps;

CommandBench::CommandBench(int firstAddress, int controllerAddress)
    : m_first(firstAddress),
      m_fake(std::make_unique<fixtures::FakeController>(
          address(controllerAddress ? controllerAddress : firstAddress + 2))) {
  // The number becomes the last MAC byte in two hex digits: firstAddress 10 with no
  // controllerAddress gives n = 12 and a MAC ending in 0c.
  const int n = controllerAddress ? controllerAddress : firstAddress + 2;
  m_fake->identity().mac = QStringLiteral("02:00:00:04:00:%1").arg(n, 2, 16, QLatin1Char('0'));
}

CommandBench::~CommandBench() {
  // Clears the process-wide current connection only while it is still this bench's, so one that
  // was set later stays.
  if (rsys().current() == m_conn.get()) rsys().setCurrent(nullptr);
  m_conn.reset();
  m_offline.reset();
  m_fake.reset();
}

QHostAddress CommandBench::address(int n) { return zelmo::test::loopbackAddress(4, n); }

void CommandBench::configure(int firstAddress) {
  auto& config = LinkConfig::current();
  config.discoveryAddress = address(firstAddress);
  // Nobody answers there: the stored address is used as it is.
  config.broadcastTarget = address(firstAddress + 1).toString();
  auto& t = Timing::current();
  t.addressRefresh = 20ms;
  t.reconnectShort = 20ms;
  t.reconnectMedium = 20ms;
  t.reconnectLong = 20ms;
}

bool CommandBench::login(const fixtures::ControllerLists& lists, bj::object loginPayload, bool serveLists) {
  if (serveLists) fixtures::serveLists(*m_fake, lists);
  bj::object reply = m_fake->loginOk();
  // A key in loginPayload replaces the same key of the standard reply; the reply's other keys
  // stay.
  for (auto& kv : loginPayload) reply[kv.key()] = kv.value();
  m_fake->script().on("login", Steps{Step::reply(bj::array{"login", reply})});
  if (!m_fake->listen()) return false;

  const auto& id = m_fake->identity();
  // A failed update alone does not end the login: it is enough that a controller is selected.
  if (!test::await(rsys().updateControllerInfo(fixtures::controllerEntry(*m_fake))) && !rsys().selectedController())
    return false;
  if (!rsys().createController()) return false;
  m_conn = rsys().currentShared();
  if (!test::await(m_conn->login(kAccountName, kPassword))) return false;
  // Messages received up to here count as seen, so takeReceived leaves out the login.
  m_seen = m_fake->received().size();

  ZelmoController::Identity offline;
  // The suffix keeps this MAC distinct from that of the logged-in connection.
  offline.macaddr = id.mac + QStringLiteral("-offline");
  offline.ipaddr = address(m_first + 1).toString();
  offline.model = id.model;
  m_offline =
      std::make_unique<ZelmoController>(offline, rsys().logoutReason, rsys().dateTimeInfo, rsys().localSettings);
  return true;
}

// Each call sets the account information anew, so the last profile asked for holds on the shared
// connection.
ZelmoController& CommandBench::controllerFor(const QString& name) {
  if (name == QLatin1String("offline")) {
    ApiImpl::of(*m_offline).account().setAccountInfo(profile(QStringLiteral("admin")));
    return *m_offline;
  }
  ApiImpl::of(*m_conn).account().setAccountInfo(profile(name));
  return *m_conn;
}

void CommandBench::replyNext(const QString& replyText) {
  auto reply = json::parse(replyText);
  if (!reply || !reply->is_array()) {
    // qFail records the failure but does not leave the function, so the return below is needed.
    QTest::qFail("reply is no JSON list", __FILE__, __LINE__);
    return;
  }
  const bj::array& message = reply->get_array();
  m_fake->script().once(json::toQ(json::asStringView(message.at(0)).value_or("")), Steps{Step::reply(message)});
}

QStringList CommandBench::takeReceived() {
  QStringList out;
  const auto& all = m_fake->received();
  // With m_seen at 5 and 8 messages received, this returns those at 5, 6 and 7 and moves m_seen to
  // 8.
  for (std::size_t i = m_seen; i < all.size(); ++i) out << messageText(all[i]);
  m_seen = all.size();
  return out;
}

bj::object CommandBench::profile(const QString& name) {
  // The admin profile is the base that the other names alter; an unknown name returns it
  // unchanged.
  bj::object p{
      {"class", "Admin"},
      {"id", "1"},
      {"auth", bj::object{{"user_reg", true}}},
      {"functions", bj::object{{"group", true},
                               {"scene", true},
                               {"schedule", true},
                               {"interlock", true},
                               {"em_stop", true},
                               {"change_over", true}}},
      {"favorite", bj::object{{"device", bj::array{"p1"}}, {"group", bj::array{"g1"}}, {"scene", bj::array{"s1"}}}}};
  if (name == QLatin1String("admin-noreg")) p["auth"] = bj::object{{"user_reg", false}};
  if (name == QLatin1String("admin-reg-absent")) p["auth"] = bj::object{};
  if (name == QLatin1String("user")) {
    p["class"] = "User";
    // stable_erase keeps the remaining keys in their order, which a plain erase may change.
    p.stable_erase("id");
  }
  // A feature word false, one null, and the others missing.
  if (name == QLatin1String("no-features"))
    p["functions"] = bj::object{{"schedule", false}, {"interlock", nullptr}, {"em_stop", "true"}};
  return p;
}

// A decrypted message is put together from its word and the payload text as received, since
// writing the parsed payload again could change its spelling. Both arguments go into one arg call,
// so a percent sign in the payload is not taken for a placeholder.
QString messageText(const fixtures::Received& r) {
  if (!r.decrypted) return json::writeQ(r.message);
  return QStringLiteral("[%1,%2]").arg(json::writeQ(r.message.at(0)), r.payloadText);
}

}  // namespace zelmo::test
