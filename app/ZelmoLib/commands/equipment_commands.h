#pragma once
// Operation of points, groups and scenes, the group and scene lists' changes, and the reads
// that refresh the model's groups and scenes.
#include <QString>
#include <QStringList>
#include <boost/json.hpp>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/api/command_args.h"
#include "ZelmoLib/commands/group_operation.h"
#include "ZelmoLib/connection/outcome.h"
#include "app_export.h"

namespace zelmo {

class Requests;
class DataModel;
class AccountInfo;
class ZelmoController;

class ZELMO_MODEL_EXPORT EquipmentCommands {
 public:
  EquipmentCommands(Requests& requests, DataModel& model, AccountInfo& account, ZelmoController& controller)
      : m_requests(requests), m_model(model), m_account(account), m_controller(controller) {}
  EquipmentCommands(const EquipmentCommands&) = delete;
  EquipmentCommands& operator=(const EquipmentCommands&) = delete;

  // Sends ["op", {pointId: attrs}] after showing the request's non-status attributes in
  // the point's information; live state changes only with the controller's push. Judged as
  // an operation of one member (`judgeMembers`, `singleOutcome`): answered once its state
  // shows it or every reply of its window was "OK", refused when its state shows that it
  // did not take it and the replies came with a refusal, unknown ("unsettled") when its
  // state does not show it after the settling time and replies are missing.
  QCoro::Task<Sent> operate(QString pointId, boost::json::object attrs);
  // Sends the "op" of every member except "Refrige" points at once, then judges each member
  // by what it reports (`judgeMembers`). Answered with the members that did not take it;
  // not sent "invalid" for a group not held, and not sent when no member's request went out.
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

  // Read the groups (scenes) into the model again. A read that is not answered keeps the list
  // held.
  QCoro::Task<Sent> updateGroup();
  QCoro::Task<Sent> updateScene();
  // The point list of the "Admin" account (not sent "no_right" to others).
  QCoro::Task<Outcome<boost::json::object>> getPointList();

 private:
  Requests& m_requests;
  DataModel& m_model;
  AccountInfo& m_account;
  ZelmoController& m_controller;
};

}  // namespace zelmo
