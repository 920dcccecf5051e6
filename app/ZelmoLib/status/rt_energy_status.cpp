/*
 * Holds the energy values of all meters as one JSON object: `init` publishes a full state, and
 * each later push is merged into a copy of it, which then takes its place.
 */
#include "ZelmoLib/status/rt_energy_status.h"

#include "ZelmoLib/json_util.h"

namespace zelmo {

namespace bj = boost::json;

RtEnergyStatus::RtEnergyStatus() : StatusNotifier(QStringLiteral("non")) {}

RtEnergyStatus::~RtEnergyStatus() = default;

void RtEnergyStatus::init(bj::object energy) { publish(std::move(energy)); }

namespace {

// Writes `value` at `index` of the meter's list; an index that addresses no element of it
// (or a missing list) changes nothing.
void setAt(bj::object& meter, std::string_view listKey, const bj::value* index, const bj::value& value) {
  if (!index || index->is_null()) return;
  auto* list = json::getArrayMut(meter, listKey);
  const auto i = json::asInt(*index);
  if (!list || !i || *i < 0 || static_cast<std::uint64_t>(*i) >= list->size()) return;
  (*list)[static_cast<std::size_t>(*i)] = value;
}

}  // namespace

void RtEnergyStatus::cos(const bj::object& push) {
  bj::object next = *state();
  for (const auto& kv : push) {
    auto* meter = json::getObjectMut(next, std::string_view(kv.key().data(), kv.key().size()));
    const auto* pushed = kv.value().if_object();
    // A push only updates meters already held: an unknown identifier, or a value that is no
    // object, is skipped.
    if (!meter || !pushed) continue;
    // The month has no list position to follow.
    if (const auto* month = pushed->if_contains("month"); month && !month->is_null()) (*meter)["month"] = *month;
    // With {"day": 7, "day_index": 2}, "day" becomes 7 and so does the third element of "daily";
    // without a usable index only "day" changes.
    if (const auto* day = pushed->if_contains("day"); day && !day->is_null()) {
      (*meter)["day"] = *day;
      setAt(*meter, "daily", pushed->if_contains("day_index"), *day);
    }
    if (const auto* hour = pushed->if_contains("hour"); hour && !hour->is_null()) {
      (*meter)["hour"] = *hour;
      setAt(*meter, "hourly", pushed->if_contains("hour_index"), *hour);
    }
  }
  publish(std::move(next));
}

RtEnergyStatusProvider::RtEnergyStatusProvider() : m_status(std::make_shared<RtEnergyStatus>()) {}

}  // namespace zelmo
