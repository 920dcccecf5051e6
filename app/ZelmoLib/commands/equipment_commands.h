#pragma once
// Operation of points, groups and scenes, and the group and scene lists' changes.
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/api/command_args.h"
#include "ZelmoLib/commands/group_operation.h"
#include "ZelmoLib/connection/outcome.h"
#include "app_export.h"

namespace zelmo {

class ApiImpl;

class ZELMO_MODEL_EXPORT EquipmentCommands {
 public:
  explicit EquipmentCommands(ApiImpl& api) : m_api(api) {}
  EquipmentCommands(const EquipmentCommands&) = delete;
  EquipmentCommands& operator=(const EquipmentCommands&) = delete;

  // Sends ["op", {pointId: attrs}] after showing the request's non-status attributes in
  // the point's information; live state changes only with the controller's push.
  QCoro::Task<Sent> operate(QString pointId, boost::json::object attrs);
  // Starts `operate` for every member except "Refrige" points at once, then judges each
  // member by what it reports (`judgeMembers`). Answered once the requests went out, with
  // the members that did not take it; not sent "invalid" for a group not held, and not sent
  // when no member's request went out.
  QCoro::Task<Outcome<GroupOperation>> groupOperate(QString groupId, boost::json::object attrs);
  QCoro::Task<Sent> executeScene(QString sceneId);

  // Groups: "Admin" only (else not sent "no_right"); a name of 1 to 50 characters (else not
  // sent "wrong_name").
  QCoro::Task<Sent> addGroup(GroupDefinition group);
  QCoro::Task<Sent> modifyGroup(QString groupId, GroupDefinition group);
  QCoro::Task<Sent> deleteGroup(QString groupId);

  // Scenes are open to every account class; which ones a page offers is the page's matter.
  QCoro::Task<Sent> addScene(SceneDefinition scene);
  QCoro::Task<Sent> modifyScene(QString sceneId, SceneChange scene);
  QCoro::Task<Sent> deleteScene(QString sceneId);
  // The scene as the controller stores it, with the actions on every point, also those
  // this account does not see; answered with an empty map when it holds no such scene.
  QCoro::Task<Outcome<boost::json::object>> storedScene(QString sceneId);

 private:
  ApiImpl& m_api;
};

}  // namespace zelmo
