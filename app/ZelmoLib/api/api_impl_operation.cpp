// Names, controller documents, temperature unit and software update.
#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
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

QCoro::Task<bj::value> ApiImpl::readJsonFile(QString name) {
  bj::array message{"read_json", bj::object{{"name", json::fromQ(name)}}};
  const bj::object payload = co_await _requestData(std::move(message));
  // A failed read and an absent document both give null; the failure is logged as one.
  if (payload.empty()) qCWarning(lcApi) << "document not read:" << name;
  const bj::value* data = json::member(payload, "data");
  co_return data ? *data : bj::value(nullptr);
}

QCoro::Task<bool> ApiImpl::saveJsonFile(QString name, bj::object data) {
  bj::array message{"save_json", bj::object{{"name", json::fromQ(name)}, {"data", std::move(data)}}};
  co_return co_await _sendCommand(std::move(message));
}

QCoro::Task<std::optional<QString>> ApiImpl::loadImage(QString name) {
  if (name.isEmpty()) co_return std::nullopt;
  bj::array message{"load_image", bj::object{{"name", json::fromQ(name)}}};
  const bj::object payload = co_await _requestData(std::move(message));
  co_return json::getString(payload, "data");
}

QCoro::Task<QString> ApiImpl::getTempUnit() {
  bj::array message{"get_temp_unit"};
  const bj::object payload = co_await _requestData(std::move(message));
  co_return json::getString(payload, "temp_unit").value_or(QStringLiteral("C"));
}

QCoro::Task<bool> ApiImpl::isLatest() {
  // The controller accepts "check_update" only when it has an update to install.
  bj::array message{"check_update"};
  co_return !co_await _sendCommand(std::move(message));
}

QCoro::Task<bool> ApiImpl::update() {
  bj::array message{"update"};
  co_return co_await _sendCommand(std::move(message));
}

}  // namespace zelmo
