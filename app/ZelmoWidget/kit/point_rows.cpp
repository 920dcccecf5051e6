/*
 * Turns the points of a site into rows for pickers and menus. For a picker, `idsWhere` selects
 * points and `row` builds a JSON row, with icon lookups cached in the object. `menu` instead
 * returns a set of functions that share one list of identifiers and look a point up only when a
 * row is asked for.
 */
#include "ZelmoWidget/kit/point_rows.h"

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoLib/status/status_registry.h"

namespace zelmo {

namespace bj = boost::json;

PointRows::PointRows(const IconMap& icons, const QString& fallback)
    : m_icons(icons), m_fallback(json::fromQ(fallback).as_string()) {}

// The view points into `point` itself, so it is valid only while that object lives unchanged.
std::string_view PointRows::text(const bj::object& point, std::string_view key) {
  const bj::value* v = point.if_contains(key);
  return v ? json::asStringView(*v).value_or(std::string_view()) : std::string_view();
}

// Names the map lacks are cached too, with the fallback. The returned reference stays good as the
// cache grows, since an unordered_map does not move its elements.
const bj::string& PointRows::icon(const bj::object& point) {
  const std::string name(text(point, "icon"));
  auto it = m_assets.find(name);
  if (it == m_assets.end()) {
    const std::optional<QString> asset = m_icons.value(QString::fromStdString(name));
    it = m_assets.emplace(name, asset ? json::fromQ(*asset).as_string() : m_fallback).first;
  }
  return it->second;
}

bj::object PointRows::row(const bj::object& point) {
  return bj::object{{"label", text(point, "name")}, {"icon", icon(point)}};
}

QStringList PointRows::idsWhere(const ModelReads& model, const std::function<bool(const bj::object&)>& offered) {
  QStringList out;
  for (const auto& [id, point] : model.pointRegistry().entries())
    if (point && offered(point->info())) out.append(QString::fromStdString(id));
  return out;
}

MenuRowSource PointRows::menu(std::shared_ptr<const QStringList> ids, Lookup lookup, const IconMap& icons,
                              const QString& fallback, const QString& left) {
  // The rows after the one left out stand one place higher.
  const int gap = left.isEmpty() ? -1 : int(ids->indexOf(left));
  // From row to place in `ids`. With A, B, C, D and B left out, `gap` is 1 and rows 0, 1, 2 stand
  // for places 0, 2, 3. An identifier not in the list gives -1, and nothing is left out.
  const auto place = [gap](int row) { return gap >= 0 && row >= gap ? row + 1 : row; };
  const auto name = [ids, place, lookup](int row) {
    const QString id = ids->value(place(row));
    const auto p = lookup ? lookup(id) : nullptr;
    return p ? json::getString(*p, "name").value_or(id) : id;
  };
  return MenuRowSource{
      .count = int(ids->size()) - (gap >= 0 ? 1 : 0),
      .key = [ids, place](int row) { return ids->value(place(row)); },
      .read = [ids, place, lookup, &icons, fallback](int row) -> MenuRow {
        const QString id = ids->value(place(row));
        const auto p = lookup ? lookup(id) : nullptr;
        if (!p || p->empty()) return {.key = id, .text = id, .icon = fallback};
        const QString icon = json::stringOr(*p, "icon");
        return {
            .key = id, .text = json::getString(*p, "name").value_or(id), .icon = icons.value(icon).value_or(fallback)};
      },
      .rowOf =
          [ids, gap](const QString& key) {
            // The reverse of `place`: in the same example D is at 3 and gives row 2, while B and
            // unknown keys give -1.
            const int at = int(ids->indexOf(key));
            if (at < 0 || at == gap) return -1;
            return gap >= 0 && at > gap ? at - 1 : at;
          },
      .text = name,
  };
}

}  // namespace zelmo
