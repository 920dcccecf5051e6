// QOR data queries.
#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/api/data_grids.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/connection/zelmo_controller.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

// Messages and their arguments are built outside the coroutines: g++ 12 cannot keep a
// string literal of a braced list in a coroutine frame.
bj::object period(int fy, int fm, int fd, int ty, int tm, int td) {
  return bj::object{{"fy", fy}, {"fm", fm}, {"fd", fd}, {"ty", ty}, {"tm", tm}, {"td", td}};
}

// The payload's "data" map; none when the payload has no such map, which counts as a
// failed reply.
const bj::object* dataOf(const bj::object& payload) { return json::getObject(payload, "data"); }

}  // namespace

QCoro::Task<bj::object> ApiImpl::getQorData(int fy, int fm, int fd, int ty, int tm, int td, QStringList points) {
  if (!m_controller.isAvailable(QStringLiteral("qor")) && !m_controller.isAvailable(QStringLiteral("qor_billing")))
    co_return bj::object{};
  bj::object merged;
  for (const QStringList& batch : grids::qorBatches(points)) {
    bj::object argument = period(fy, fm, fd, ty, tm, td);
    argument["points"] = json::fromStringList(batch);
    const bj::object payload = co_await _requestFuncData(funcMessage("data", "get_qor", std::move(argument)));
    const auto* data = dataOf(payload);
    // Bills are made from this: a result missing some points must not pass for complete.
    if (!data) co_return bj::object{};
    for (const auto& [pointId, records] : *data) merged[pointId] = records;
  }
  co_return merged;
}

QCoro::Task<QStringList> ApiImpl::getPointListQor() {
  if (!m_controller.isAvailable(QStringLiteral("qor")) && !m_controller.isAvailable(QStringLiteral("qor_billing")))
    co_return QStringList{};
  const bj::array list = co_await _requestFuncDataList(funcMessage("data", "qor_point_list"));
  co_return json::toStringList(list);
}

}  // namespace zelmo
