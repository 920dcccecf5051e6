#pragma once
// The demo site behind a proxy that a test cuts, as a controller that freezes mid-save:
// `freezeOn(word, skip)` shortens the keep-alive and cuts the proxy once the site has handled
// the (skip + 1)-th request of `word` (at once without a word: nothing more reaches the site).
// What went through is carried out; its reply and every pong are lost. Once the application
// has noticed the loss the network is back (and the keep-alive as it was), so that it logs in
// again.
#include <QHostAddress>
#include <QSize>
#include <chrono>
#include <memory>
#include <optional>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/settings/credential_store.h"
#include "ZelmoLib/timing.h"
#include "ZelmoPage/scenes/modify_scene_settings.h"
#include "ZelmoPage/scenes/scene_settings_page.h"
#include "fixtures/cut_proxy.h"
#include "fixtures/simulated_site.h"
#include "frame_support.h"
#include "root_view.h"
#include "settings_support.h"
#include "support/test_support.h"
#include "support/timing_scope.h"

namespace zelmo::test {

struct FreezingSite {
  fixtures::SimulatedSite site;
  fixtures::CutProxy proxy;
  QHostAddress proxyAt;
  QString mac;
  std::shared_ptr<ZelmoController> conn;
  std::unique_ptr<RootView> root;
  QString freezeWord;
  int freezeSkip = 0;
  int frozen = 0;                             // requests handled while the proxy was cut
  std::optional<TimingScope> shortKeepAlive;  // while the proxy is cut

  FreezingSite(const QHostAddress& siteAt, const QHostAddress& proxyAddress, QString macAddress)
      : site(siteAt), proxyAt(proxyAddress), mac(std::move(macAddress)) {}
  ~FreezingSite() {
    rsys().clearPages();
    root.reset();
    settle();
    if (conn) conn->logout();
    rsys().setCurrent(nullptr);
    shortKeepAlive.reset();
  }

  // The site behind its proxy, not logged in.
  bool serve() {
    if (!site.start()) return false;
    const quint16 port = LinkConfig::current().controllerPort;
    if (!proxy.listen(proxyAt, port, site.address(), port)) return false;
    QObject::connect(&site.sim(), &sim::Simulator::requestHandled, &proxy, [this](int, const QString& word) {
      if (proxy.isCut()) ++frozen;
      if (freezeWord.isEmpty() || word != freezeWord || freezeSkip-- > 0) return;
      freezeWord.clear();
      cut();
    });
    return true;
  }

  bool start(QSize size = {1280, 720}) {
    if (!serve()) return false;
    ZelmoController::Identity id;
    const auto& ident = site.sim().server().identity();
    id.macaddr = ident.mac;
    id.ipaddr = proxyAt.toString();
    id.model = ident.model;
    id.version = ident.version;
    id.name = ident.name;
    conn = std::make_shared<ZelmoController>(id, rsys().logoutReason, rsys().dateTimeInfo, rsys().localSettings);
    QObject::connect(&conn->loginStatus(), &ObservableBase::changed, &proxy, [this] {
      if (conn->loginStatus().value() == QLatin1String("login") || !proxy.isCut()) return;
      proxy.restore();
      shortKeepAlive.reset();
    });
    if (!fixtures::SimulatedSite::logIn(*conn)) return false;
    rsys().setCurrent(conn);
    rsys().localSettings.ctrl[json::toStd(mac)] =
        boost::json::object{{"user", json::fromQ(fixtures::SimulatedSite::kAdmin)}};
    rsys().localSettings.selectedController = mac;
    root = shownRoot(size);
    return true;
  }

  // A quiet link pings soon; the wait for the pong stays the product's until the proxy is cut,
  // so that a slow pong on a loaded machine does not end the link before the freeze.
  void freezeOn(const QString& word, int skip = 0) {
    using namespace std::chrono_literals;
    auto& t = shortKeepAlive.emplace();
    t->quietLink = 300ms;
    // Something heard: the quiet time restarts at its short length.
    site.sim().push(boost::json::array{"cos", boost::json::object{}});
    settle();
    if (word.isEmpty()) {
      cut();
      return;
    }
    freezeWord = word;
    freezeSkip = skip;
  }

  // The freeze: nothing passes any more, and the next ping's pong is waited for briefly.
  void cut() {
    using namespace std::chrono_literals;
    if (shortKeepAlive) (*shortKeepAlive)->pongWait = 300ms;
    proxy.cut();
  }

  bool loggedInAgain() {
    return waitUntil([&] { return conn->loginStatus().value() == QLatin1String("login") && !proxy.isCut(); });
  }

  // The unknown outcome is told, the link is back and the page has read what the site holds.
  bool unknownThenReread(EditorPage* page) {
    if (!waitUntil([&] { return dialogShows(root.get(), "save_unknown"); })) return false;
    if (dialogShows(root.get(), "set_fail")) return false;
    if (!answerDialog(root.get())) return false;
    if (!waitUntil([&] { return conn->loginStatus().value() == QLatin1String("login"); })) return false;
    return waitUntil([&] { return !page || !page->saveUnsure.value(); });
  }

  // A new scene editor named `name`, with one action that switches "sw1" on, ready to save.
  ModifySceneSettingsPage* newSceneWithOneAction(const QString& name) {
    auto* list = new SceneSettingsPage;
    root->navigator()->pushRoute(list);
    settle();
    list->openEditor(std::nullopt);
    auto* editor = qobject_cast<ModifySceneSettingsPage*>(rsys().pageController.pages().back().data());
    if (!editor) return nullptr;
    editor->ensureBuilt();
    settle();
    editor->name.set(name);
    auto* sheet = qobject_cast<ModifySceneActionPage*>(editor->openAddSheet());
    settle();
    if (!sheet) return nullptr;
    sheet->selection.set("sw1");
    settle();
    if (!sheet->editor()) return nullptr;
    sheet->editor()->state().include("stat")->set(true);
    sheet->editor()->state().stat.set(true);
    if (!clickNamed(sheet, "done")) return nullptr;
    if (!waitUntil([&] { return editor->findChild<QWidget*>("action_sw1") != nullptr; })) return nullptr;
    settle();
    return editor;
  }

  boost::json::object& section(const char* name) { return site.sim().model().site()[name].as_object(); }
  int named(const char* sectionName, const QString& name) {
    int n = 0;
    for (const auto& [id, v] : section(sectionName))
      if (v.is_object() && json::stringOr(v.as_object(), "name") == name) ++n;
    return n;
  }
  QString accountPassword(const QString& name) {
    for (const auto& [id, v] : section("accounts"))
      if (v.is_object() && json::stringOr(v.as_object(), "name") == name)
        return json::stringOr(v.as_object(), "passwd");
    return {};
  }
  std::optional<QString> storedPassword() {
    return test::await(rsys().localSettings.credentials().read(CredentialStore::passwordEntry(mac)));
  }
};

}  // namespace zelmo::test
