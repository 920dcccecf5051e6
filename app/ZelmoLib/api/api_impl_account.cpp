// Account information of the login reply and the checks built on it.
#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/connection/zelmo_controller.h"

namespace zelmo {

namespace bj = boost::json;

// buildGroups and buildScenes read the class, rights and functions set here, so this must run
// before a login's lists are built.
void ApiImpl::setAccountInfo(const bj::object& reply) {
  m_accountClass = json::stringOr(reply, "class");
  m_accountId = json::stringOr(reply, "id");
  const auto* auth = json::getObject(reply, "auth");
  m_rights = auth ? *auth : bj::object{};
  const auto* functions = json::getObject(reply, "functions");
  m_functions = functions ? *functions : bj::object{};
  const auto* favorite = json::getObject(reply, "favorite");
  m_favorites = favorite ? *favorite : bj::object{};
  m_favoritesUnread = false;
  // Drops a save the favourite-group rule left under the login before; saveRuleFavorites would
  // otherwise send this login's lists, which the rule has not changed.
  m_favoriteSavePending = false;
}

bool ApiImpl::isAvailable(const QString& feature) const {
  // In a site the site controller's features count, not the manager's.
  if (m_controller.siteId()) {
    const auto* functions = json::getObject(m_controller.siteControllerData(), "functions");
    return functions && json::isTrue(*functions, json::toStd(feature));
  }
  return json::isTrue(m_functions, json::toStd(feature));
}

void ApiImpl::learnAccountId(const QString& id) {
  // addScene and buildScenes pass in scene owners other than "Admin"; the first id kept stays, and
  // later owners are ignored.
  if (m_accountId.isEmpty()) m_accountId = id;
}

bool ApiImpl::allowSpOp() const {
  return !(m_accountClass == QLatin1String("User") && json::isTrue(m_rights, "sp_proh"));
}

bool ApiImpl::allowModeOp() const {
  return !(m_accountClass == QLatin1String("User") && json::isTrue(m_rights, "mode_proh"));
}

// Leaves m_favoriteSavePending alone: a save still waiting sends the lists held when it goes out,
// not those the rule wrote.
void ApiImpl::takeFavorites(bj::object favorites) {
  m_favorites = std::move(favorites);
  m_favoritesUnread = false;
}

QStringList ApiImpl::favoriteDevice() const {
  const auto* list = json::getArray(m_favorites, "device");
  return list ? json::toStringList(*list) : QStringList{};
}

QStringList ApiImpl::favoriteGroup() const {
  const auto* list = json::getArray(m_favorites, "group");
  return list ? json::toStringList(*list) : QStringList{};
}

// saveRuleFavorites sends this with the device and group lists; a missing "scene" goes out as an
// empty list.
QStringList ApiImpl::favoriteScene() const {
  const auto* list = json::getArray(m_favorites, "scene");
  return list ? json::toStringList(*list) : QStringList{};
}

}  // namespace zelmo
