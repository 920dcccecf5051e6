// The host program without its module ends at once with a clear message.
#include <QFile>
#include <QProcess>
#include <QTest>

#include "support/test_support.h"

class TstHost : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void missingModuleEndsWithExitCode1();
};

void TstHost::missingModuleEndsWithExitCode1() {
  auto dir = zelmo::test::makeTempDir();
  const QString exe = dir->filePath("ZelmoOffice");
  QVERIFY(QFile::copy(ZELMO_HOST_EXE, exe));
  QProcess p;
  p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
  p.start(exe, {"--some", "arg"});
  QVERIFY(p.waitForFinished(30000));
  QCOMPARE(p.exitStatus(), QProcess::NormalExit);
  QCOMPARE(p.exitCode(), 1);
  QVERIFY2(p.readAllStandardError().contains("cannot load the application module"), "stderr message");
}

QTEST_GUILESS_MAIN(TstHost)
#include "tst_host.moc"
