/*
 * Merges pushed changes into a unit's status map and answers questions about the unit from the map
 * held at that moment. A merge builds a whole new map and publishes it once, so a push of several
 * values reaches listeners as one change. The registry part files each notifier under the key made
 * from its identifier, and the first one filed stays.
 */
#include "ZelmoLib/status/unit_status.h"

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/status_values.h"

namespace zelmo {

namespace bj = boost::json;

UnitStatus::UnitStatus(QString id, bj::object status) : StatusNotifier(std::move(id)) { publish(std::move(status)); }

UnitStatus::~UnitStatus() = default;

void UnitStatus::cos(const bj::object& changes) {
  // Filled at the first real difference: a push that is empty or only repeats held values copies
  // and publishes nothing.
  std::optional<bj::object> next;
  for (const auto& kv : changes) {
    if (kv.value().is_null()) continue;
    const bj::object& base = next ? *next : *state();
    if (status::sameValue(base.if_contains(kv.key()), kv.value())) continue;
    if (!next) next = *state();
    (*next)[kv.key()] = kv.value();
  }
  if (next) publish(std::move(*next));
}

bool UnitStatus::connectionStat() const { return json::isTrue(*state(), "connected"); }

QString UnitStatus::rentStat() const { return json::stringOr(*state(), "rent_stat", QStringLiteral("off")); }

QString UnitStatus::occStat() const { return json::stringOr(*state(), "occ_stat", QStringLiteral("off")); }

bool UnitStatus::remoteRentOperation() const { return json::isTrue(*state(), "rem_rent_op"); }

UnitStatusProvider::UnitStatusProvider()
    : StatusProvider([] { return std::make_shared<UnitStatus>(QStringLiteral("non"), bj::object{}); }) {}

void UnitStatusProvider::add(std::shared_ptr<UnitStatus> status) {
  if (!status) return;
  std::string id = status::key(status->id());
  keepFirst(std::move(id), std::move(status));
}

void UnitStatusProvider::discard() { clearAll(); }

}  // namespace zelmo
