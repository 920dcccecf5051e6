/*
 * Puts the process-wide state of `rsys()`, `LinkConfig::current()` and `Timing::current()` into a
 * known form, then drives a real login against a scripted fake. `configureShell()` comes first; a
 * `ShellBench` then scripts the fake's answers, starts it and makes it the controller behind
 * `rsys().current()`. For a multi-site test, `serveManager()` has to run before `login()`, which
 * picks how the lists are served by that flag. The free functions at the end inspect and click the
 * resulting pages. Nothing here restores the shared state, so it carries over to later tests in
 * the same executable.
 */
#pragma once
// A logged-in application for the shell page tests: a fake controller on the test's own
// loopback address 127.B.13.N, stored as the selected controller, and the application's
// current connection logged in to it; and a multi-site manager with one site "A".
#include <QAbstractButton>
#include <QTest>
#include <boost/json.hpp>
#include <memory>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/link/zelmo_app_info.h"
#include "ZelmoLib/timing.h"
#include "ZelmoPage/shell/main_page.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/shell/navigation_bar.h"
#include "fixtures/controller_lists.h"
#include "fixtures/fake_controller.h"
#include "frame_support.h"
#include "support/test_key.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace zelmo::test {

namespace bj = boost::json;

inline QHostAddress shell2Loopback(int n) { return zelmo::test::loopbackAddress(13, n); }

// Once per test executable, after `rsys().load()`: discovery on 127.B.13.1 (nobody answers
// at 2), a key pair, short reconnection delays.
inline void configureShell() {
  using namespace std::chrono_literals;
  rsys().localSettings.privateKey = test::testPrivateKeyPem();
  auto& config = LinkConfig::current();
  config.discoveryAddress = shell2Loopback(1);
  config.broadcastTarget = shell2Loopback(2).toString();
  auto& t = Timing::current();
  t.addressRefresh = 20ms;
  t.reconnectShort = 20ms;
  t.reconnectMedium = 20ms;
  t.reconnectLong = 20ms;
}

// Turns words into an object with a `true` member for each: {"group", "", "scene"} gives {"group":
// true, "scene": true}. Empty words are skipped and duplicates collapse into one member.
inline bj::object functionsOf(const QStringList& words) {
  bj::object f;
  for (const QString& w : words)
    if (!w.isEmpty()) f[json::toStd(w)] = true;
  return f;
}

// What the fake reports for one login. `favorite` goes into both the login reply and the
// `get_favorite` reply, so the two agree.
struct ShellSetup {
  QString model = QStringLiteral("alder");
  QString accountClass = QStringLiteral("Admin");
  QStringList functions{QStringLiteral("group"), QStringLiteral("scene")};
  bj::object favorite{{"device", bj::array{"p1", "p2"}}, {"group", bj::array{"grp1"}}, {"scene", bj::array{"scen1"}}};
};

class ShellBench {
 public:
  static inline const QString kUser = QStringLiteral("owner");
  static inline const QString kPassword = QStringLiteral("Shell-Passw0rd!");

  // The fake controller on 127.B.13.n, not yet listening.
  explicit ShellBench(int n) : m_fake(std::make_unique<fixtures::FakeController>(shell2Loopback(n))) {
    // Pads `n` to two decimal digits, so 7 gives 02:00:00:13:00:07. Keep `n` at 99 or below, or
    // the last group grows to three digits.
    m_fake->identity().mac = QStringLiteral("02:00:00:13:00:%1").arg(n, 2, 10, QLatin1Char('0'));
    m_fake->identity().name = QStringLiteral("Office tower");
    lists = fixtures::ControllerLists::sample();
  }

  fixtures::FakeController& fake() { return *m_fake; }
  // Not owned by the bench. Ask again after each `login()`, since that creates the controller
  // anew.
  ZelmoController* conn() const { return rsys().current(); }

  // Answers the login as `setup` says, stores the controller as the selected one and logs
  // the application's current connection in.
  bool login(const ShellSetup& setup) {
    m_fake->identity().model = setup.model;
    // With a manager the lists travel inside `msm` replies instead, built in `answerMsm()`.
    if (!m_msm) fixtures::serveLists(*m_fake, lists);
    bj::object reply = fixtures::loginReply(*m_fake, setup.accountClass);
    reply["functions"] = functionsOf(setup.functions);
    reply["favorite"] = setup.favorite;
    m_fake->script().on("login", fixtures::Steps{fixtures::Step::reply(bj::array{"login", reply})});
    m_fake->script().on("get_favorite",
                        fixtures::Steps{fixtures::Step::reply(bj::array{"get_favorite", setup.favorite})});
    // Listening starts once, so a second `login()` reuses the running fake. After a failed
    // `listen()` the flag stays false and the next call tries again.
    if (!m_listening && !(m_listening = m_fake->listen())) return false;
    bj::object entry{{"macaddr", json::fromQ(m_fake->identity().mac)},
                     {"ipaddr", json::fromQ(m_fake->ip())},
                     {"name", json::fromQ(m_fake->identity().name)},
                     {"model", json::fromQ(setup.model)},
                     {"version", "1.0.0"},
                     {"user", json::fromQ(kUser)}};
    if (!await(rsys().updateControllerInfo(entry))) {
      // Known already: make sure it is the selected one.
      await(rsys().selectController(m_fake->identity().mac));
    }
    // The old connection is logged out before `createController()` sets up the next one.
    if (ZelmoController* old = rsys().current()) old->logout();
    if (!rsys().createController()) return false;
    return await(rsys().current()->login(kUser, kPassword));
  }

  // Makes the fake a multi-site manager whose one site "A" runs `siteFunctions`.
  void serveManager(const QStringList& siteFunctions) {
    // The handler captures `this`, so the bench must stay where it is once this has run.
    m_msm = true;
    m_siteFunctions = siteFunctions;
    m_fake->script().on("msm", [this](const fixtures::Received& r) { return answerMsm(r); });
  }

 private:
  // Unwraps a payload of the form [site, [word, argument]] and wraps the answer the same way:
  // [null, ["get_site"]] is answered by ["msm", [null, ["get_site", {...}]]]. Unknown words and
  // payloads of another shape yield empty steps.
  fixtures::Steps answerMsm(const fixtures::Received& r) const {
    using fixtures::Step;
    using fixtures::Steps;
    const bj::array* payload = r.payload() ? r.payload()->if_array() : nullptr;
    if (!payload || payload->size() < 2 || !(*payload)[1].is_array()) return {};
    const bj::value& site = (*payload)[0];
    const bj::array& inner = (*payload)[1].get_array();
    const std::string word(json::asStringView(inner.at(0)).value_or(""));
    const bj::value* argument = json::at(inner, 1);
    auto reply = [&](bj::array innerReply) {
      return Steps{Step::reply(bj::array{"msm", bj::array{site, std::move(innerReply)}})};
    };
    // A null site addresses the manager itself; any other value is handled by the site words
    // further down, without comparing it to "A".
    if (site.is_null()) {
      if (word == "site_list")
        return reply(bj::array{
            "site_list",
            bj::object{{"A", bj::object{{"attr", bj::object{{"name", "North"}, {"model", "alder"}, {"ver", "2.1"}}},
                                        {"stat", bj::object{{"err", 0}}},
                                        {"mac", "02:00:00:0a:00:01"}}}}});
      if (word == "get_site")
        return reply(bj::array{"get_site", bj::object{{"A", bj::object{{"account", "acctA"}, {"name", "North"}}}}});
      if (word == "controller_info")
        return reply(bj::array{"controller_info",
                               bj::object{{"functions", functionsOf(m_siteFunctions)}, {"account_id", "a-A"}}});
      return {};
    }
    // Some words nest a second one: ["group", ["get_groups"]] gives `subWord` "get_groups". A
    // missing, empty or non-array argument gives "", which matches no branch.
    const bj::array* sub = argument ? argument->if_array() : nullptr;
    const std::string subWord(sub && !sub->empty() ? json::asStringView((*sub)[0]).value_or("") : "");
    if (word == "mplist") return reply(bj::array{"mplist", lists.points});
    if (word == "group" && subWord == "get_groups")
      return reply(bj::array{"group", bj::array{"get_groups", lists.groups}});
    if (word == "scene" && subWord == "get_scenes")
      return reply(bj::array{"scene", bj::array{"get_scenes", lists.scenes}});
    // Fixed and smaller than the default `ShellSetup::favorite`, so a test can tell the site's
    // favorites from the manager's own.
    if (word == "get_favorite")
      return reply(
          bj::array{"get_favorite",
                    bj::object{{"device", bj::array{"p1"}}, {"group", bj::array{"grp1"}}, {"scene", bj::array{}}}});
    // Acknowledged but not stored: a later `get_favorite` still returns the fixed answer.
    if (word == "set_favorite") return reply(bj::array{"set_favorite", bj::object{{"result", "OK"}}});
    return {};
  }

 public:
  // Change these before `login()`. In manager mode they are read at each request, so later changes
  // also show up in the answers.
  fixtures::ControllerLists lists;

 private:
  std::unique_ptr<fixtures::FakeController> m_fake;
  bool m_listening = false;
  bool m_msm = false;
  QStringList m_siteFunctions;
};

// Counts only open routes; one that is still listed but closed is left out.
inline int mainPagesOn(RootView* root) {
  int n = 0;
  for (const auto& r : root->navigator()->routes())
    if (r && r->isOpen() && qobject_cast<MainPage*>(r->content())) ++n;
  return n;
}

// Keys in the order of the bar's buttons. An item with `site` set is listed as "site" whatever its
// key; a null page or a missing bar gives an empty list.
inline QStringList barKeys(MainPage* page) {
  QStringList keys;
  if (ZelmoNavigationBar* bar = page ? page->navigationBar() : nullptr)
    for (NavItemButton* b : bar->buttons()) keys << (b->item().site ? QStringLiteral("site") : b->item().key);
  return keys;
}

// Clicks the first item whose key matches, using the same "site" naming as `barKeys()`. `page`
// must not be null. A failed check returns only from this function, so the calling test runs on
// with the failure recorded.
inline void tapNav(MainPage* page, const QString& key) {
  ZelmoNavigationBar* bar = page->navigationBar();
  QVERIFY(bar);
  for (NavItemButton* b : bar->buttons())
    if ((b->item().site ? QStringLiteral("site") : b->item().key) == key) {
      QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
      return;
    }
  QFAIL(qPrintable(QStringLiteral("no bar item ") + key));
}

// The button `key` ("ok", "cancel") of the dialog on top.
inline QAbstractButton* dialogButton(RootView* root, const QString& key) {
  // Null when no route is open, when the top one is not modal, or when it has no button with that
  // object name.
  Route* top = root->navigator()->top();
  return top && top->kind() == Route::Kind::Modal ? top->findChild<QAbstractButton*>(key) : nullptr;
}

}  // namespace zelmo::test
