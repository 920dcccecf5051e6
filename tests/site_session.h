#pragma once
// A logged-in connection to the simulator for page tests: it records the command words the
// simulator handled and reads back what the site now holds for a point.
#include <QHostAddress>
#include <QStringList>
#include <memory>
#include <optional>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "fixtures/simulated_site.h"
#include "support/test_support.h"

namespace zelmo::test {

struct SiteSession {
  fixtures::SimulatedSite site;
  std::shared_ptr<ZelmoController> conn;
  QStringList words;

  explicit SiteSession(const QHostAddress& address, std::optional<boost::json::object> content = std::nullopt)
      : site(address, std::move(content)) {}
  SiteSession(const SiteSession&) = delete;
  SiteSession& operator=(const SiteSession&) = delete;
  ~SiteSession() {
    if (conn) conn->logout();
    if (rsys().current() == conn.get()) rsys().setCurrent(nullptr);
  }

  // Starts the site and logs in; the connection becomes the current one.
  bool login(const QString& name = fixtures::SimulatedSite::kAdmin,
             const QString& password = fixtures::SimulatedSite::kAdminPassword) {
    if (!site.start()) return false;
    QObject::connect(&site.sim(), &sim::Simulator::requestHandled, &site.sim(),
                     [this](int, const QString& word) { words << word; });
    conn = std::shared_ptr<ZelmoController>(site.connection().release());
    rsys().setCurrent(conn);
    return test::await(conn->login(name, password));
  }
  // How many requests with the command word `word` the simulator handled.
  int count(const QString& word) const { return int(words.count(word)); }
  // What the site holds under `key` for point `id`, as JSON text; empty when it holds nothing.
  QString point(const char* id, const char* key) {
    const boost::json::object* points = json::getObject(site.sim().model().site(), "points");
    const boost::json::object* p = points ? json::getObject(*points, id) : nullptr;
    const boost::json::value* v = p ? json::member(*p, key) : nullptr;
    return v ? QString::fromStdString(json::write(*v)) : QString();
  }
};

}  // namespace zelmo::test
