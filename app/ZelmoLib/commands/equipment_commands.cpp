#include "ZelmoLib/commands/equipment_commands.h"

#include <QPointer>
#include <vector>

#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/status/status_model_access.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

bool isAdmin(const ApiImpl& api) { return api.accountClass() == QLatin1String("Admin"); }

bj::value idOrNull(const std::optional<QString>& id) { return id ? json::fromQ(*id) : bj::value(nullptr); }

bj::object groupBody(const GroupDefinition& g) {
  return bj::object{{"name", json::fromQ(g.name)},
                    {"icon", json::fromQ(g.icon)},
                    {"mp", json::fromStringList(g.mp)},
                    {"temp_targ", idOrNull(g.tempTarg)},
                    {"value_targ", idOrNull(g.valueTarg)}};
}

// Why a group change may not go out: the account's class first, then the name.
std::optional<QString> groupRefusal(const ApiImpl& api, const QString* name) {
  if (!isAdmin(api)) return QString::fromLatin1(not_sent::kNoRight);
  if (name && !ApiImpl::isValidName(*name)) return QString::fromLatin1(not_sent::kWrongName);
  return std::nullopt;
}

}  // namespace

QCoro::Task<Sent> EquipmentCommands::operate(QString pointId, bj::object attrs) {
  bj::object body;
  body[json::toStd(pointId)] = attrs;
  bj::array message{"op", std::move(body)};
  // Show the request's descriptive attributes (an off timer, say) at once; the live state
  // waits for the controller's push.
  model::showOperatedAttributes(m_api, pointId, attrs);
  co_return co_await m_api._sendCommand(std::move(message));
}

QCoro::Task<Outcome<GroupOperation>> EquipmentCommands::groupOperate(QString groupId, bj::object attrs) {
  using R = Outcome<GroupOperation>;
  const std::optional<QStringList> members = model::groupMembers(m_api, groupId);
  if (!members) co_return R::notSent(QString::fromLatin1(not_sent::kInvalid));
  // Every member's request goes out at once, as one batch; then each member is judged by what
  // it reports.
  ZelmoController& controller = m_api.controller();
  controller.beginOpBatch();
  std::vector<MemberSend> sends;
  for (const QString& pointId : *members) {
    if (model::pointType(m_api, pointId) == QLatin1String("Refrige")) continue;
    qCDebug(lcApi).noquote() << "Operate" << pointId << json::writeQ(attrs);
    sends.push_back({pointId, operate(pointId, attrs)});
  }
  controller.endOpBatchSending();
  co_return co_await judgeMembers(m_api, std::move(attrs), std::move(sends));
}

QCoro::Task<Sent> EquipmentCommands::executeScene(QString sceneId) {
  co_return co_await m_api._sendFuncCommand(ApiImpl::funcMessage("scene", "exec", json::fromQ(sceneId)));
}

QCoro::Task<Sent> EquipmentCommands::addGroup(GroupDefinition group) {
  if (auto why = groupRefusal(m_api, &group.name)) co_return Sent::notSent(*why);
  co_return co_await m_api._sendFuncCommand(ApiImpl::funcMessage("group", "add", groupBody(group)), true);
}

QCoro::Task<Sent> EquipmentCommands::modifyGroup(QString groupId, GroupDefinition group) {
  if (auto why = groupRefusal(m_api, &group.name)) co_return Sent::notSent(*why);
  // Unlike the other modify commands, the group travels as the pair [id, definition].
  bj::array pair{json::fromQ(groupId), groupBody(group)};
  co_return co_await m_api._sendFuncCommand(ApiImpl::funcMessage("group", "modify", std::move(pair)), true);
}

QCoro::Task<Sent> EquipmentCommands::deleteGroup(QString groupId) {
  if (auto why = groupRefusal(m_api, nullptr)) co_return Sent::notSent(*why);
  co_return co_await m_api._sendFuncCommand(ApiImpl::funcMessage("group", "delete", json::fromQ(groupId)), true);
}

QCoro::Task<Sent> EquipmentCommands::addScene(SceneDefinition scene) {
  if (!ApiImpl::isValidName(scene.name)) co_return Sent::notSent(QString::fromLatin1(not_sent::kWrongName));
  QPointer<ApiImpl> api(&m_api);
  bj::object body{
      {"name", json::fromQ(scene.name)}, {"icon", json::fromQ(scene.icon)}, {"action", std::move(scene.action)}};
  auto reply = co_await m_api._requestFuncData(ApiImpl::funcMessage("scene", "add_scene", std::move(body)));
  if (!reply) co_return Sent(reply);
  // The reply holds the new scene; an empty one is not of the request's form.
  if (reply->empty()) co_return Sent::refused(QStringLiteral("bad_reply"));
  // The reply holds the new scene under its id; its owner is our own account id, unless
  // the scene belongs to the built-in "Admin".
  if (api) {
    const bj::object* created = reply->begin()->value().if_object();
    const QString owner = created ? json::stringOr(*created, "owner") : QString();
    if (!owner.isEmpty() && owner != QLatin1String("Admin")) api->learnAccountId(owner);
  }
  co_return Sent::answered({});
}

QCoro::Task<Sent> EquipmentCommands::modifyScene(QString sceneId, SceneChange scene) {
  if (!ApiImpl::isValidName(scene.name)) co_return Sent::notSent(QString::fromLatin1(not_sent::kWrongName));
  bj::object body;
  body[json::toStd(sceneId)] = bj::object{{"name", json::fromQ(scene.name)},
                                          {"icon", json::fromQ(scene.icon)},
                                          {"owner", json::fromQ(scene.owner)},
                                          {"action", std::move(scene.action)}};
  co_return co_await m_api._sendFuncCommand(ApiImpl::funcMessage("scene", "modify_scene", std::move(body)));
}

QCoro::Task<Sent> EquipmentCommands::deleteScene(QString sceneId) {
  co_return co_await m_api._sendFuncCommand(ApiImpl::funcMessage("scene", "delete_scene", json::fromQ(sceneId)));
}

QCoro::Task<Outcome<bj::object>> EquipmentCommands::storedScene(QString sceneId) {
  auto scenes = co_await m_api._requestFuncData(ApiImpl::funcMessage("scene", "get_scenes"));
  co_return std::move(scenes).then([&sceneId](bj::object all) {
    const bj::object* scene = json::getObject(all, json::toStd(sceneId));
    return scene ? *scene : bj::object{};
  });
}

}  // namespace zelmo
