// The five send routines through which every controller operation goes.
#include "ZelmoLib/api/requests.h"

#include "ZelmoLib/api/account_info.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/connection/zelmo_controller.h"

namespace zelmo {

namespace bj = boost::json;

Requests::Requests(ZelmoController& controller, const AccountInfo& account)
    : m_controller(controller), m_account(account) {}

namespace {

bool isMultiSite(const bj::array& message) { return Requests::wordOf(message) == "msm"; }

}  // namespace

std::string Requests::wordOf(const bj::array& message) {
  const auto* first = json::at(message, 0);
  auto word = first ? json::asStringView(*first) : std::nullopt;
  return word ? std::string(*word) : std::string();
}

bj::array Requests::funcMessage(std::string_view family, std::string_view sub) {
  return bj::array{bj::string(family), bj::array{bj::string(sub)}};
}

bj::array Requests::funcMessage(std::string_view family, std::string_view sub, bj::value argument) {
  return bj::array{bj::string(family), bj::array{bj::string(sub), std::move(argument)}};
}

std::string Requests::subCommandOf(const bj::array& request) {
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

const bj::array* Requests::bodyOf(const bj::array& reply) {
  const auto* payload = json::at(reply, 1);
  const auto* body = payload ? payload->if_array() : nullptr;
  if (body && isMultiSite(reply)) {
    const auto* inner = json::at(*body, 1);
    return inner ? inner->if_array() : nullptr;
  }
  return body;
}

namespace {

// The controller's word of refusal in a payload or data object: "result" when it is "NG",
// the first key when it is "error"; empty when it took the request.
QString refusalOf(const bj::object& o, bool errorKey) {
  if (const auto* result = json::member(o, "result"); result && result->is_string() && result->get_string() == "NG")
    return QStringLiteral("NG");
  if (errorKey && !o.empty() && o.begin()->key() == "error") return QStringLiteral("error");
  return {};
}

bool isAdmin(const QString& accountClass) { return accountClass == QLatin1String("Admin"); }

// A reply's payload or data read as an object: refused "bad_reply" when it is none, refused
// with the controller's word when it refuses, else answered with it, moved out of the reply
// (a point list of a large site is megabytes: a copy was a long pause of the window).
Outcome<bj::object> objectOf(bj::value* v, bool errorKey) {
  auto* o = v ? v->if_object() : nullptr;
  if (!o) return Outcome<bj::object>::refused(QString::fromLatin1(refused_why::kBadReply));
  if (auto refusal = refusalOf(*o, errorKey); !refusal.isEmpty()) return Outcome<bj::object>::refused(refusal);
  return Outcome<bj::object>::answered(std::move(*o));
}

// Element `i` of a reply the caller owns, none when it is short.
bj::value* elementOf(bj::array& reply, std::size_t i) { return i < reply.size() ? &reply[i] : nullptr; }

// An answered command brings nothing to read.
Done done(bj::object) { return {}; }

}  // namespace

QCoro::Task<Outcome<bj::object>> Requests::_requestData(bj::array message) {
  using R = Outcome<bj::object>;
  const std::string word = wordOf(message);
  auto reply = co_await m_controller.sendSync(std::move(message));
  if (!reply) co_return R(reply);
  if (wordOf(*reply) != word) co_return R::refused(QString::fromLatin1(refused_why::kBadReply));
  co_return objectOf(elementOf(*reply, 1), false);
}

QCoro::Task<Sent> Requests::_sendCommand(bj::array message) {
  const std::string word = wordOf(message);
  auto reply = co_await m_controller.sendSync(std::move(message));
  if (!reply) co_return Sent(reply);
  if (wordOf(*reply) != word) co_return Sent::refused(QString::fromLatin1(refused_why::kBadReply));
  co_return objectOf(elementOf(*reply, 1), true).then(done);
}

QCoro::Task<Outcome<bj::value>> Requests::funcReply(bj::array message, bool classCheck) {
  using R = Outcome<bj::value>;
  if (classCheck && !isAdmin(m_account.accountClass())) co_return R::notSent(not_sent::kNoRight);
  const std::string sub = subCommandOf(message);
  auto reply = co_await m_controller.sendSync(std::move(message));
  if (!reply) co_return R(reply);
  const auto* body = bodyOf(*reply);
  if (!body || wordOf(*body) != sub) co_return R::refused(QString::fromLatin1(refused_why::kBadReply));
  const auto* data = json::at(*body, 1);
  if (!data) co_return R::refused(QString::fromLatin1(refused_why::kBadReply));
  // Moved out of the reply, which is this call's own: a group list of a large site is a
  // megabyte.
  co_return R::answered(std::move(const_cast<bj::value&>(*data)));
}

QCoro::Task<Sent> Requests::_sendFuncCommand(bj::array message, bool classCheck) {
  auto data = co_await funcReply(std::move(message), classCheck);
  if (!data) co_return Sent(data);
  co_return objectOf(&*data, false).then(done);
}

QCoro::Task<Outcome<bj::object>> Requests::_requestFuncData(bj::array message, bool classCheck) {
  auto data = co_await funcReply(std::move(message), classCheck);
  if (!data) co_return Outcome<bj::object>(data);
  co_return objectOf(&*data, false);
}

QCoro::Task<Outcome<bj::array>> Requests::_requestFuncDataList(bj::array message) {
  using R = Outcome<bj::array>;
  auto data = co_await funcReply(std::move(message), false);
  if (!data) co_return R(data);
  if (const auto* list = data->if_array()) co_return R::answered(*list);
  // A refusal comes as an object where the list is expected; any other object is no list.
  const auto* o = data->if_object();
  const QString refusal = o ? refusalOf(*o, false) : QString();
  co_return R::refused(refusal.isEmpty() ? QString::fromLatin1(refused_why::kBadReply) : refusal);
}

}  // namespace zelmo
