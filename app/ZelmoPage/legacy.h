#pragma once
// Conversion of old-form floor-plan layouts, whose targets are one flat list of placed
// items, to the new form that the layout viewer reads: targets grouped by kind, one slot per
// display element. The controller's document is never rewritten, so this runs at every load.
#include <QString>
#include <boost/json.hpp>
#include <functional>

#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT Legacy {
 public:
  // Where the point, group and scene information of a target comes from; an empty map
  // for a target the controller's lists do not hold.
  struct Sources {
    std::function<boost::json::object(const QString&)> point;
    std::function<boost::json::object(const QString&)> group;
    std::function<boost::json::object(const QString&)> scene;
  };

  // Layout id -> old-form layout to layout id -> new-form layout, in the same order, with
  // the point, group and scene data of the current connection.
  static boost::json::object legacyToNewFormat(const boost::json::object& layouts);
  static boost::json::object legacyToNewFormat(const boost::json::object& layouts, const Sources& sources);

 private:
  // An element placed where the item was.
  static boost::json::object _info(const boost::json::object& item, std::int64_t x, std::int64_t y);
  // An element that no item has named yet.
  static boost::json::object _defaultHiddenValues();
};

}  // namespace zelmo
