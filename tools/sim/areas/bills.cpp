// Tenant bills: the bill header image and the bill figures of a period. The figures follow
// the tariff that the QOR area keeps ("qor" section, "price_info") and the tenants that the
// report settings area keeps ("tenants": {tenant name: {"points": [point ids]}}); those
// areas answer the tariff, tenant and owner requests. The site's "bill" section holds
//   "quirks"      {"unbilled": {day kind: [zone keys]}: enabled zones the controller leaves
//                  out of its figures; "billed_disabled": {day kind: [zone keys]}: disabled
//                  zones it bills anyway; "without_data": [point ids] it has no figures for}
//   "generated_tenants"  N: N more tenants "Tenant 0001" ... of 20 points each, added to the
//                  site's tenants at the next request for them
//   "demo_tenants", "demo_owner"  the demo site's tenants and owner, which become the site's
//                  own at the first request for them when the site has none
//   "header"      "missing", "broken" or "oversized" to spoil "BillHeader.png"; anything
//                  else gives a generated banner
// A point's figures are the quarter hours its meter recorded (unit_quarters.h), the very figures
// of its QOR rows, each in the zone its start lies in, up to the site's clock; a point that no
// meter measures uses a fixed amount per day and zone. Days from Monday to Friday count as weekdays and the others as
// holidays.
#include <QBuffer>
#include <QDate>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <array>
#include <cmath>
#include <vector>

#include "sim/area.h"
#include "sim/areas/bills.h"
#include "sim/energy.h"
#include "sim/replies.h"
#include "sim/unit_quarters.h"

namespace zelmo::sim::area_bills {

namespace bj = boost::json;

void addIncompleteCases(bj::object& site) {
  const auto sub = [](bj::object& o, std::string_view k) -> bj::object& {
    if (!o.if_contains(k) || !o[k].is_object()) o[k] = bj::object{};
    return o[k].as_object();
  };
  sub(site, "bill")["quirks"] = bj::object{{"unbilled", bj::object{{"weekday", bj::array{"zone3"}}}},
                                           {"billed_disabled", bj::object{{"weekday", bj::array{"zone4"}}}},
                                           {"without_data", bj::array{"sw3"}}};
  bj::object& weekday = sub(sub(sub(sub(site, "qor"), "price_info"), "zone"), "weekday");
  sub(weekday, "zone2")["period"] = bj::array{1800, 2200};
}

namespace {

const QString kBill = QStringLiteral("bill");
const char* const kDayKinds[] = {"weekday", "holiday"};

double round(double v, int decimals) {
  const double f = std::pow(10.0, decimals);
  return std::round(v * f) / f;
}

bool listed(const bj::object& quirks, const char* quirk, const char* dayKind, std::string_view zone) {
  const bj::object* q = json::getObject(quirks, quirk);
  const bj::array* zones = q ? json::getArray(*q, dayKind) : nullptr;
  if (!zones) return false;
  for (const bj::value& z : *zones)
    if (json::asStringView(z) == zone) return true;
  return false;
}

struct Zone {
  std::string key;
  double unit = 0;
  int from = 0, to = 2400;  // the zone's hours, as HHMM
};

// The zones the controller bills for a day kind, in zone order, with their unit price.
std::vector<Zone> billedZones(const bj::object& bill, const bj::object& tariff, const char* dayKind) {
  std::vector<Zone> out;
  const bj::object* price = json::getObject(tariff, "price_info");
  const bj::object* zones = price ? json::getObject(*price, "zone") : nullptr;
  const bj::object* set = zones ? json::getObject(*zones, dayKind) : nullptr;
  const bj::object* quirks = json::getObject(bill, "quirks");
  const bj::object none;
  if (!set) return out;
  for (const auto& [key, v] : *set) {
    const bj::object* zone = v.if_object();
    if (!zone) continue;
    const bool enabled = json::isTrue(*zone, "enable");
    const bool billed = enabled ? !listed(quirks ? *quirks : none, "unbilled", dayKind, key)
                                : listed(quirks ? *quirks : none, "billed_disabled", dayKind, key);
    if (!billed) continue;
    const bj::array* p = json::getArray(*zone, "price");
    const auto unit = p && !p->empty() ? json::asNumber((*p)[0]) : std::nullopt;
    const bj::array* period = json::getArray(*zone, "period");
    const auto from = period && period->size() == 2 ? json::asInt((*period)[0]) : std::nullopt;
    const auto to = period && period->size() == 2 ? json::asInt((*period)[1]) : std::nullopt;
    out.push_back({std::string(key), unit.value_or(0), int(from.value_or(0)), int(to.value_or(2400))});
  }
  return out;
}

// Makes a demo document the site's own when the site has none.
void seed(SiteModel& site, const char* demoKey, const char* siteKey) {
  const bj::object* demo = json::getObject(site.section("bill"), demoKey);
  if (demo && !site.site().contains(siteKey)) site.section(siteKey) = *demo;
}

// Adds the generated tenants, if any are asked for, to the site's tenants; once.
void addGeneratedTenants(SiteModel& site) {
  seed(site, "demo_tenants", "tenants");
  bj::object& bill = site.section("bill");
  const int generated = int(json::getInt(bill, "generated_tenants").value_or(0));
  if (generated <= 0) return;
  bj::object& tenants = site.section("tenants");
  for (int i = 1; i <= generated; ++i) {
    bj::array points;
    for (int j = 1; j <= 20; ++j) points.emplace_back(json::fromQ(QStringLiteral("gp%1_%2").arg(i).arg(j)));
    tenants[json::toStd(QStringLiteral("Tenant %1").arg(i, 4, 10, QLatin1Char('0')))] =
        bj::object{{"points", std::move(points)}};
  }
  bill["generated_tenants"] = 0;
}

// What a point used in each billed zone (by day kind and zone order) from `from` to `to`, in
// watt-hours: the quarter hours its meter recorded up to the site's clock, each
// in the zone its start lies in; none for a point that no meter measures.
std::optional<std::array<std::vector<qint64>, 2>> meteredUse(energy::Energy& energy, const SiteModel& site,
                                                             std::string_view point,
                                                             const std::array<std::vector<Zone>, 2>& zones, QDate from,
                                                             QDate to) {
  if (!energy::loadOf(site.site(), point)) return std::nullopt;
  const QDateTime now = site.now();
  std::array<std::vector<qint64>, 2> use{std::vector<qint64>(zones[0].size()), std::vector<qint64>(zones[1].size())};
  for (QDate d = from; d <= to && d <= now.date(); d = d.addDays(1)) {
    const std::size_t kind = d.dayOfWeek() >= 6 ? 1 : 0;
    for (const unit_quarters::Quarter& q : unit_quarters::metered(energy, point, d, unit_quarters::passed(d, now)))
      for (std::size_t z = 0; z < zones[kind].size(); ++z)
        if (q.hhmm() >= zones[kind][z].from && q.hhmm() < zones[kind][z].to) use[kind][z] += q.total();
  }
  return use;
}

// kWh per day of a point in a zone: 0.5 to 4.4, fixed by the point and zone.
double dailyUse(std::string_view point, std::string_view zone, const char* dayKind) {
  const uint h = qHash(QByteArray(point.data(), qsizetype(point.size())) +
                       QByteArray(zone.data(), qsizetype(zone.size())) + QByteArray(dayKind));
  return (h % 40 + 5) / 10.0;
}

bj::array billData(SiteModel& site, const bj::value* argV) {
  const bj::object* arg = argV ? argV->if_object() : nullptr;
  const auto from = arg ? dateOf(*arg, "fy", "fm", "fd") : std::nullopt;
  const auto to = arg ? dateOf(*arg, "ty", "tm", "td") : std::nullopt;
  const auto name = arg ? json::getString(*arg, "tenant") : std::nullopt;
  const QString sub = QStringLiteral("get_bill_data");
  if (!from || !to || !name || *to < *from || from->daysTo(*to) > 366) return funcNg(kBill, sub);
  addGeneratedTenants(site);
  const bj::object* tenant = json::getObject(site.section("tenants"), json::toStd(*name));
  const bj::array* points = tenant ? json::getArray(*tenant, "points") : nullptr;
  if (!points) return funcNg(kBill, sub);

  // The days that have begun by the site's clock.
  int days[2] = {0, 0};
  for (QDate d = *from; d <= *to && d <= site.now().date(); d = d.addDays(1)) ++days[d.dayOfWeek() >= 6 ? 1 : 0];
  const bj::object& bill = site.section("bill");
  const bj::object* quirks = json::getObject(bill, "quirks");
  const bj::array* withoutData = quirks ? json::getArray(*quirks, "without_data") : nullptr;
  const auto hasData = [withoutData](std::string_view id) {
    if (!withoutData) return true;
    for (const bj::value& v : *withoutData)
      if (json::asStringView(v) == id) return false;
    return true;
  };

  const std::array<std::vector<Zone>, 2> zones{billedZones(bill, site.section("qor"), kDayKinds[0]),
                                               billedZones(bill, site.section("qor"), kDayKinds[1])};
  energy::Energy energy(site);
  // The figures in watt-hours, so that a zone's sum is exactly its points'.
  std::array<std::vector<qint64>, 2> sums{std::vector<qint64>(zones[0].size()), std::vector<qint64>(zones[1].size())};
  bj::object data;
  for (const bj::value& p : *points) {
    const auto id = json::asStringView(p);
    if (!id || !hasData(*id)) continue;
    const auto metered = meteredUse(energy, site, *id, zones, *from, *to);
    bj::object entry;
    for (std::size_t k = 0; k < 2; ++k) {
      bj::object kindEntry;
      for (std::size_t z = 0; z < zones[k].size(); ++z) {
        const std::string& zone = zones[k][z].key;
        const qint64 use =
            metered ? (*metered)[k][z]
                    : std::llround(round(dailyUse(*id, zone, kDayKinds[k]) * days[k], 1) * unit_quarters::kPerKwh);
        sums[k][z] += use;
        kindEntry[zone] = bj::array{unit_quarters::kwh(use), days[k], 0};
      }
      if (!zones[k].empty()) entry[kDayKinds[k]] = std::move(kindEntry);
    }
    if (!entry.empty()) data[*id] = std::move(entry);
  }
  bj::object tenantBill;
  for (std::size_t k = 0; k < 2; ++k) {
    bj::object zonesOut;
    for (std::size_t z = 0; z < zones[k].size(); ++z) {
      const double sum = unit_quarters::kwh(sums[k][z]);
      zonesOut[zones[k][z].key] = bj::array{sum, days[k], zones[k][z].unit, round(sum * zones[k][z].unit, 2)};
    }
    tenantBill[kDayKinds[k]] = std::move(zonesOut);
  }
  return func(kBill, sub,
              bj::object{{"bill", bj::object{{json::toStd(*name), std::move(tenantBill)}}}, {"data", std::move(data)}});
}

QString pngDataUrl(const QImage& image) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// "BillHeader.png" as the "header" setting spoils it; none for a missing one.
std::optional<QString> headerImage(const bj::object& bill) {
  const QString how = json::stringOr(bill, "header");
  if (how == QLatin1String("missing")) return std::nullopt;
  if (how == QLatin1String("broken")) return QStringLiteral("data:image/png;base64,bm90IGFuIGltYWdl");
  if (how == QLatin1String("oversized")) {
    QImage big(5000, 300, QImage::Format_RGB32);
    big.fill(QColor(0x2b, 0x4a, 0x6f));
    return pngDataUrl(big);
  }
  QImage banner(1000, 200, QImage::Format_RGB32);
  banner.fill(Qt::white);
  QPainter p(&banner);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(QRect(0, 0, 1000, 24), QColor(0x2b, 0x4a, 0x6f));
  p.setBrush(QColor(0x3f, 0x8e, 0xc9));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRect(30, 60, 110, 110));
  // Text needs the fonts of a GUI application; a host without one gets the banner without it.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    p.end();
    return pngDataUrl(banner);
  }
  p.setPen(QColor(0x2b, 0x4a, 0x6f));
  QFont f = p.font();
  f.setPixelSize(54);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(170, 60, 800, 70), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Riverside Office Park"));
  f.setPixelSize(28);
  f.setBold(false);
  p.setFont(f);
  p.drawText(QRect(170, 130, 800, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Building services"));
  p.end();
  return pngDataUrl(banner);
}

}  // namespace

QStringList families() { return {}; }

void tick(SiteModel&, std::vector<bj::array>&) {}

bool handle(SiteModel& site, const Request& request, Output& out) {
  if (request.word == QLatin1String("load_image")) {
    const bj::object* req = request.payload ? request.payload->if_object() : nullptr;
    if (!req || json::stringOr(*req, "name") != QLatin1String("BillHeader.png") ||
        site.section("images").contains("BillHeader.png"))
      return false;
    const auto image = headerImage(site.section("bill"));
    out.replies.push_back(image ? single(request.word, bj::object{{"result", "OK"}, {"data", json::fromQ(*image)}})
                                : ng(request.word));
    return true;
  }
  if (request.word != kBill) return false;
  if (request.sub == QLatin1String("load_tenant")) {
    // Answered by the report settings area, with the generated tenants added first.
    addGeneratedTenants(site);
    return false;
  }
  if (request.sub == QLatin1String("load_owner_info")) {
    seed(site, "demo_owner", "owner");
    return false;
  }
  if (request.sub != QLatin1String("get_bill_data")) return false;
  out.replies.push_back(billData(site, request.arg));
  return true;
}

}  // namespace zelmo::sim::area_bills
