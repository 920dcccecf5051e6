// Local settings with a credential store that refuses every write (and read): there is no
// session bus. Nothing that was to move there may be lost.
#include "support/test_main.h"
#include <QCoreApplication>
#include <QSettings>
#include <QTest>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/settings/local_settings.h"
#include "support/test_support.h"

namespace tst_local_settings_refused {

using namespace zelmo;
namespace bj = boost::json;

class TstLocalSettingsRefused : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void passwordsAndKeyStayWhereTheyWere();
};

void TstLocalSettingsRefused::passwordsAndKeyStayWhereTheyWere() {
  auto dir = test::makeTempDir();
  const QString file = dir->filePath("settings.ini");
  const QString ctrlText = R"({"AA:01":{"macaddr":"AA:01","name":"one","passwd":"pw-one","user":"admin"},)"
                           R"("AA:02":{"macaddr":"AA:02","name":"two","passwd":"pw-two"}})";
  {
    QSettings prefs(file, QSettings::IniFormat);
    prefs.setValue("PEM", "-----BEGIN RSA PRIVATE KEY-----\nOLDKEY\n-----END RSA PRIVATE KEY-----\n");
    prefs.setValue("CTRL", ctrlText);
  }
  LocalSettings s(file, test::uniqueCredentialService("refused"));
  QVERIFY(test::await(s.init()));
  // Every value stays in memory for this run ...
  QVERIFY(s.privateKey.contains("OLDKEY"));
  QCOMPARE(json::stringOr(s.ctrl.at("AA:01").as_object(), "passwd"), QString("pw-one"));
  QCOMPARE(json::stringOr(s.ctrl.at("AA:02").as_object(), "passwd"), QString("pw-two"));
  // ... and where it was, for the next start to move.
  {
    QSettings prefs(file, QSettings::IniFormat);
    QVERIFY(prefs.value("PEM").toString().contains("OLDKEY"));
    QCOMPARE(prefs.value("CTRL").toString(), ctrlText);
  }
  // A later write of the entries keeps the passwords that did not move, and writes no
  // new one: the new password of AA:01 could not be stored safely either.
  test::await(s.updateControllerInfo(*json::parseObject(R"({"macaddr":"AA:03","name":"three"})")));
  QVERIFY(test::await(s.setCurrentController("AA:01")).has_value());
  test::await(s.updateLoginInfo("admin", "pw-new"));
  QCOMPARE(json::stringOr(s.ctrl.at("AA:01").as_object(), "passwd"), QString("pw-new"));
  QSettings prefs(file, QSettings::IniFormat);
  const QString stored = prefs.value("CTRL").toString();
  QVERIFY2(stored.contains(R"("passwd":"pw-one")"), qPrintable(stored));
  QVERIFY2(stored.contains(R"("passwd":"pw-two")"), qPrintable(stored));
  QVERIFY2(!stored.contains("pw-new"), qPrintable(stored));
  QVERIFY(stored.contains("AA:03"));
}

ZELMO_TEST_RUNNER(TstLocalSettingsRefused) {
  // No session bus to reach: the credential store fails every request.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zelmo-no-bus");
  qunsetenv("DISPLAY");
  QCoreApplication app(argc, argv);
  TstLocalSettingsRefused test;
  return QTest::qExec(&test, argc, argv);
}

}  // namespace tst_local_settings_refused

#include "tst_local_settings_refused.moc"
