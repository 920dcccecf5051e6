/*
 * Turns each old layout, a flat "target" list of placed items, into a new one whose targets are
 * grouped by kind and id, with one entry per display element. The public overload wires the
 * lookups to the current controller and hands over to the one that does the work. There, the words
 * found inside an item's type string choose both the kind and the elements it places, and the
 * target's own data decides which elements exist at all. Items that cannot be read are skipped one
 * by one, so the rest of the layout survives.
 */
#include "ZelmoPage/legacy.h"

#include <array>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

// Pairs a word searched for in an old item's type with the element key it becomes. The match is
// case-sensitive.
struct ElementWord {
  std::string_view oldWord;
  std::string_view newKey;
};

constexpr ElementWord kLabel{"Label", "label"};
constexpr ElementWord kIcon{"Icon", "icon"};

// The element words of a target beyond label and icon, from its information.
std::vector<ElementWord> elementWords(std::string_view kind, const bj::object& data) {
  // Label and icon come first for every kind, so both entries exist when the conversion later
  // fills in their "additional" value.
  std::vector<ElementWord> words{kLabel, kIcon};
  if (kind == "points") {
    const auto type = json::getString(data, "type").value_or(QString());
    if (type == QLatin1String("Ac")) {
      words.push_back({"Mode", "mode"});
      words.push_back({"Sp", "sp"});
      words.push_back({"Temp", "temp"});
    } else if (type == QLatin1String("Dehumi") || type == QLatin1String("Value") || type == QLatin1String("Level") ||
               type == QLatin1String("LevelSw")) {
      words.push_back({"Av", "av"});
    } else if (type == QLatin1String("SMeter")) {
      words.push_back({"Meter", "meter"});
    }
  } else if (kind == "groups") {
    if (json::isTrue(data, "temp_mon") || json::isTrue(data, "value_mon")) words.push_back({"Option", "option"});
  }
  return words;
}

bj::value memberOrNull(const bj::object& o, std::string_view key) {
  const auto* v = json::member(o, key);
  return v ? *v : bj::value(nullptr);
}

// A position usable as an integer pixel coordinate: a finite number from 0 up to the int
// range. Anything else (negative, NaN, huge) places nothing; the range is checked before
// the cast because converting an out-of-range double is undefined.
std::optional<std::int64_t> position(const bj::object& item, std::string_view key) {
  // The sign is tested before truncation, so -0.5 is refused rather than becoming 0, while 12.9
  // becomes 12.
  const auto v = json::getNumber(item, key);
  if (!v || !std::isfinite(*v) || *v < 0 || *v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::nullopt;
  return static_cast<std::int64_t>(std::trunc(*v));
}

bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

}  // namespace

bj::object Legacy::_info(const bj::object& item, std::int64_t x, std::int64_t y) {
  bj::object element{{"pos", bj::array{x, y}}, {"size", memberOrNull(item, "size")}, {"visible", true}};
  if (const auto* additional = json::member(item, "additional")) element["additional"] = *additional;
  return element;
}

// Placeholder for an element the target can have but no item has placed: it keeps the key present
// while "visible" is false.
bj::object Legacy::_defaultHiddenValues() {
  return bj::object{{"pos", bj::array{0, 0}}, {"size", 3}, {"visible", false}};
}

bj::object Legacy::legacyToNewFormat(const bj::object& layouts) {
  ZelmoController* controller = rsys().current();
  // Without a controller all three lookups are empty, so points, groups and scenes get empty
  // slots; links between layouts still resolve, as they are read from `layouts` itself.
  if (!controller) return legacyToNewFormat(layouts, Sources{});
  Sources sources;
  sources.point = [controller](const QString& id) { return *controller->model().pointData(id); };
  sources.group = [controller](const QString& id) { return controller->model().groupData(id); };
  sources.scene = [controller](const QString& id) { return controller->model().sceneData(id); };
  return legacyToNewFormat(layouts, sources);
}

bj::object Legacy::legacyToNewFormat(const bj::object& layouts, const Sources& sources) {
  struct Kind {
    std::string_view oldWord;
    std::string_view member;
  };
  // The member names must match the keys of `target` below, because get_object() is called on the
  // entry they select.
  static constexpr std::array<Kind, 4> kinds{
      {{"mpoints", "points"}, {"group", "groups"}, {"scene", "scenes"}, {"layout", "layouts"}}};

  auto dataOf = [&](std::string_view member, const QString& id) -> bj::object {
    if (member == "points") return sources.point ? sources.point(id) : bj::object{};
    if (member == "groups") return sources.group ? sources.group(id) : bj::object{};
    if (member == "scenes") return sources.scene ? sources.scene(id) : bj::object{};
    const auto* linked = json::getObject(layouts, json::toStd(id));
    return linked ? *linked : bj::object{};
  };

  bj::object result;
  for (const auto& [layoutId, layoutValue] : layouts) {
    // Static, so that `old` can refer to it safely beyond this statement. A layout that is not an
    // object still gets an entry, with null fields and empty targets.
    static const bj::object noMembers;
    const bj::object& old = layoutValue.is_object() ? layoutValue.get_object() : noMembers;
    bj::object target{
        {"points", bj::object{}}, {"groups", bj::object{}}, {"scenes", bj::object{}}, {"layouts", bj::object{}}};

    if (const auto* items = json::getArray(old, "target")) {
      for (const auto& itemValue : *items) {
        const auto* item = itemValue.if_object();
        if (!item) continue;
        const auto x = position(*item, "x");
        const auto y = position(*item, "y");
        const auto* idValue = json::member(*item, "id");
        const auto* typeValue = json::member(*item, "type");
        if (!x || !y || !idValue || !idValue->is_string() || !typeValue || !typeValue->is_string()) continue;
        const bj::string& id = idValue->get_string();
        const std::string_view type(typeValue->get_string().data(), typeValue->get_string().size());

        for (const auto& kind : kinds) {
          // A substring test: "mpointsIcon" contains "mpoints", so it goes to "points", and its
          // "Icon" places the icon element below.
          if (!contains(type, kind.oldWord)) continue;
          auto& members = target[bj::string_view(kind.member.data(), kind.member.size())].get_object();
          auto& slot = members[id];
          if (!slot.is_object()) slot = bj::object{};
          const bj::object data = dataOf(kind.member, json::toQ(id));
          // The slot is already made at this point, so a target without data stays in the result
          // as an empty object.
          if (data.empty()) continue;
          auto& elements = slot.get_object();
          for (const auto& word : elementWords(kind.member, data)) {
            const bj::string_view key(word.newKey.data(), word.newKey.size());
            // A named element is overwritten, so the last item wins; an unnamed one gets the
            // hidden default only if absent. With "mpointsIcon" at 10,20 and then "mpointsLabel"
            // at 10,50, the first makes a visible icon and a hidden label, and the second places
            // the label without hiding the icon again.
            if (contains(type, word.oldWord))
              elements[key] = _info(*item, *x, *y);
            else if (!elements.contains(key))
              elements[key] = _defaultHiddenValues();
          }
          // Done after the loop so that the target's current name and icon replace any
          // "additional" that _info copied from the item.
          if (auto* label = json::getObjectMut(elements, "label")) (*label)["additional"] = memberOrNull(data, "name");
          if (auto* icon = json::getObjectMut(elements, "icon")) (*icon)["additional"] = memberOrNull(data, "icon");
        }
      }
    }

    result[layoutId] = bj::object{{"name", memberOrNull(old, "name")},
                                  {"icon", memberOrNull(old, "icon")},
                                  {"bgImage", memberOrNull(old, "bgImage")},
                                  {"sres", memberOrNull(old, "sres")},
                                  {"ires", memberOrNull(old, "ires")},
                                  {"target", std::move(target)},
                                  {"timestamp", 0}};
  }
  return result;
}

}  // namespace zelmo
