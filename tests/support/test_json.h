#pragma once
// JSON of a test's own text, read without a check at every use: text that does not read stops
// the test program, since the test itself is wrong.
#include <QString>
#include <boost/json.hpp>

namespace zelmo::test {

// A JSON object of a test's own text; text that is no object stops the test program.
boost::json::object jsonObject(const char* text);
boost::json::object jsonObject(const QString& text);
// A JSON value of a test's own text; text that is no JSON stops the test program.
boost::json::value jsonValue(const QString& text);

}  // namespace zelmo::test
