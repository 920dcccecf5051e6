#include "ZelmoWidget/kit/point_rows.h"

#include "ZelmoLib/json_util.h"

namespace zelmo {

namespace bj = boost::json;

PointRows::PointRows(const IconMap& icons, const QString& fallback)
    : m_icons(icons), m_fallback(json::fromQ(fallback).as_string()) {}

std::string_view PointRows::text(const bj::object& point, std::string_view key) {
  const bj::value* v = point.if_contains(key);
  return v ? json::asStringView(*v).value_or(std::string_view()) : std::string_view();
}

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

}  // namespace zelmo
