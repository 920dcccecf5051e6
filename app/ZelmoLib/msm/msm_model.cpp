/*
 * Works out what the multi-site pages show from the two site documents, the site list and the live
 * records. The two coroutines fetch the documents through the controller; the other functions keep
 * no state and hand back new values, leaving their arguments as they were. Region lists are read
 * through `idsOf`, so a malformed list counts as an empty one in each of them. `tileTexts` stands
 * apart: it merges a tile's own attributes with a live record and formats the figures through the
 * display locale.
 */
#include "ZelmoLib/msm/msm_model.h"
#include "ZelmoLib/words/screen_number.h"

#include <QSet>
#include <algorithm>
#include <cmath>

#include "ZelmoLib/commands/document_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/words/number_text.h"

namespace zelmo::msm {

namespace bj = boost::json;

namespace {

// A document as read: none for a failed read or one that is no map, an empty map for none.
std::optional<bj::object> asDocument(const Outcome<bj::value>& read) {
  // None and the empty map must stay apart: the readers pass none on as "could not be read", while
  // an empty map is a document without entries.
  if (!read) return std::nullopt;
  if (read->is_null()) return bj::object{};
  if (const auto* o = read->if_object()) return *o;
  return std::nullopt;
}

QString textOf(const bj::object& o, std::string_view key) {
  const auto* v = o.if_contains(key);
  if (!v) return {};
  if (const auto s = json::asString(*v)) return *s;
  return {};
}

// Takes a null pointer too, so a lookup's result can be passed straight in. Order and repeats are
// kept; a caller that needs each id once drops the repeats itself.
QStringList idsOf(const bj::value* v) {
  QStringList out;
  const auto* a = v ? v->if_array() : nullptr;
  if (!a) return out;
  for (const auto& id : *a)
    if (const auto s = json::asString(id)) out << *s;
  return out;
}

// A number as the controller sent it: a whole number without decimals, a decimal number in
// its shortest form with at least one decimal place, in the screen's number form.
QString numberText(double v) { return screenNumber(QString::fromStdString(doubleText(v))); }

std::optional<double> numeric(const bj::value& v) {
  if (const auto n = json::asNumber(v)) return std::isfinite(*n) ? n : std::nullopt;
  if (const auto s = json::asString(v)) {
    bool ok = false;
    const double d = s->trimmed().toDouble(&ok);
    if (ok && std::isfinite(d)) return d;
  }
  return std::nullopt;
}

QString plainNumber(const bj::value& v) {
  // Integers are printed from their own type, as a detour through double would lose digits above
  // 2^53.
  if (v.is_int64()) return QString::number(v.get_int64());
  if (v.is_uint64()) return QString::number(v.get_uint64());
  if (v.is_double()) {
    const double d = v.get_double();
    if (!std::isfinite(d)) return QStringLiteral("--");
    // A floor area or a count of 120.0 reads as 120.
    if (d == std::floor(d) && std::abs(d) < 1e15) return QString::number(static_cast<qint64>(d));
    // Fractions come here, and whole values from 1e15 up, which the bound above keeps away from
    // the integer cast.
    return numberText(d);
  }
  if (const auto s = json::asString(v)) return *s;
  return QStringLiteral("--");
}

// The floor area that the energy values are divided by: a whole number above zero.
std::optional<double> divisor(const bj::value* size) {
  // 120 and 120.0 both divide; 0, -5, 120.5 and an area sent as a text give none, which the energy
  // rows turn into "--".
  if (!size) return std::nullopt;
  if (size->is_int64() && size->get_int64() > 0) return double(size->get_int64());
  if (size->is_uint64() && size->get_uint64() > 0) return double(size->get_uint64());
  if (size->is_double()) {
    const double d = size->get_double();
    if (std::isfinite(d) && d > 0 && d == std::floor(d)) return d;
  }
  return std::nullopt;
}

}  // namespace

// The controller is taken by value so that the coroutine's frame keeps it alive across each wait.
// The reads run one after the other, and one failure that is no refusal drops both documents, so a
// caller never gets half a pair.
QCoro::Task<std::optional<Documents>> readDocuments(std::shared_ptr<ZelmoController> controller) {
  if (!controller) co_return std::nullopt;
  Documents out;
  // The list holds the constants' own pointers, which the comparison of `name` with
  // `kRegionDocument` below relies on: it compares addresses, not characters.
  for (const char* name : {kRegionDocument, kSiteDocument}) {
    const Outcome<bj::value> read = co_await controller->documents().readJsonFile(QString::fromLatin1(name));
    std::optional<bj::object> doc = asDocument(read);
    if (!doc && isRefusedRead(read)) {
      out.refused << QString::fromLatin1(name);
      doc = bj::object{};
    }
    if (!doc) co_return std::nullopt;
    (name == kRegionDocument ? out.region : out.site) = std::move(*doc);
  }
  co_return out;
}

QCoro::Task<std::optional<bj::object>> readRegions(std::shared_ptr<ZelmoController> controller, bool startNew) {
  if (!controller) co_return std::nullopt;
  const Outcome<bj::value> read = co_await controller->documents().readJsonFile(QString::fromLatin1(kRegionDocument));
  // Has to come before `asDocument`, which has no notion of a refusal and would answer none.
  if (startNew && isRefusedRead(read)) co_return bj::object{};
  co_return asDocument(read);
}

// True means hide. An empty text hides nothing in either field, because every string contains the
// empty one.
bool isSearchedMsm(const bj::object& attr, const QString& field, const QString& text) {
  if (field == QLatin1String("name"))
    return !text.isEmpty() && !textOf(attr, "name").toLower().contains(text.toLower());
  if (field == QLatin1String("location")) return !textOf(attr, "location").toLower().contains(text.toLower());
  return false;
}

std::vector<Section> sections(const Documents& documents, const QStringList& siteIds, const bj::object& siteList,
                              const std::function<bool(const QString&)>& hidden) {
  std::vector<Section> out;
  QStringList remaining = siteIds;
  for (const auto& [name, list] : documents.region) {
    Section section{json::toQ(name), {}};
    for (const QString& id : idsOf(&list)) {
      if (!siteList.contains(json::toStd(id))) continue;
      // Struck off before the skip tests, so `remaining` ends as the sites no region names,
      // whether or not the search hides them. This counts on `siteIds` listing an id once. A site
      // named by two regions appears under both.
      remaining.removeOne(id);
      if (section.ids.contains(id) || (hidden && hidden(id))) continue;
      section.ids << id;
    }
    if (!section.ids.isEmpty()) out.push_back(std::move(section));
  }
  const QStringList named = idsOf(documents.site.if_contains("not_registered_sites"));
  auto place = [&named](const QString& id) {
    const auto at = named.indexOf(id);
    return at < 0 ? named.size() : at;
  };
  // Unnamed sites all share the place `named.size()`, so only a stable sort keeps them in list
  // order: with c, a named and a, b, c, d remaining, the result is c, a, b, d.
  std::stable_sort(remaining.begin(), remaining.end(),
                   [&](const QString& a, const QString& b) { return place(a) < place(b); });
  Section rest;
  for (const QString& id : remaining) {
    if (!siteList.contains(json::toStd(id)) || rest.ids.contains(id) || (hidden && hidden(id))) continue;
    rest.ids << id;
  }
  if (!rest.ids.isEmpty()) out.push_back(std::move(rest));
  return out;
}

SettingsLists settingsLists(const Documents& documents, const QStringList& currentIds) {
  SettingsLists out;
  QSet<QString> regionSites;
  for (const auto& [name, list] : documents.region) {
    // Regions keep members that `currentIds` lacks; only the order of the free sites is pruned.
    const QStringList ids = idsOf(&list);
    for (const QString& id : ids) regionSites.insert(id);
    out.regions[name] = json::fromStringList(ids);
  }
  // The saved order leads, new sites are appended, then stale ones go. Saved c, x, a with current
  // a, b, c, d and d in a region gives c, x, a, b, and after the pruning c, a, b.
  if (!documents.site.empty()) {
    out.order = idsOf(documents.site.if_contains("not_registered_sites"));
    for (const QString& id : currentIds)
      if (!out.order.contains(id) && !regionSites.contains(id)) out.order << id;
    out.order.removeIf([&](const QString& id) { return regionSites.contains(id) || !currentIds.contains(id); });
  } else {
    for (const QString& id : currentIds)
      if (!regionSites.contains(id)) out.order << id;
  }
  return out;
}

QString siteName(const bj::object& siteList, const QString& siteId) {
  const auto* entry = json::getObject(siteList, json::toStd(siteId));
  const auto* attr = entry ? json::getObject(*entry, "attr") : nullptr;
  return attr ? textOf(*attr, "name") : QString();
}

QString regionOf(const bj::object& regions, const QString& siteId) {
  for (const auto& [name, list] : regions)
    if (idsOf(&list).contains(siteId)) return json::toQ(name);
  return {};
}

// Walks the old members and fills each place of a shown site with the next id of `shown`. Members
// a, x, b, c with c, a, b shown become c, x, a, b: x stays second.
QStringList arrangedMembers(const QStringList& members, const QStringList& shown) {
  const QSet<QString> onList(shown.begin(), shown.end());
  QStringList out;
  QSet<QString> seen;
  qsizetype next = 0;
  for (const QString& id : members) {
    // A repeat is skipped before it can use up an id of `shown`.
    if (seen.contains(id)) continue;
    seen.insert(id);
    if (!onList.contains(id)) {
      out << id;
    } else if (next < shown.size()) {
      out << shown[next++];
    }
  }
  // Sites shown that were no members (none, as the list is made from the members) go last.
  for (; next < shown.size(); ++next)
    if (!out.contains(shown[next])) out << shown[next];
  return out;
}

// A region that loses its last site stays in the map with an empty list.
bj::object withoutSite(const bj::object& regions, const QString& siteId) {
  bj::object out;
  for (const auto& [name, list] : regions) {
    QStringList ids = idsOf(&list);
    ids.removeAll(siteId);
    out[name] = json::fromStringList(ids);
  }
  return out;
}

QStringList freeSites(const bj::object& regions, const QStringList& siteIds) {
  QSet<QString> taken;
  for (const auto& [name, list] : regions)
    for (const QString& id : idsOf(&list)) taken.insert(id);
  QStringList out;
  for (const QString& id : siteIds)
    if (!taken.contains(id)) out << id;
  return out;
}

// Builds the map anew because the order of regions counts: erasing and inserting would put the
// renamed one at the end. If `newKey` is taken, one value is lost: renaming A to C in {A: 1, B: 2,
// C: 3} gives {C: 3, B: 2}, so a caller must rule that out first.
bj::object renameMapKey(const bj::object& map, const QString& oldKey, const QString& newKey) {
  bj::object out;
  const std::string from = json::toStd(oldKey);
  const std::string to = json::toStd(newKey);
  for (const auto& [k, v] : map) out[std::string_view(k) == from ? bj::string_view(to) : k] = v;
  return out;
}

FloorArea parseFloorArea(const QString& text) {
  if (text.isEmpty()) return {true, std::nullopt};
  // `toInt` alone would let a sign or surrounding spaces through, as in "+5".
  if (!std::all_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
    return {};
  bool ok = false;
  const int size = text.toInt(&ok);
  // Digits can still overflow an int: "2147483648" is refused here. "0" passes, though `divisor`
  // takes no zero.
  if (!ok) return {};
  return {true, size};
}

TileTexts tileTexts(const bj::object& attr, const bj::object& record) {
  TileTexts t;
  // A copy, so the live size and location can be laid over it; a null in the record leaves the
  // tile's own value standing.
  bj::object a = attr;
  if (const auto* live = json::getObject(record, "attr"))
    for (const char* k : {"size", "location"})
      if (const auto* v = live->if_contains(k); v && !v->is_null()) a[k] = *v;
  static const bj::object none;
  const auto* statPtr = json::getObject(record, "stat");
  const bj::object& stat = statPtr ? *statPtr : none;
  const QString deg = displayLocale().getWord(QStringLiteral("DEG"));

  t.name = textOf(a, "name");
  t.location = textOf(a, "location");
  if (const auto* size = a.if_contains("size"); size && !size->is_null()) t.size = plainNumber(*size);

  const auto* ac = json::getArray(stat, "ac");
  auto acPart = [&](std::size_t i) {
    const auto* v = ac ? json::at(*ac, i) : nullptr;
    return v && !v->is_null() ? plainNumber(*v) : QStringLiteral("--");
  };
  t.ac = acPart(0) + QLatin1Char('/') + acPart(1);

  if (const auto* sp = json::getArray(stat, "sp"); sp && !sp->empty() && !(*sp)[0].is_null()) {
    t.spRow = true;
    auto spPart = [&](std::size_t i) {
      const auto* v = json::at(*sp, i);
      const auto n = v ? json::asNumber(*v) : std::nullopt;
      return n && std::isfinite(*n) ? numberText(displayLocale().spConvert(*n)) : QStringLiteral("--");
    };
    // One set point for all units is one figure, not a range from it to itself.
    const QString low = spPart(0), high = spPart(1);
    // The formatted texts are compared, so equal figures on screen merge: 24.0 and 24.0 show once,
    // 24.0 and 26.0 as a range.
    t.sp = withUnit(low == high ? low : low + QLatin1Char('-') + high, deg);
  }

  // Doubles bypass `plainNumber`, which would cut 612.0 to 612. A value that is neither number nor
  // text leaves `text` empty and so gives no row.
  if (const auto* v = stat.if_contains("value"); v && !v->is_null()) {
    QString text;
    if (v->is_int64() || v->is_uint64())
      text = plainNumber(*v);
    else if (const auto n = json::asNumber(*v))
      text = std::isfinite(*n) ? numberText(*n) : QStringLiteral("--");
    else if (const auto s = json::asString(*v))
      text = *s;
    if (!text.isEmpty()) t.value = withUnit(text, displayLocale().getWord(textOf(stat, "val_unit")));
  }

  // A missing or null temperature gives no row, an unusable one a row with "--".
  if (const auto* v = stat.if_contains("temp"); v && !v->is_null()) {
    const auto n = json::asNumber(*v);
    t.temp = withUnit(n && std::isfinite(*n) ? numberText(displayLocale().tempConvert(*n)) : QStringLiteral("--"), deg);
  }

  if (const auto* energy = stat.if_contains("energy"); energy && !energy->is_null()) {
    t.energyRow = true;
    const auto floor = divisor(a.if_contains("size"));
    const auto* list = energy->if_array();
    auto per = [&](std::size_t i) {
      const auto* v = list ? json::at(*list, i) : nullptr;
      const auto n = v ? numeric(*v) : std::nullopt;
      // A reading of 12 over an area of 120 gives 0.10; without either number the row stays and
      // shows "--".
      if (!n || !floor) return QStringLiteral("--");
      return withUnit(screenFixed(*n / *floor, 2), QStringLiteral("kWh/m²"));
    };
    t.today = per(0);
    t.month = per(1);
  }

  t.error = json::isTrue(stat, "error");
  t.alert = json::isTrue(stat, "alert");
  t.connected = json::isTrue(stat, "connection");
  if (!t.connected) {
    // A greyed tile says why: the manager lists no model for a site it has never reached,
    // and the model of one whose link has dropped.
    const auto* live = json::getObject(record, "attr");
    // The record's model wins whenever the key is there, even if empty; the tile's own attributes
    // count only when the record has no such key.
    const bool known = !textOf(live && live->contains("model") ? *live : a, "model").isEmpty();
    t.state = known ? QStringLiteral("disconnected") : QStringLiteral("connection_timeout");
  }
  // Comes last, as it sums up the fields set above. The unit counts and the connection state do
  // not open the panel.
  t.panel = t.spRow || !t.value.isEmpty() || !t.temp.isEmpty() || t.energyRow || t.error || t.alert;
  return t;
}

}  // namespace zelmo::msm
