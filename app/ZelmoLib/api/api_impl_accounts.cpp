// The favourite-group rule of the logged-in account's favourites.
#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/commands/account_commands.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/status_model_access.h"
#include "ZelmoLib/connection/zelmo_controller.h"

namespace zelmo {

namespace bj = boost::json;

void ApiImpl::applyFavoriteGroupRule() {
  if (m_favoritesUnread) return;
  const bj::array* groups = json::getArray(m_favorites, "group");
  if (groups && !groups->empty()) return;
  const QStringList ids = model::groupIds(*this);
  m_favorites["group"] = json::fromStringList(ids);
  if (ids.isEmpty()) return;  // nothing changed
  // At a login the groups are built before the connection is ready, when nothing can be
  // sent yet: the save then waits for the ready state.
  m_favoriteSavePending = true;
  if (m_controller.loginStatus().value() == QLatin1String("login")) saveRuleFavorites();
}

void ApiImpl::saveRuleFavorites() {
  if (!m_favoriteSavePending) return;
  m_favoriteSavePending = false;
  // Saved without waiting; its outcome changes nothing here.
  (void)m_controller.accounts().setFavorite(m_controller.accountName(),
                                            FavoriteLists{favoriteDevice(), favoriteGroup(), favoriteScene()});
}

}  // namespace zelmo
