#pragma once
// Every test waits as long as a loaded machine may need. Qt's QTRY_* macros give up after 5 s by
// default, which a page load behind a busy two-core machine can exceed; here they wait the
// suite's own bound instead (a wait ends as soon as its condition holds, so only a failing
// check takes longer). Included into every test translation unit by the build.
#include <QtTest/qtestcase.h>

#define ZELMO_TEST_WAIT_MS 20000

#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, ZELMO_TEST_WAIT_MS)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, ZELMO_TEST_WAIT_MS)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, ZELMO_TEST_WAIT_MS)
