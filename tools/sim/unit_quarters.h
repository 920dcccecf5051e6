#pragma once
// What a unit used in each quarter hour of a day as the site records it: its energy split by
// what the unit did then (cool, heat, standby, fan, heater), each part in whole watt-hours, as
// a meter counts them. The QOR rows and the bills both take a unit's energy from here, so the
// energy of one unit over one period is one figure in both, and the same figure again where
// the application adds up the rows it shows (in watt-hours: it rounds nothing away).
#include <QDate>
#include <QDateTime>
#include <QtGlobal>
#include <array>
#include <string_view>
#include <vector>

namespace zelmo::sim::energy {
class Energy;
}

namespace zelmo::sim::unit_quarters {

// kWh of a figure in watt-hours.
inline constexpr double kPerKwh = 1000.0;
inline double kwh(qint64 figure) { return static_cast<double>(figure) / kPerKwh; }

struct Quarter {
  int index = 0;  // 0..95: the quarter from 00:00
  char duty = 'S';
  std::array<qint64, 5> parts{};  // cool, heat, standby, fan, heater
  qint64 total() const { return parts[0] + parts[1] + parts[2] + parts[3] + parts[4]; }
  // The quarter's start as HHMM (08:15 is 815).
  int hhmm() const { return index / 4 * 100 + index % 4 * 15; }
};

// The quarters of `day` that have passed by `now`, at most `limit` of them.
int passed(QDate day, const QDateTime& now, int limit = 96);

// The first `count` quarters of `day` of point `id`, as a meter measured it; empty for a
// point that no meter measures.
std::vector<Quarter> metered(energy::Energy& energy, std::string_view id, QDate day, int count);

// A quarter made up from the point and the time, for a point that no meter measures; `at` is
// its stamp (a quarter's start, or a time off the grid).
Quarter madeUp(std::string_view id, char duty, const QDateTime& at);

// What unit `id` did in the quarter hour from `start`, by the site's run record (energy's).
char dutyAt(energy::Energy& energy, std::string_view id, const QDateTime& start);

}  // namespace zelmo::sim::unit_quarters
