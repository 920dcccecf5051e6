#pragma once
// One screen of the layout document, read defensively: the elements under "target" with
// their position, size step and visibility, the background and drawing-area sizes. Parts
// that cannot be drawn (a position that is not two numbers, a kind or a record that is not
// a map, a size that is not a number) are skipped and named in `skipped`; the rest draws.
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <optional>
#include <vector>

#include "app_export.h"

namespace zelmo::layout {

struct Element {
  QString kind = QString();  // "points", "groups", "scenes", "layouts" or anything the document holds
  QString targetId = QString();
  QString name = QString();  // "label", "icon", "av", ...
  QPointF pos = QPointF();
  double size = 3;
  bool visible = false;
  QString additional = QString();
  bool operator==(const Element&) const = default;
};

struct Screen {
  QString id;
  QString name;
  QString bgImage;
  std::optional<QSizeF> ires;
  std::optional<QSizeF> sres;
  std::vector<Element> elements;  // every drawable element, visible or not, in document order
  QStringList skipped;            // what could not be read, one line each
};

// Positions and sizes beyond this are taken as broken: no screen is that large.
inline constexpr double kMaxCoordinate = 100000;
inline constexpr double kMaxSize = 50;

ZELMO_KIT_EXPORT Screen parseScreen(const QString& id, const boost::json::value& doc);
// [width, height] as two decimal texts (or numbers), both positive and in range; none else.
ZELMO_KIT_EXPORT std::optional<QSizeF> sizePair(const boost::json::value* v);
// The drawing extents of the elements (visible or not) against a background of `bg`.
ZELMO_KIT_EXPORT QSizeF extents(const std::vector<Element>& elements, QSizeF bg);
// Logs the skipped parts of a screen, once per screen identifier and process.
ZELMO_KIT_EXPORT void logSkipped(const Screen& screen);

}  // namespace zelmo::layout
