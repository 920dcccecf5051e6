#pragma once
// Shared rig of the settings page tests: the shared simulated session (a site on the test's
// own loopback address, a logged-in connection made current, a shown root view); plus the dialog
// and click helpers the page tests drive the pages with.
#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <memory>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/settings/settings_parts.h"
#include "fixtures/simulated_session.h"
#include "frame_support.h"
#include "root_view.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace zelmo::test {

// Loopback addresses 127.B.17.N (another test sets its own third number first): discovery
// at 1, one simulator per rig from 2 on.
inline int& settingsSubnet() {
  static int subnet = 17;
  return subnet;
}
inline QHostAddress settingsAddress(int n) { return zelmo::test::loopbackAddress(settingsSubnet(), n); }

// Waits until a page's read of its settings (`load`) has ended, done or failed, and lets the page
// show what came; whether it ended in time.
inline bool loadEnded(const Observable<settings::LoadState>& load) {
  const bool ended = waitUntil([&] { return load.value() != settings::LoadState::Loading; });
  settle();
  return ended;
}

struct SettingsRig : fixtures::SimulatedSession {
  static inline int nextAddress = 2;

  // The demo site, or `content` (a generated site of many points).
  explicit SettingsRig(std::optional<boost::json::object> content = std::nullopt)
      : SimulatedSession(settingsAddress(nextAddress++), std::move(content)) {}

  // Logs in as `name` and shows a root view of `size`.
  bool start(const QString& name, const QString& password, QSize size = {1280, 720}) {
    if (!logIn(name, password)) return false;
    // The selected controller's entry holds the account name of the last login.
    const QString mac = QStringLiteral("02:00:00:5a:00:01");
    rsys().localSettings.ctrl[json::toStd(mac)] = boost::json::object{{"user", json::fromQ(name)}};
    rsys().localSettings.selectedController = mac;
    root = shownRoot(size);
    return true;
  }

  // The site's own object (not the simulator's model) and its sections.
  boost::json::object& model() { return site.sim().model().site(); }
  boost::json::object& section(const char* name) { return model()[name].as_object(); }
  boost::json::object& account(const char* id) { return section("accounts")[id].as_object(); }
};

// Whether the dialog on top asks to delete something: it answers with "delete".
inline bool deleteAsked(QWidget* root) {
  QLabel* shown = nullptr;
  for (QLabel* l : root->findChildren<QLabel*>(QStringLiteral("dialogText")))
    if (l->isVisible()) shown = l;
  if (!shown || !shown->parentWidget()) return false;
  for (QAbstractButton* b : shown->parentWidget()->findChildren<QAbstractButton*>(QStringLiteral("delete")))
    if (b->isVisible()) return true;
  return false;
}

}  // namespace zelmo::test
