#pragma once
// The rows of the pickers that offer the points of a site, made in one walk over thousands of
// points: the texts taken as the point list stores them, each icon name looked up once. A menu
// of points reads its entries from the point list when it draws them (pointMenu).
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ZelmoLib/icon_names.h"
#include "ZelmoWidget/kit/popup_layer.h"
#include "app_export.h"

namespace zelmo {

class ModelReads;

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

  // The identifiers of the points of `model` whose entries `offered` takes, in list order:
  // one walk over the held entries, no copy of any but the identifiers taken.
  static QStringList idsWhere(const ModelReads& model, const std::function<bool(const boost::json::object&)>& offered);

  // A point's entry by identifier; null or empty when it is not held.
  using Lookup = std::function<std::shared_ptr<const boost::json::object>(const QString& id)>;
  // The entries of a menu of the points `ids` but `left` (none: all of them), each read
  // through `lookup` when drawn: the point's name as it is stored (its identifier when it has
  // none) and the asset of its icon in `icons` (which must outlive the menu), `fallback` for
  // an icon the map lacks; a point no longer held shows its identifier.
  static MenuRowSource menu(std::shared_ptr<const QStringList> ids, Lookup lookup, const IconMap& icons,
                            const QString& fallback, const QString& left = {});

 private:
  const IconMap& m_icons;
  boost::json::string m_fallback;
  std::unordered_map<std::string, boost::json::string> m_assets;
};

}  // namespace zelmo
