#pragma once
// Reply shapes of the simulated controller and the readers of its request arguments, shared by
// the site model and its areas.
#include <QDate>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "ZelmoLib/json_util.h"

namespace zelmo::sim {

namespace bj = boost::json;

// True for the command words whose requests carry [sub-command, argument] (area.cpp).
bool isFamily(const QString& word);

inline bj::object result(const char* word) { return bj::object{{"result", word}}; }

inline bj::array single(const QString& word, bj::value payload) {
  return bj::array{json::fromQ(word), std::move(payload)};
}

inline bj::array func(const QString& family, const QString& sub, bj::value data) {
  return bj::array{json::fromQ(family), bj::array{json::fromQ(sub), std::move(data)}};
}

inline bj::array ng(const QString& word) { return single(word, result("NG")); }
inline bj::array funcNg(const QString& family, const QString& sub) { return func(family, sub, result("NG")); }
inline bj::array funcOk(const QString& family, const QString& sub) { return func(family, sub, result("OK")); }

inline std::string key(const QString& s) { return json::toStd(s); }

// A JSON text of an identifier argument ("grp1") or none.
inline std::optional<QString> idOf(const bj::value* v) {
  if (!v) return std::nullopt;
  auto s = json::asString(*v);
  if (!s || s->isEmpty()) return std::nullopt;
  return s;
}

// The date of an argument's year, month and day members (`y`, `m`, `d`: "fy", "fm", "fd"); none
// when one is missing or out of range, or the three make no date.
inline std::optional<QDate> dateOf(const bj::object& arg, std::string_view y, std::string_view m, std::string_view d) {
  const auto year = json::getInt(arg, y);
  const auto month = json::getInt(arg, m);
  const auto day = json::getInt(arg, d);
  if (!year || !month || !day || *year < 1 || *year > 9999 || *month < 1 || *month > 12 || *day < 1 || *day > 31)
    return std::nullopt;
  const QDate date(static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day));
  return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

}  // namespace zelmo::sim
