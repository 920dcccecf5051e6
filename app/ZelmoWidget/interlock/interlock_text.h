#pragma once
// The texts of the interlock editor's tiles: a condition's one-line summary and the lines of
// an action entry of a point or of a group.
#include <QColor>
#include <QString>
#include <boost/json.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app_export.h"

namespace zelmo {

struct ZELMO_KIT_EXPORT InterlockText {
  using PointLookup = std::function<std::shared_ptr<const boost::json::object>(const QString&)>;

  // The summary after the tile's leading blanks; "" for a type that shows the point alone;
  // none when a field the summary needs is missing or of the wrong kind.
  static std::optional<QString> conditionSummary(const boost::json::object& condition, const PointLookup& point);

  struct Line {
    QString label;  // word of the label
    QString value;  // value text with its unit, or empty when `icon` stands for it
    QString icon;   // asset shown in place of the value, or empty
    QColor color;   // of the value text
  };
  // Lines of a point's entry: one per key, "notify" none.
  static std::vector<Line> pointLines(const boost::json::object& entry, const boost::json::object& point);
  // Lines of a group's entry; `single`: its on/off prohibition is labelled "rc_proh".
  static std::vector<Line> groupLines(const boost::json::object& entry, bool single);

  // A number as plain decimal text; `converted` keeps one decimal of a whole number.
  static QString number(double v, bool converted);
  // A stored number as it is stored ("22", "21.5").
  static QString stored(const boost::json::value& v);
};

}  // namespace zelmo
