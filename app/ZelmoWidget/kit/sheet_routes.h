#pragma once
// The sheets that controls open by what they show: a tile asks for "the sheet of point X" and
// the page layer, which registers one opener per sheet when the module loads, decides what
// that sheet holds. Controls thereby know nothing of pages.
#include <QString>
#include <functional>

#include "app_export.h"

class QWidget;

namespace zelmo {

class Route;

enum class SheetRoute {
  // The operation sheet of a point.
  Point,
  // The member tiles of a group.
  GroupMembers,
  // The operation sheet of a group.
  GroupOperation,
  // The member tiles of a group under a layout screen's header.
  LayoutGroup,
};

struct ZELMO_KIT_EXPORT SheetRoutes {
  // Makes the sheet of `id` over the window of `context`; none when it shows nothing.
  using Opener = std::function<Route*(QWidget* context, const QString& id)>;

  // Puts (or, with an empty opener, removes) the opener of `sheet`.
  static void set(SheetRoute sheet, Opener opener);
  // Opens the sheet of `id`; none when no opener is registered or the opener shows nothing.
  static Route* open(SheetRoute sheet, QWidget* context, const QString& id);
};

}  // namespace zelmo
