// Controller documents that may be written over after they are read.
#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/connection/zelmo_controller.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

// Built outside the coroutines: g++ 12 cannot keep a string literal of a braced list in a
// coroutine frame.
bj::array readRequest(const QString& name) { return bj::array{"read_json", bj::object{{"name", json::fromQ(name)}}}; }

}  // namespace

QCoro::Task<std::optional<bj::value>> ApiImpl::readJsonDocument(QString name) {
  // Read here rather than through the plain document read, which gives null both for a
  // failed request and for a document that does not exist; only the second may be written over.
  const bj::array reply = replyOrFail(co_await m_controller.sendSync(readRequest(name)));
  if (wordOf(reply) != "read_json") co_return std::nullopt;
  const auto* payload = json::at(reply, 1);
  const auto* o = payload ? payload->if_object() : nullptr;
  if (!o) co_return std::nullopt;
  if (const auto result = json::getString(*o, "result"); result && *result == QLatin1String("NG")) co_return std::nullopt;
  const auto* data = json::member(*o, "data");
  co_return data ? *data : bj::value(nullptr);
}

}  // namespace zelmo
