#pragma once
// The tests of an area are one program (tests/CMakeLists.txt): each source names its test class
// with one of these in place of Qt Test's QTEST_MAIN, and the program runs the test whose source
// it is given as its first argument, "tst_name" for tst_name.cpp, with the Qt Test options after
// it. CTest runs each test as a process of its own, as before.
//
//   ZELMO_TEST_MAIN(TstX)          a QApplication, as QTEST_MAIN
//   ZELMO_TEST_GUILESS_MAIN(TstX)  a QCoreApplication, as QTEST_GUILESS_MAIN
//   ZELMO_TEST_RUNNER(TstX) { ... }  a main of the test's own, given argc and argv

#include <QtTest/QTest>

namespace zelmo::test {

using TestMain = int (*)(int argc, char** argv);

// Files the test of `sourceFile` (its __FILE__) under its base name; returns true.
bool registerTest(const char* sourceFile, TestMain main);

// The name the running program was given for its test: a test that starts its own program
// again passes it first.
QString runningTest();

}  // namespace zelmo::test

#define ZELMO_TEST_RUNNER(TestObject)                                  \
  static int zelmoTestMain_##TestObject(int argc, char** argv);        \
  [[maybe_unused]] static const bool zelmoTestFiled_##TestObject =     \
      zelmo::test::registerTest(__FILE__, zelmoTestMain_##TestObject); \
  static int zelmoTestMain_##TestObject(int argc, char** argv)

#define ZELMO_TEST_MAIN_WITH(TestObject, ...)                          \
  ZELMO_TEST_RUNNER(TestObject) {                                      \
    QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>(); \
    __VA_ARGS__                                                        \
    TestObject tc;                                                     \
    QTEST_SET_MAIN_SOURCE_PATH                                         \
    return QTest::qExec(&tc, argc, argv);                              \
  }

#define ZELMO_TEST_MAIN(TestObject) ZELMO_TEST_MAIN_WITH(TestObject, QTEST_MAIN_SETUP())
#define ZELMO_TEST_GUILESS_MAIN(TestObject) ZELMO_TEST_MAIN_WITH(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
