// Any text as a controller document or reply: the layout conversion, the air-quality room
// map, the QOR readers, the data grids and the image decoder must take it without a crash
// or undefined behaviour, and what they produce must be writable.
#include <QDate>
#include <QDateTime>
#include <cstdint>
#include <string_view>

#include "ZelmoLib/api/data_grids.h"
#include "ZelmoLib/api/iaq_rooms.h"
#include "ZelmoLib/api/image_data.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/api/qor_forms.h"
#include "ZelmoPage/legacy.h"

namespace {

namespace bj = boost::json;

// Each entry carries a different mix of fields, so the conversion meets points with no icon or no
// type; an id not listed here, such as "t1", gives an empty object.
bj::object known(const QString& id) {
  if (id == QLatin1String("ac1")) return bj::object{{"name", "AC"}, {"icon", "ac"}, {"type", "Ac"}};
  if (id == QLatin1String("sm1")) return bj::object{{"name", "M"}, {"type", "SMeter"}};
  if (id == QLatin1String("g1")) return bj::object{{"name", "G"}, {"value_mon", true}};
  if (id == QLatin1String("s1")) return bj::object{{"name", "S"}, {"icon", "sun"}};
  return {};
}

// Results are written and thrown away: writing walks the whole value, so a broken one shows up as
// a crash.
void exercise(const bj::value& v) {
  const zelmo::Legacy::Sources sources{known, known, known};
  const QSet<QString> points{QStringLiteral("ac1"), QStringLiteral("sm1"), QStringLiteral("t1")};

  zelmo::IaqRoomMap rooms;
  rooms.load(v, points);
  (void)rooms.add(QStringLiteral("Fuzz"), bj::object{{"ac1", bj::array{1, 2}}});
  for (const auto& key : rooms.keys()) (void)rooms.modify(key, key, bj::object{});
  (void)zelmo::json::write(rooms.document([](const QString&) { return bj::value("temp"); }));

  (void)zelmo::decodeImageData(v);

  const auto* o = v.if_object();
  // The room map and the image decoder above take any JSON value; the readers below need an
  // object, so an array, string or number stops here.
  if (!o) return;
  (void)zelmo::json::write(zelmo::Legacy::legacyToNewFormat(*o, sources));
  (void)zelmo::json::write(zelmo::qor::priceInfoFromWire(*o));
  (void)zelmo::json::write(zelmo::qor::holidayCalendarFromWire(*o));
  (void)zelmo::json::write(zelmo::qor::tenantsFromWire(*o));
  (void)zelmo::json::write(zelmo::qor::ownerFromWire(*o));

  // A fixed day instead of today's, so an input that fails once can be replayed.
  const QDate day(2024, 1, 15);
  auto trend = zelmo::grids::makeTrendGrid(QDateTime(day, QTime(8, 0)), QDateTime(day, QTime(9, 0)),
                                           bj::array{bj::array{"ac1", "temp"}, bj::array{"sm1", "meter"}});
  zelmo::grids::fillTrendGrid(trend, *o);
  (void)zelmo::json::write(trend.series);
  // The second bound is 18 January. All three grids are filled from the same object, so input
  // shaped for one is malformed for the others.
  auto daily = zelmo::grids::dailyMeterGrid(day, day.addDays(3), {QStringLiteral("ac1"), QStringLiteral("sm1")});
  zelmo::grids::mergeMeterGrid(daily, *o);
  auto hourly = zelmo::grids::hourlyMeterGrid({QStringLiteral("sm1")});
  zelmo::grids::mergeHourlyMeters(hourly, *o);
  (void)zelmo::json::write(daily);
  (void)zelmo::json::write(hourly);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto v = zelmo::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (v) exercise(*v);
  // libFuzzer may keep an input answered with 0, even one that did not parse, and mutate it
  // further.
  return 0;
}
