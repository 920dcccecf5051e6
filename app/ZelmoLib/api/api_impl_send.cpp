// The five send routines through which every controller operation goes.
#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/connection/zelmo_controller.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

bool isMultiSite(const bj::array& message) { return ApiImpl::wordOf(message) == "msm"; }

}  // namespace

// Returns a copy, so the word stays usable after the message has been moved into a send. An empty
// array or a first element that is not a string gives an empty word.
std::string ApiImpl::wordOf(const bj::array& message) {
  const auto* first = json::at(message, 0);
  auto word = first ? json::asStringView(*first) : std::nullopt;
  return word ? std::string(*word) : std::string();
}

bj::array ApiImpl::funcMessage(std::string_view family, std::string_view sub) {
  return bj::array{bj::string(family), bj::array{bj::string(sub)}};
}

// Nests the argument beside the sub-command: family "bill", sub "save_tenant" and argument {...}
// give ["bill", ["save_tenant", {...}]]. subCommandOf and bodyOf rely on this shape.
bj::array ApiImpl::funcMessage(std::string_view family, std::string_view sub, bj::value argument) {
  return bj::array{bj::string(family), bj::array{bj::string(sub), std::move(argument)}};
}

// For ["bill", ["load_tenant"]] this gives "load_tenant". If element 1 is not an array the result
// is empty.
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

// Gives the [word, data] part of a reply, one level deeper for a multi-site one: ["msm", [site,
// ["load_tenant", {...}]]] yields ["load_tenant", {...}]. The pointer refers into the reply, which
// must outlive it; null means that the shape does not fit.
const bj::array* ApiImpl::bodyOf(const bj::array& reply) {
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
  // Only the first key counts: {"error": 1} is a refusal, while an object with "error" further
  // back is taken as data.
  if (errorKey && !o.empty() && o.begin()->key() == "error") return QStringLiteral("error");
  return {};
}

// Reason given when a reply came but its word or shape does not fit the request, as distinct from
// the controller's own "NG".
const QString kBadReply = QStringLiteral("bad_reply");

bool isAdmin(const QString& accountClass) { return accountClass == QLatin1String("Admin"); }

}  // namespace

QCoro::Task<Outcome<bj::object>> ApiImpl::_requestData(bj::array message) {
  using R = Outcome<bj::object>;
  // Taken before the send, because the message is moved away there and the reply must be compared
  // with it.
  const std::string word = wordOf(message);
  auto reply = co_await m_controller.sendSync(std::move(message));
  // A failed send is handed on in this routine's own outcome type and not turned into a bad reply.
  if (!reply) co_return R(reply);
  if (wordOf(*reply) != word) co_return R::refused(kBadReply);
  const auto* payload = json::at(*reply, 1);
  const auto* o = payload ? payload->if_object() : nullptr;
  if (!o) co_return R::refused(kBadReply);
  if (auto refusal = refusalOf(*o, false); !refusal.isEmpty()) co_return R::refused(refusal);
  co_return R::answered(*o);
}

QCoro::Task<Sent> ApiImpl::_sendCommand(bj::array message) {
  const std::string word = wordOf(message);
  auto reply = co_await m_controller.sendSync(std::move(message));
  if (!reply) co_return Sent(reply);
  const auto* payload = json::at(*reply, 1);
  const auto* o = payload ? payload->if_object() : nullptr;
  if (wordOf(*reply) != word || !o) co_return Sent::refused(kBadReply);
  // Here a leading "error" key also counts as refusal, which _requestData does not ask for, as its
  // object may be plain data.
  if (auto refusal = refusalOf(*o, true); !refusal.isEmpty()) co_return Sent::refused(refusal);
  co_return Sent::answered({});
}

// Common core of the three func routines below: it sends, matches the inner word and returns
// element 1 of the body, whatever its type. Judging a refusal is left to the callers, since only
// they know which type they expect.
QCoro::Task<Outcome<bj::value>> ApiImpl::funcReply(bj::array message, bool classCheck) {
  using R = Outcome<bj::value>;
  // Decided before anything is sent: with the check on, an account of another class than "Admin"
  // ends here as not sent.
  if (classCheck && !isAdmin(m_accountClass)) co_return R::notSent(not_sent::kNoRight);
  const std::string sub = subCommandOf(message);
  auto reply = co_await m_controller.sendSync(std::move(message));
  if (!reply) co_return R(reply);
  const auto* body = bodyOf(*reply);
  if (!body || wordOf(*body) != sub) co_return R::refused(kBadReply);
  const auto* data = json::at(*body, 1);
  if (!data) co_return R::refused(kBadReply);
  // Copied into the outcome, as data points into the reply, which ends with this coroutine.
  co_return R::answered(*data);
}

QCoro::Task<Sent> ApiImpl::_sendFuncCommand(bj::array message, bool classCheck) {
  auto data = co_await funcReply(std::move(message), classCheck);
  if (!data) co_return Sent(data);
  const auto* o = data->if_object();
  if (!o) co_return Sent::refused(kBadReply);
  if (auto refusal = refusalOf(*o, false); !refusal.isEmpty()) co_return Sent::refused(refusal);
  // Success carries no content; whatever else the controller put into the object is dropped.
  co_return Sent::answered({});
}

QCoro::Task<Outcome<bj::object>> ApiImpl::_requestFuncData(bj::array message, bool classCheck) {
  using R = Outcome<bj::object>;
  auto data = co_await funcReply(std::move(message), classCheck);
  if (!data) co_return R(data);
  const auto* o = data->if_object();
  if (!o) co_return R::refused(kBadReply);
  if (auto refusal = refusalOf(*o, false); !refusal.isEmpty()) co_return R::refused(refusal);
  // The whole object is passed on, including a "result" other than "NG". A reader of a wrapped
  // reply, such as loadReportSettings, has to unwrap "data" itself.
  co_return R::answered(*o);
}

QCoro::Task<Outcome<bj::array>> ApiImpl::_requestFuncDataList(bj::array message) {
  using R = Outcome<bj::array>;
  auto data = co_await funcReply(std::move(message), false);
  if (!data) co_return R(data);
  // An empty array is a valid answer and not a failure.
  if (const auto* list = data->if_array()) co_return R::answered(*list);
  // A refusal comes as an object where the list is expected.
  if (const auto* o = data->if_object(); o && !refusalOf(*o, false).isEmpty()) co_return R::refused(refusalOf(*o, false));
  co_return R::refused(kBadReply);
}

}  // namespace zelmo
