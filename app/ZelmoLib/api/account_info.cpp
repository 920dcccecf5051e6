// Account information of the login reply, the checks built on it and the favourite-group rule.
#include "ZelmoLib/api/account_info.h"

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/json_util.h"

namespace zelmo {

namespace bj = boost::json;

// Replaces everything held: a part the reply lacks becomes an empty object, so no rights,
// functions or favourites of the login before survive.
void AccountInfo::setAccountInfo(const bj::object& reply) {
  m_accountClass = json::stringOr(reply, "class");
  m_accountId = json::stringOr(reply, "id");
  const auto* auth = json::getObject(reply, "auth");
  m_rights = auth ? *auth : bj::object{};
  const auto* functions = json::getObject(reply, "functions");
  m_functions = functions ? *functions : bj::object{};
  const auto* favorite = json::getObject(reply, "favorite");
  m_favorites = favorite ? *favorite : bj::object{};
  // A new login's favourites count as read; a mark left over would keep applyFavoriteGroupRule
  // returning false.
  m_favoritesUnread = false;
  m_favoriteSavePending = false;
}

bool AccountInfo::isAvailable(const QString& feature) const {
  // In a site the site controller's features count, not the manager's.
  if (m_controller.siteId()) {
    // Site data without "functions" makes every feature unavailable; m_functions is no fallback
    // here.
    const auto* functions = json::getObject(m_controller.siteControllerData(), "functions");
    return functions && json::isTrue(*functions, json::toStd(feature));
  }
  return json::isTrue(m_functions, json::toStd(feature));
}

void AccountInfo::learnAccountId(const QString& id) {
  if (m_accountId.isEmpty()) m_accountId = id;
}

bool AccountInfo::allowSpOp() const {
  // Refuses only when both hold, class "User" and a true "sp_proh"; an "Admin" with the same flag
  // is still allowed.
  return !(m_accountClass == QLatin1String("User") && json::isTrue(m_rights, "sp_proh"));
}

bool AccountInfo::allowModeOp() const {
  return !(m_accountClass == QLatin1String("User") && json::isTrue(m_rights, "mode_proh"));
}

void AccountInfo::takeFavorites(bj::object favorites) {
  m_favorites = std::move(favorites);
  m_favoritesUnread = false;
}

QStringList AccountInfo::favoriteDevice() const {
  const auto* list = json::getArray(m_favorites, "device");
  return list ? json::toStringList(*list) : QStringList{};
}

QStringList AccountInfo::favoriteGroup() const {
  const auto* list = json::getArray(m_favorites, "group");
  return list ? json::toStringList(*list) : QStringList{};
}

QStringList AccountInfo::favoriteScene() const {
  const auto* list = json::getArray(m_favorites, "scene");
  return list ? json::toStringList(*list) : QStringList{};
}

bool AccountInfo::applyFavoriteGroupRule(const QStringList& ids) {
  if (m_favoritesUnread) return false;
  const bj::array* groups = json::getArray(m_favorites, "group");
  if (groups && !groups->empty()) return false;
  // Written before the empty check, so empty `ids` leave an empty "group" list, which a later call
  // with groups can still fill.
  m_favorites["group"] = json::fromStringList(ids);
  if (ids.isEmpty()) return false;  // nothing changed
  // With ids "1" and "2" and no groups held, both are stored and the save waits for takeRuleSave;
  // a second call finds the list filled and returns false.
  m_favoriteSavePending = true;
  return true;
}

}  // namespace zelmo
