#include "ZelmoLib/commands/equipment_commands.h"

#include <QPointer>

#include "ZelmoLib/api/account_info.h"
#include "ZelmoLib/api/data_model.h"
#include "ZelmoLib/api/requests.h"
#include "ZelmoLib/commands/account_commands.h"
#include "ZelmoLib/connection/op_tally.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoLib/status/status_model_access.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

bool isAdmin(const AccountInfo& account) { return account.accountClass() == QLatin1String("Admin"); }

bj::value idOrNull(const std::optional<QString>& id) { return id ? json::fromQ(*id) : bj::value(nullptr); }

bj::object groupBody(const GroupDefinition& g) {
  return bj::object{{"name", json::fromQ(g.name)},
                    {"icon", json::fromQ(g.icon)},
                    {"mp", json::fromStringList(g.mp)},
                    {"temp_targ", idOrNull(g.tempTarg)},
                    {"value_targ", idOrNull(g.valueTarg)}};
}

// Why a group change may not go out: the account's class first, then the name.
std::optional<QString> groupRefusal(const AccountInfo& account, const QString* name) {
  if (!isAdmin(account)) return QString::fromLatin1(not_sent::kNoRight);
  if (name && !isValidName(*name)) return QString::fromLatin1(not_sent::kWrongName);
  return std::nullopt;
}

}  // namespace

QCoro::Task<Sent> EquipmentCommands::operate(QString pointId, bj::object attrs) {
  QPointer<DataModel> model(&m_model);
  QPointer<Requests> requests(&m_requests);
  // What the point held of the request's attributes: shown again when nothing tells what it
  // holds now.
  bj::object before;
  if (const auto info = m_model.pointData(pointId))
    for (const auto& kv : attrs)
      if (const bj::value* v = info->if_contains(kv.key())) before[kv.key()] = *v;
  OpSends sends = sendOps(m_controller, m_model, QStringList{pointId}, attrs);
  const std::shared_ptr<OpWindow> window = sends.window;
  const Outcome<GroupOperation> judged = co_await judgeMembers(m_requests, m_model, attrs, std::move(sends));
  const Sent outcome = singleOutcome(judged, window.get());
  if (!outcome.isUnknown() || !model || !requests) co_return outcome;
  // It may yet be carried out: the point shows the attributes as the controller holds them
  // now, read once, and not the choice.
  const Outcome<bj::object> points = co_await requests->_requestData(bj::array{"mplist"});
  if (!model) co_return outcome;
  const bj::object* entry = points ? json::getObject(*points, json::toStd(pointId)) : nullptr;
  const auto status = model->getPointStatusProvider(pointId);
  for (const auto& kv : attrs) {
    const bj::value* held = entry ? entry->if_contains(kv.key()) : nullptr;
    if (!held) held = before.if_contains(kv.key());
    if (!held) continue;
    const bj::object change{{kv.key(), *held}};
    if (status->state()->contains(kv.key()))
      status->cos(change);
    else
      status->updateAttr(change);
  }
  co_return outcome;
}

QCoro::Task<Outcome<GroupOperation>> EquipmentCommands::groupOperate(QString groupId, bj::object attrs) {
  using R = Outcome<GroupOperation>;
  const std::optional<QStringList> members = model::groupMembers(m_model, groupId);
  if (!members) co_return R::notSent(QString::fromLatin1(not_sent::kInvalid));
  QStringList points;
  for (const QString& pointId : *members) {
    if (model::pointType(m_model, pointId) == QLatin1String("Refrige")) continue;
    qCDebug(lcApi).noquote() << "Operate" << pointId << json::writeQ(attrs);
    points << pointId;
  }
  // Every member's request goes out at once; then each member is judged by what it reports.
  OpSends sends = sendOps(m_controller, m_model, points, attrs);
  co_return co_await judgeMembers(m_requests, m_model, std::move(attrs), std::move(sends));
}

QCoro::Task<Sent> EquipmentCommands::executeScene(QString sceneId) {
  co_return co_await m_requests._sendFuncCommand(Requests::funcMessage("scene", "exec", json::fromQ(sceneId)));
}

QCoro::Task<Sent> EquipmentCommands::addGroup(GroupDefinition group) {
  if (auto why = groupRefusal(m_account, &group.name)) co_return Sent::notSent(*why);
  co_return co_await m_requests._sendFuncCommand(Requests::funcMessage("group", "add", groupBody(group)), true);
}

QCoro::Task<Sent> EquipmentCommands::modifyGroup(QString groupId, GroupDefinition group) {
  if (auto why = groupRefusal(m_account, &group.name)) co_return Sent::notSent(*why);
  // Unlike the other modify commands, the group travels as the pair [id, definition].
  bj::array pair{json::fromQ(groupId), groupBody(group)};
  co_return co_await m_requests._sendFuncCommand(Requests::funcMessage("group", "modify", std::move(pair)), true);
}

QCoro::Task<Sent> EquipmentCommands::deleteGroup(QString groupId) {
  if (auto why = groupRefusal(m_account, nullptr)) co_return Sent::notSent(*why);
  co_return co_await m_requests._sendFuncCommand(Requests::funcMessage("group", "delete", json::fromQ(groupId)), true);
}

QCoro::Task<Sent> EquipmentCommands::addScene(SceneDefinition scene) {
  if (!isValidName(scene.name)) co_return Sent::notSent(QString::fromLatin1(not_sent::kWrongName));
  QPointer<Requests> alive(&m_requests);
  bj::object body{
      {"name", json::fromQ(scene.name)}, {"icon", json::fromQ(scene.icon)}, {"action", std::move(scene.action)}};
  auto reply = co_await m_requests._requestFuncData(Requests::funcMessage("scene", "add_scene", std::move(body)));
  if (!reply) co_return Sent(reply);
  // The reply holds the new scene; an empty one is not of the request's form.
  if (reply->empty()) co_return Sent::refused(QStringLiteral("bad_reply"));
  // The reply holds the new scene under its id; its owner is our own account id, unless
  // the scene belongs to the built-in "Admin".
  if (alive) {
    const bj::object* created = reply->begin()->value().if_object();
    const QString owner = created ? json::stringOr(*created, "owner") : QString();
    if (!owner.isEmpty() && owner != QLatin1String("Admin")) m_account.learnAccountId(owner);
  }
  co_return Sent::answered({});
}

QCoro::Task<Sent> EquipmentCommands::modifyScene(QString sceneId, SceneChange scene) {
  if (!isValidName(scene.name)) co_return Sent::notSent(QString::fromLatin1(not_sent::kWrongName));
  bj::object body;
  body[json::toStd(sceneId)] = bj::object{{"name", json::fromQ(scene.name)},
                                          {"icon", json::fromQ(scene.icon)},
                                          {"owner", json::fromQ(scene.owner)},
                                          {"action", std::move(scene.action)}};
  co_return co_await m_requests._sendFuncCommand(Requests::funcMessage("scene", "modify_scene", std::move(body)));
}

QCoro::Task<Sent> EquipmentCommands::deleteScene(QString sceneId) {
  co_return co_await m_requests._sendFuncCommand(Requests::funcMessage("scene", "delete_scene", json::fromQ(sceneId)));
}

QCoro::Task<Outcome<bj::object>> EquipmentCommands::storedScene(QString sceneId) {
  auto scenes = co_await m_requests._requestFuncData(Requests::funcMessage("scene", "get_scenes"));
  co_return std::move(scenes).then([&sceneId](bj::object all) {
    const bj::object* scene = json::getObject(all, json::toStd(sceneId));
    return scene ? *scene : bj::object{};
  });
}

// ---- Refreshes of the model's groups and scenes --------------------------------------

QCoro::Task<Sent> EquipmentCommands::updateGroup() {
  QPointer<DataModel> model(&m_model);
  auto groups = co_await m_requests._requestFuncData(Requests::funcMessage("group", "get_groups"));
  if (!model) co_return Sent::unknown(QString::fromLatin1(unknown_why::kLinkLost));
  if (!groups) co_return Sent(groups);
  // In a site the favourites are the site account's: read them before the group build
  // decides whether every group becomes a favourite.
  if (m_controller.siteId()) {
    const Sent favorites = co_await m_controller.accounts().updateFavorite();
    if (!model) co_return Sent::unknown(QString::fromLatin1(unknown_why::kLinkLost));
    if (favorites.isUnknown()) co_return favorites;
  }
  // The same list again keeps the groups held and the holders pages follow.
  if (!model->keepGroups(*groups)) {
    model->clearGroups();
    model->buildGroups(std::move(*groups));
    co_await model->built();
  }
  if (!model) co_return Sent::unknown(QString::fromLatin1(unknown_why::kLinkLost));
  co_return Sent::answered({});
}

QCoro::Task<Sent> EquipmentCommands::updateScene() {
  QPointer<DataModel> model(&m_model);
  auto scenes = co_await m_requests._requestFuncData(Requests::funcMessage("scene", "get_scenes"));
  if (!model) co_return Sent::unknown(QString::fromLatin1(unknown_why::kLinkLost));
  if (!scenes) co_return Sent(scenes);
  model->buildScenes(std::move(*scenes));
  co_return Sent::answered({});
}

QCoro::Task<Outcome<bj::object>> EquipmentCommands::getPointList() {
  if (!isAdmin(m_account)) co_return Outcome<bj::object>::notSent(QString::fromLatin1(not_sent::kNoRight));
  co_return co_await m_requests._requestData(bj::array{"get_point_list"});
}

}  // namespace zelmo
