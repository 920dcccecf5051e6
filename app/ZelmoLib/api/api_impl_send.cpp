// The five send routines through which every controller operation goes.
#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/connection/zelmo_controller.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

bool isFail(const bj::array& reply) { return ApiImpl::wordOf(reply) == "fail"; }

bool resultIsNg(const bj::value& payload) {
  const auto* o = payload.if_object();
  if (!o) return false;
  const auto* result = json::member(*o, "result");
  return result && result->is_string() && result->get_string() == "NG";
}

bool isMultiSite(const bj::array& message) { return ApiImpl::wordOf(message) == "msm"; }

}  // namespace

std::string ApiImpl::wordOf(const bj::array& message) {
  const auto* first = json::at(message, 0);
  auto word = first ? json::asStringView(*first) : std::nullopt;
  return word ? std::string(*word) : std::string();
}

// Built here, outside the coroutines: g++ 12 cannot keep a string literal of a braced list
// in a coroutine frame.
bj::array ApiImpl::funcMessage(std::string_view family, std::string_view sub) {
  return bj::array{bj::string(family), bj::array{bj::string(sub)}};
}

bj::array ApiImpl::funcMessage(std::string_view family, std::string_view sub, bj::value argument) {
  return bj::array{bj::string(family), bj::array{bj::string(sub), std::move(argument)}};
}

std::string ApiImpl::subCommandOf(const bj::array& request) {
  const auto* payload = json::at(request, 1);
  const auto* inner = payload ? payload->if_array() : nullptr;
  if (!inner) return {};
  if (isMultiSite(request)) {
    // ["msm", [site, [command, argument]]]: the inner command word.
    const auto* innerMessage = json::at(*inner, 1);
    const auto* arr = innerMessage ? innerMessage->if_array() : nullptr;
    return arr ? wordOf(*arr) : std::string();
  }
  return wordOf(*inner);
}

const bj::array* ApiImpl::bodyOf(const bj::array& reply) {
  const auto* payload = json::at(reply, 1);
  const auto* body = payload ? payload->if_array() : nullptr;
  if (body && isMultiSite(reply)) {
    const auto* inner = json::at(*body, 1);
    return inner ? inner->if_array() : nullptr;
  }
  return body;
}

QCoro::Task<bool> ApiImpl::_sendCommand(bj::array message) {
  const std::string word = wordOf(message);
  const bj::array reply = co_await m_controller.sendSync(std::move(message));
  if (isFail(reply) || wordOf(reply) != word) co_return false;
  // The payload's "result" is read, so anything but an object is a failed request.
  const auto* payload = json::at(reply, 1);
  const auto* o = payload ? payload->if_object() : nullptr;
  if (!o || resultIsNg(*payload)) co_return false;
  co_return o->empty() || o->begin()->key() != "error";
}

QCoro::Task<bool> ApiImpl::_sendFuncCommand(bj::array message, bool classCheck) {
  if (classCheck && m_accountClass != QLatin1String("Admin")) co_return false;
  const std::string sub = subCommandOf(message);
  const bj::array reply = co_await m_controller.sendSync(std::move(message));
  if (isFail(reply)) co_return false;
  const auto* body = bodyOf(reply);
  if (!body || wordOf(*body) != sub) co_return false;
  const auto* data = json::at(*body, 1);
  co_return data && data->is_object() && !resultIsNg(*data);
}

QCoro::Task<std::optional<bj::object>> ApiImpl::readData(bj::array message) {
  const std::string word = wordOf(message);
  const bj::array reply = co_await m_controller.sendSync(std::move(message));
  if (isFail(reply) || wordOf(reply) != word) co_return std::nullopt;
  const auto* payload = json::at(reply, 1);
  if (!payload || !payload->is_object() || resultIsNg(*payload)) co_return std::nullopt;
  co_return payload->get_object();
}

QCoro::Task<std::optional<bj::object>> ApiImpl::readFuncData(bj::array message) {
  const std::string sub = subCommandOf(message);
  const bj::array reply = co_await m_controller.sendSync(std::move(message));
  if (isFail(reply)) co_return std::nullopt;
  const auto* body = bodyOf(reply);
  if (!body || wordOf(*body) != sub) co_return std::nullopt;
  const auto* data = json::at(*body, 1);
  if (!data || !data->is_object() || resultIsNg(*data)) co_return std::nullopt;
  co_return data->get_object();
}

QCoro::Task<bj::object> ApiImpl::_requestData(bj::array message) {
  co_return (co_await readData(std::move(message))).value_or(bj::object{});
}

QCoro::Task<bj::object> ApiImpl::_requestFuncData(bj::array message, bool classCheck) {
  if (classCheck && m_accountClass != QLatin1String("Admin")) co_return bj::object{};
  co_return (co_await readFuncData(std::move(message))).value_or(bj::object{});
}

QCoro::Task<std::optional<bj::array>> ApiImpl::readFuncDataList(bj::array message) {
  const std::string sub = subCommandOf(message);
  const bj::array reply = co_await m_controller.sendSync(std::move(message));
  if (isFail(reply)) co_return std::nullopt;
  const auto* body = bodyOf(reply);
  if (!body || wordOf(*body) != sub) co_return std::nullopt;
  const auto* data = json::at(*body, 1);
  if (!data || !data->is_array()) co_return std::nullopt;
  co_return data->get_array();
}

QCoro::Task<bj::array> ApiImpl::_requestFuncDataList(bj::array message) {
  co_return (co_await readFuncDataList(std::move(message))).value_or(bj::array{});
}

}  // namespace zelmo
