// Creating, changing and deleting groups and scenes. The lists in memory are re-read by
// the pages afterwards; nothing here changes them.
#include <QPointer>

#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/connection/zelmo_controller.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

bj::value idOrNull(const std::optional<QString>& id) { return id ? json::fromQ(*id) : bj::value(nullptr); }

bj::object groupBody(const GroupDefinition& g) {
  return bj::object{{"name", json::fromQ(g.name)},
                    {"icon", json::fromQ(g.icon)},
                    {"mp", json::fromStringList(g.mp)},
                    {"temp_targ", idOrNull(g.tempTarg)},
                    {"value_targ", idOrNull(g.valueTarg)}};
}

}  // namespace

QCoro::Task<bool> ApiImpl::addGroup(GroupDefinition group) {
  if (m_accountClass != QLatin1String("Admin") || !isValidName(group.name)) co_return false;
  bj::array message{"group", bj::array{"add", groupBody(group)}};
  co_return co_await _sendFuncCommand(std::move(message), true);
}

QCoro::Task<bool> ApiImpl::modifyGroup(QString groupId, GroupDefinition group) {
  if (m_accountClass != QLatin1String("Admin") || !isValidName(group.name)) co_return false;
  // Unlike the other modify commands, the group travels as the pair [id, definition].
  bj::array message{"group", bj::array{"modify", bj::array{json::fromQ(groupId), groupBody(group)}}};
  co_return co_await _sendFuncCommand(std::move(message), true);
}

QCoro::Task<bool> ApiImpl::deleteGroup(QString groupId) {
  if (m_accountClass != QLatin1String("Admin")) co_return false;
  bj::array message{"group", bj::array{"delete", json::fromQ(groupId)}};
  co_return co_await _sendFuncCommand(std::move(message), true);
}

// Scenes are open to every account class; which ones a page offers is the page's matter.

QCoro::Task<bool> ApiImpl::addScene(SceneDefinition scene) {
  if (!isValidName(scene.name)) co_return false;
  QPointer<ApiImpl> self(this);
  bj::array message{"scene", bj::array{"add_scene", bj::object{{"name", json::fromQ(scene.name)},
                                                               {"icon", json::fromQ(scene.icon)},
                                                               {"action", std::move(scene.action)}}}};
  const bj::object payload = co_await _requestFuncData(std::move(message));
  if (payload.empty()) co_return false;
  if (!self) co_return true;
  // The reply holds the new scene under its id; its owner is our own account id, unless
  // the scene belongs to the built-in "Admin".
  const bj::object* created = payload.begin()->value().if_object();
  const QString owner = created ? json::stringOr(*created, "owner") : QString();
  if (!owner.isEmpty() && owner != QLatin1String("Admin")) learnAccountId(owner);
  co_return true;
}

QCoro::Task<bool> ApiImpl::modifyScene(QString sceneId, SceneChange scene) {
  if (!isValidName(scene.name)) co_return false;
  bj::object body;
  body[json::toStd(sceneId)] = bj::object{{"name", json::fromQ(scene.name)},
                                          {"icon", json::fromQ(scene.icon)},
                                          {"owner", json::fromQ(scene.owner)},
                                          {"action", std::move(scene.action)}};
  bj::array message{"scene", bj::array{"modify_scene", std::move(body)}};
  co_return co_await _sendFuncCommand(std::move(message));
}

QCoro::Task<bool> ApiImpl::deleteScene(QString sceneId) {
  bj::array message{"scene", bj::array{"delete_scene", json::fromQ(sceneId)}};
  co_return co_await _sendFuncCommand(std::move(message));
}

}  // namespace zelmo
