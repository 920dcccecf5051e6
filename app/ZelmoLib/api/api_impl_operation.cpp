// Equipment operation.
#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/status/status_model_access.h"
#include "ZelmoLib/connection/request_timeout.h"
#include "ZelmoLib/connection/zelmo_controller.h"

namespace zelmo {

namespace bj = boost::json;

bool ApiImpl::isValidName(const QString& name) {
  if (name.isEmpty()) return false;
  // Characters, not UTF-16 units: a character outside the basic plane counts once.
  qsizetype characters = name.size();
  for (qsizetype i = 0; i + 1 < name.size(); ++i)
    if (name[i].isHighSurrogate() && name[i + 1].isLowSurrogate()) --characters;
  return characters <= 50;
}

QCoro::Task<bool> ApiImpl::operate(QString pointId, bj::object attrs) {
  bj::object body;
  body[json::toStd(pointId)] = attrs;
  bj::array message{"op", std::move(body)};
  // Show the request's descriptive attributes (an off timer, say) at once; the live state
  // waits for the controller's push.
  model::showOperatedAttributes(*this, pointId, attrs);
  co_return co_await _sendCommand(std::move(message));
}

QCoro::Task<bool> ApiImpl::groupOperate(QString groupId, bj::object attrs) {
  const std::optional<QStringList> members = model::groupMembers(*this, groupId);
  if (!members) co_return false;
  // Every member's request goes out at once; then their replies are read: the group
  // operation succeeded only when each member took it.
  std::vector<QCoro::Task<bool>> sends;
  for (const QString& pointId : *members) {
    if (model::pointType(*this, pointId) == QLatin1String("Refrige")) continue;
    qCDebug(lcApi).noquote() << "Operate" << pointId << json::writeQ(attrs);
    sends.push_back(operate(pointId, attrs));
  }
  bool all = true;
  bool unanswered = false;
  for (QCoro::Task<bool>& send : sends) {
    try {
      all = co_await std::move(send) && all;
    } catch (const RequestUnanswered& e) {
      qCWarning(lcApi) << "group operation: a member did not answer:" << e.what();
      unanswered = true;
    } catch (const std::exception& e) {
      qCWarning(lcApi) << "group operation: a member failed:" << e.what();
      all = false;
    }
  }
  // A member that may have taken the value leaves the group's outcome unknown, not refused.
  if (unanswered) throw RequestUnanswered();
  co_return all;
}

QCoro::Task<bool> ApiImpl::executeScene(QString sceneId) {
  bj::array message{"scene", bj::array{"exec", json::fromQ(sceneId)}};
  co_return co_await _sendFuncCommand(std::move(message));
}

}  // namespace zelmo
