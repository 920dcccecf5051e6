#pragma once
// The rows of the pickers that offer the points of a site, made in one walk over thousands of
// points: the texts taken as the point list stores them, each icon name looked up once.
#include <QString>
#include <boost/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ZelmoLib/icon_names.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_KIT_EXPORT PointRows {
 public:
  // `icons` maps a point's "icon" to its asset; `fallback` stands for a name it lacks.
  PointRows(const IconMap& icons, const QString& fallback);

  // The text stored under `key` in `point`; empty when there is none or it is no text.
  static std::string_view text(const boost::json::object& point, std::string_view key);
  // {"label": the point's name, "icon": its asset}.
  boost::json::object row(const boost::json::object& point);
  // The asset of the point's icon.
  const boost::json::string& icon(const boost::json::object& point);

 private:
  const IconMap& m_icons;
  boost::json::string m_fallback;
  std::unordered_map<std::string, boost::json::string> m_assets;
};

}  // namespace zelmo
