/*
 * Reads a screen's JSON into drawable elements, measures the room they take and reports what was
 * left out. Parsing doesn't stop at a bad part: it adds a line to the screen's skipped list and
 * goes on with the next sibling, and that list is what the logging step later prints. Hidden
 * elements are kept as well, so they count in the extents.
 */
#include "ZelmoWidget/layout/layout_document.h"

#include <QMutex>
#include <QSet>
#include <cmath>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"

namespace zelmo::layout {

namespace bj = boost::json;

namespace {
std::optional<double> numberOrText(const bj::value* v) {
  if (!v) return std::nullopt;
  if (auto n = json::asNumber(*v)) return std::isfinite(*n) ? n : std::nullopt;
  if (auto s = json::asString(*v)) {
    bool ok = false;
    const double d = s->trimmed().toDouble(&ok);
    if (ok && std::isfinite(d)) return d;
  }
  return std::nullopt;
}

bool inRange(double v) { return v >= -kMaxCoordinate && v <= kMaxCoordinate; }
}  // namespace

// Entries after the second are ignored; ["1920", "1080"] gives 1920 x 1080. A null pointer, as for
// an absent member, gives none.
std::optional<QSizeF> sizePair(const bj::value* v) {
  const bj::array* a = v ? json::asArray(*v) : nullptr;
  if (!a || a->size() < 2) return std::nullopt;
  const auto w = numberOrText(&(*a)[0]);
  const auto h = numberOrText(&(*a)[1]);
  if (!w || !h || *w <= 0 || *h <= 0 || *w > kMaxCoordinate || *h > kMaxCoordinate) return std::nullopt;
  return QSizeF(*w, *h);
}

Screen parseScreen(const QString& id, const bj::value& doc) {
  Screen s;
  s.id = id;
  const bj::object* o = json::asObject(doc);
  if (!o) {
    s.skipped << QStringLiteral("the screen is not a map");
    return s;
  }
  s.name = json::stringOr(*o, "name");
  s.bgImage = json::stringOr(*o, "bgImage");
  s.ires = sizePair(json::member(*o, "ires"));
  s.sres = sizePair(json::member(*o, "sres"));
  // An absent size is no fault; only one that is present but unreadable is named.
  if (json::member(*o, "ires") && !s.ires) s.skipped << QStringLiteral("\"ires\" is not a size");
  if (json::member(*o, "sres") && !s.sres) s.skipped << QStringLiteral("\"sres\" is not a size");
  const bj::value* target = json::member(*o, "target");
  if (!target) return s;
  const bj::object* kinds = json::asObject(*target);
  if (!kinds) {
    s.skipped << QStringLiteral("\"target\" is not a map");
    return s;
  }
  // Three levels deep: kind, target identifier, element name. A bad node loses only its own
  // branch.
  for (const auto& [kind, targets] : *kinds) {
    const bj::object* byId = json::asObject(targets);
    if (!byId) {
      s.skipped << QStringLiteral("kind %1 is not a map").arg(json::toQ(kind));
      continue;
    }
    for (const auto& [targetId, elements] : *byId) {
      const bj::object* byName = json::asObject(elements);
      if (!byName) {
        s.skipped << QStringLiteral("%1/%2 is not a map").arg(json::toQ(kind), json::toQ(targetId));
        continue;
      }
      for (const auto& [name, record] : *byName) {
        const QString where = QStringLiteral("%1/%2/%3").arg(json::toQ(kind), json::toQ(targetId), json::toQ(name));
        const bj::object* r = json::asObject(record);
        if (!r) {
          s.skipped << where + QStringLiteral(": not a map");
          continue;
        }
        const bj::array* pos = json::getArray(*r, "pos");
        std::optional<double> x, y;
        // Stricter than sizePair: exactly two entries, without the fallback to text. Negative
        // positions are allowed down to -kMaxCoordinate.
        if (pos && pos->size() == 2) {
          x = json::asNumber((*pos)[0]);
          y = json::asNumber((*pos)[1]);
        }
        if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y) || !inRange(*x) || !inRange(*y)) {
          s.skipped << where + QStringLiteral(": \"pos\" is not two numbers in range");
          continue;
        }
        const auto size = json::getNumber(*r, "size");
        // Zero is a valid size. A missing one skips the element rather than taking the default of
        // 3.
        if (!size || !std::isfinite(*size) || *size < 0 || *size > kMaxSize) {
          s.skipped << where + QStringLiteral(": \"size\" is not a number in range");
          continue;
        }
        Element e;
        e.kind = json::toQ(kind);
        e.targetId = json::toQ(targetId);
        e.name = json::toQ(name);
        e.pos = {*x, *y};
        e.size = *size;
        // Without a "visible" flag the element is hidden, but still listed.
        e.visible = json::getBool(*r, "visible").value_or(false);
        e.additional = json::stringOr(*r, "additional");
        s.elements.push_back(std::move(e));
      }
    }
  }
  return s;
}

// An element past the current edge moves it to 200 beyond its x, or 100 beyond its y; one inside
// changes nothing. With a background 1000 wide, a first element at x 950 gives 1150, and a second
// at 1100 leaves that. An empty list gives 0 x 0 whatever the background.
QSizeF extents(const std::vector<Element>& elements, QSizeF bg) {
  double ex = 0, ey = 0;
  for (const Element& e : elements) {
    if (e.pos.x() > ex) ex = e.pos.x() + 200;
    if (e.pos.y() > ey) ey = e.pos.y() + 100;
    if (bg.width() > ex) ex = bg.width();
    if (bg.height() > ey) ey = bg.height();
  }
  return {ex, ey};
}

void logSkipped(const Screen& screen) {
  // Returns before the identifier is recorded, so a screen that reads well now can still be logged
  // if a later load has faults.
  if (screen.skipped.isEmpty()) return;
  static QMutex mutex;
  static QSet<QString> logged;
  {
    QMutexLocker lock(&mutex);
    if (logged.contains(screen.id)) return;
    logged.insert(screen.id);
  }
  qCWarning(lcUi).noquote() << "layout screen" << screen.id << "has" << screen.skipped.size()
                            << "parts that cannot be drawn, skipped:"
                            << screen.skipped.mid(0, 5).join(QStringLiteral("; "));
}

}  // namespace zelmo::layout
