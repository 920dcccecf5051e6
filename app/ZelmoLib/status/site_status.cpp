/*
 * Holds one site's entry as published JSON state and merges pushed changes into its "attr" and
 * "stat" sections. The getters read the current state at each call, so they show a change once it
 * is published. The provider hands out these notifiers by identifier, with a default one whose
 * entry is empty.
 */
#include "ZelmoLib/status/site_status.h"

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/status_values.h"

namespace zelmo {

namespace bj = boost::json;

SiteStatus::SiteStatus(QString id, bj::object entry) : StatusNotifier(std::move(id)) { publish(std::move(entry)); }

SiteStatus::~SiteStatus() = default;

void SiteStatus::cos(const bj::object& changes) {
  // Copied from the state when the first change is taken, so a push that changes nothing costs no
  // copy and publishes nothing.
  std::optional<bj::object> next;
  auto section = [&](std::string_view name) -> bj::object* {
    if (!next) next = *state();
    return json::getObjectMut(*next, name);
  };
  for (const auto& kv : changes) {
    const bj::string_view key = kv.key();
    const bj::value& value = kv.value();
    if (key == "size" || key == "location") {
      // Taken as they come, also null or unchanged; a site without "attr" has nowhere to
      // keep them.
      if (!json::getObject(next ? *next : *state(), "attr")) continue;
      (*section("attr"))[key] = value;
      continue;
    }
    const auto* stat = json::getObject(next ? *next : *state(), "stat");
    // A null never clears a held value, and 25.0 over a held 25 counts as no change; a key not yet
    // in "stat" is added.
    if (!stat || value.is_null() || status::sameValue(stat->if_contains(key), value)) continue;
    (*section("stat"))[key] = value;
  }
  if (next) publish(std::move(*next));
}

bj::object SiteStatus::attr() const {
  const auto* a = json::getObject(*state(), "attr");
  return a ? *a : bj::object{};
}

bj::object SiteStatus::stat() const {
  const auto* s = json::getObject(*state(), "stat");
  return s ? *s : bj::object{};
}

namespace {

QString attrText(const bj::object& entry, std::string_view key) {
  const auto* a = json::getObject(entry, "attr");
  return a ? json::stringOr(*a, key) : QString();
}

}  // namespace

QString SiteStatus::version() const { return attrText(*state(), "ver"); }

QString SiteStatus::model() const { return attrText(*state(), "model"); }

QString SiteStatus::name() const { return attrText(*state(), "name"); }

QString SiteStatus::macaddr() const { return json::stringOr(*state(), "mac"); }

SiteStatusProvider::SiteStatusProvider()
    : StatusProvider([] { return std::make_shared<SiteStatus>(QStringLiteral("non"), bj::object{}); }) {}

void SiteStatusProvider::add(std::shared_ptr<SiteStatus> status) {
  if (!status) return;
  // The key is made before `status` is moved from, since the order in which call arguments are
  // evaluated is not fixed.
  std::string id = status::key(status->id());
  replace(std::move(id), std::move(status));
}

}  // namespace zelmo
