// The host program's pure pieces: version, arguments, UTF-16 to UTF-8 and the title-bar
// theme rule.
#include "support/test_main.h"
#include <QTest>

#include "host_helpers.h"

namespace tst_shell_host {

// These cases call plain functions with values and compare the results, so they need neither a
// window nor an event loop.
class TstShellHost : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void version();
  void wideToUtf8_data();
  void wideToUtf8();
  void argumentsLoseOnlyTheProgramName();
  void titleBarFollowsTheUserTheme_data();
  void titleBarFollowsTheUserTheme();
};

void TstShellHost::version() {
  QCOMPARE(QByteArray(host::kVersion), QByteArray("2.7.0+143"));
  // The number after the "+" in the version string is repeated as the fourth entry, so the two
  // constants have to change together.
  QCOMPARE(host::kVersionNumbers[3], 143);
}

// A surrogate without its partner empties the whole result, not just the bad unit: the "x" beside
// it is lost as well.
void TstShellHost::wideToUtf8_data() {
  QTest::addColumn<QString>("wide");
  QTest::addColumn<QByteArray>("utf8");
  QTest::newRow("ascii") << QString("--flag=1") << QByteArray("--flag=1");
  QTest::newRow("empty") << QString("") << QByteArray();
  QTest::newRow("two-byte") << QString::fromUtf8("Büro") << QByteArray("B\xc3\xbcro");
  QTest::newRow("three-byte") << QString::fromUtf8("日本") << QByteArray("\xe6\x97\xa5\xe6\x9c\xac");
  QTest::newRow("surrogate pair") << QString::fromUtf8("a\xf0\x9f\x98\x80") << QByteArray("a\xf0\x9f\x98\x80");
  QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) + "x" << QByteArray();
  QTest::newRow("lone low surrogate") << "x" + QString(QChar(0xDE00)) << QByteArray();
  QTest::newRow("high surrogate at the end") << "x" + QString(QChar(0xD83D)) << QByteArray();
}

void TstShellHost::wideToUtf8() {
  QFETCH(QString, wide);
  QFETCH(QByteArray, utf8);
  QCOMPARE(QByteArray::fromStdString(host::wideToUtf8(wide.toStdU16String())), utf8);
  // A null pointer is accepted and counts as an empty text.
  QCOMPARE(host::wideToUtf8(static_cast<const char16_t*>(nullptr)), std::string());
}

// The argument made of a lone surrogate turns into an empty string and keeps its place, so the
// arguments after it do not shift. A list without even a program name gives an empty result.
void TstShellHost::argumentsLoseOnlyTheProgramName() {
  const std::vector<std::u16string> argv{u"ZelmoOffice.exe", u"--a", u"b c", u"\xD800", u"Ω"};
  const std::vector<std::string> expected{"--a", "b c", "", "\xce\xa9"};
  QVERIFY(host::argumentsAfterProgram(argv) == expected);
  QVERIFY(host::argumentsAfterProgram({u"ZelmoOffice.exe"}).empty());
  QVERIFY(host::argumentsAfterProgram({}).empty());
}

void TstShellHost::titleBarFollowsTheUserTheme_data() {
  QTest::addColumn<int>("value");  // -1: unreadable
  QTest::addColumn<int>("dark");   // -1: left as it is
  QTest::newRow("dark apps") << 0 << 1;
  QTest::newRow("light apps") << 1 << 0;
  QTest::newRow("unreadable") << -1 << -1;
}

void TstShellHost::titleBarFollowsTheUserTheme() {
  QFETCH(int, value);
  QFETCH(int, dark);
  // -1 stands for "no value" on both sides, since a test column cannot hold an empty optional: -1
  // goes in as nullopt, and a nullopt result comes out as -1. A stored 0 gives dark, 1 gives
  // light.
  const auto result = host::darkTitleBar(value < 0 ? std::nullopt : std::optional<std::uint32_t>(value));
  QCOMPARE(result.has_value() ? int(*result) : -1, dark);
}

ZELMO_TEST_GUILESS_MAIN(TstShellHost)

}  // namespace tst_shell_host

#include "tst_shell_host.moc"
