/*
 * Parses JSON for tests and returns it by value; qFatal ends the program on bad text, so the
 * dereference after it has a value.
 */
#include "support/test_json.h"

#include <QtGlobal>

#include "ZelmoLib/json_util.h"

namespace zelmo::test {

boost::json::object jsonObject(const char* text) {
  auto o = json::parseObject(text);
  if (!o) qFatal("bad JSON object in test: %s", text);
  return std::move(*o);
}

// The temporary UTF-8 bytes outlive the call.
boost::json::object jsonObject(const QString& text) { return jsonObject(text.toUtf8().constData()); }

boost::json::value jsonValue(const QString& text) {
  auto v = json::parse(text);
  if (!v) qFatal("bad JSON in test: %s", qPrintable(text));
  return std::move(*v);
}

}  // namespace zelmo::test
