// Local settings against a real QSettings file and the real credential store.
#include "support/test_main.h"
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTest>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/settings/local_settings.h"
#include "support/test_support.h"

namespace tst_local_settings {

using namespace zelmo;
namespace bj = boost::json;

namespace {
constexpr const char* kSecret = "s3cret-Pa55";
}

class TstLocalSettings : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void init();
  void cleanup();
  void firstStartCreatesAndReusesKeyPair();
  void migratesPemAndPasswords();
  void movesManyPasswordsWithoutHoldingTheStart();
  void updateControllerInfoMerges_data();
  void updateControllerInfoMerges();
  void deleteControllerMovesSelection();
  void loginInfoGoesToCredentialStore();
  void tempUnitAndLanguage();
  void favoritesAndCharts();
  void unreadableStoredObjectsAreKept();
  void keptFavoritesAndTrendStayValid();
  void failedSelectionWriteIsReported();

 private:
  std::unique_ptr<LocalSettings> fresh();
  QByteArray storeBytes() const;
  QString m_file;
  QString m_service;
  std::unique_ptr<QTemporaryDir> m_dir;
};

void TstLocalSettings::init() {
  m_dir = test::makeTempDir();
  m_file = m_dir->filePath("settings.ini");
  m_service = test::uniqueCredentialService("settings");
}

QByteArray TstLocalSettings::storeBytes() const {
  QFile f(m_file);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

void TstLocalSettings::cleanup() {
  // Whatever a test did, the plain store holds no password and no private key.
  const QByteArray bytes = storeBytes();
  QVERIFY2(!bytes.contains(kSecret), bytes.constData());
  QVERIFY(!bytes.contains("PRIVATE KEY"));
  QVERIFY(!bytes.contains("passwd"));
}

std::unique_ptr<LocalSettings> TstLocalSettings::fresh() { return std::make_unique<LocalSettings>(m_file, m_service); }

void TstLocalSettings::firstStartCreatesAndReusesKeyPair() {
  auto s = fresh();
  QVERIFY(test::await(s->init()));
  QVERIFY(s->privateKey.startsWith("-----BEGIN RSA PRIVATE KEY-----"));
  QCOMPARE(test::await(s->credentials().read(CredentialStore::privateKeyEntry())).value_or(QString()), s->privateKey);
  QVERIFY(!s->language);
  QVERIFY(s->ctrl.empty());
  QVERIFY(!s->selectedController);
  QVERIFY(!s->termsAndConditions);
  QVERIFY(!s->uuid);
  QCOMPARE(s->tempUnit(), QString("C"));
  QVERIFY(test::await(s->init()));  // a second call does nothing

  auto again = fresh();
  QVERIFY(test::await(again->init()));
  QCOMPARE(again->privateKey, s->privateKey);
}

void TstLocalSettings::migratesPemAndPasswords() {
  {
    QSettings prefs(m_file, QSettings::IniFormat);
    prefs.setValue("PEM", "-----BEGIN RSA PRIVATE KEY-----\nOLDKEY\n-----END RSA PRIVATE KEY-----\n");
    prefs.setValue("CTRL", QString(R"({"AA:01":{"macaddr":"AA:01","name":"one","passwd":"%1","user":"admin"},)"
                                   R"("AA:02":{"macaddr":"AA:02","name":"two"}})")
                               .arg(kSecret));
    prefs.setValue("UUID", "uuid-1");
  }
  auto s = fresh();
  QVERIFY(test::await(s->init()));
  // The password moves in the background; it is in use at once.
  QCOMPARE(json::stringOr(s->ctrl.at("AA:01").as_object(), "passwd"), QString(kSecret));
  QTRY_VERIFY(!storeBytes().contains("passwd"));
  QVERIFY(s->privateKey.contains("OLDKEY"));
  QVERIFY(test::await(s->credentials().read(CredentialStore::privateKeyEntry())).value_or("").contains("OLDKEY"));
  QCOMPARE(test::await(s->credentials().read(CredentialStore::passwordEntry("AA:01"))).value_or(""), QString(kSecret));
  QCOMPARE(json::stringOr(s->ctrl.at("AA:01").as_object(), "passwd"), QString(kSecret));
  QVERIFY(!s->ctrl.at("AA:02").as_object().contains("passwd"));
  QCOMPARE(s->uuid.value_or(""), QString("uuid-1"));
  QSettings prefs(m_file, QSettings::IniFormat);
  QVERIFY(!prefs.contains("PEM"));
  QCOMPARE(
      prefs.value("CTRL").toString(),
      QString(R"({"AA:01":{"macaddr":"AA:01","name":"one","user":"admin"},"AA:02":{"macaddr":"AA:02","name":"two"}})"));
  QCOMPARE(s->controllerList(), (ControllerList{{"AA:01", "one"}, {"AA:02", "two"}}));
}

// An upgrade from a version that kept 200 passwords in the preferences: the start does not
// wait for them to move, each one leaves the preferences as soon as it is in the credential
// store, and a start stopped meanwhile leaves the next one only what had not moved.
void TstLocalSettings::movesManyPasswordsWithoutHoldingTheStart() {
  constexpr int kControllers = 200;
  auto mac = [](int i) { return QStringLiteral("AA:%1").arg(i, 3, 10, QLatin1Char('0')); };
  auto passwordOf = [](int i) { return QStringLiteral("pw-%1").arg(i); };
  {
    bj::object entries;
    for (int i = 0; i < kControllers; ++i)
      entries[json::toStd(mac(i))] =
          bj::object{{"macaddr", json::fromQ(mac(i))}, {"passwd", json::fromQ(passwordOf(i))}};
    QSettings prefs(m_file, QSettings::IniFormat);
    prefs.setValue("CTRL", json::writeQ(entries));
  }
  auto leftInPreferences = [this] { return int(storeBytes().count("passwd")); };
  auto s = fresh();
  QVERIFY(test::await(s->init()));
  // The start is through while nearly all of them still wait, and every password is in use.
  QVERIFY2(leftInPreferences() > kControllers / 2, qPrintable(QString::number(leftInPreferences())));
  for (int i = 0; i < kControllers; ++i)
    QCOMPARE(json::stringOr(s->ctrl.at(json::toStd(mac(i))).as_object(), "passwd"), passwordOf(i));
  // Stopped part of the way.
  QTRY_VERIFY(leftInPreferences() < kControllers - 10);
  s.reset();
  const int left = leftInPreferences();
  QVERIFY(left > 0);
  CredentialStore store(m_service);
  // What left the preferences is in the store; a change made there now shows whether the
  // next start moves it again.
  const bj::object stored =
      json::parseObject(QSettings(m_file, QSettings::IniFormat).value("CTRL").toString().toStdString())
          .value_or(bj::object{});
  int moved = 0;
  for (int i = 0; i < kControllers; ++i) {
    const bj::object* entry = json::getObject(stored, json::toStd(mac(i)));
    QVERIFY(entry);
    if (entry->contains("passwd")) continue;
    QCOMPARE(test::await(store.read(CredentialStore::passwordEntry(mac(i)))).value_or(QString()), passwordOf(i));
    QVERIFY(test::await(store.write(CredentialStore::passwordEntry(mac(i)), "changed-" + passwordOf(i))));
    ++moved;
  }
  QCOMPARE(moved, kControllers - left);
  auto again = fresh();
  QVERIFY(test::await(again->init()));
  QTRY_COMPARE_WITH_TIMEOUT(leftInPreferences(), 0, 60000);
  int kept = 0;
  for (int i = 0; i < kControllers; ++i) {
    const QString held = test::await(store.read(CredentialStore::passwordEntry(mac(i)))).value_or(QString());
    QVERIFY2(held == passwordOf(i) || held == "changed-" + passwordOf(i), qPrintable(held));
    kept += held.startsWith("changed-");
    QCOMPARE(json::stringOr(again->ctrl.at(json::toStd(mac(i))).as_object(), "passwd"), held);
  }
  QCOMPARE(kept, moved);
}

void TstLocalSettings::updateControllerInfoMerges_data() {
  QTest::addColumn<QString>("update");
  QTest::addColumn<QString>("storedAfter");  // "" = CTRL not written again
  QTest::addColumn<QString>("selectedAfter");
  const QString known = R"({"AA:01":{"macaddr":"AA:01","name":"one","ipaddr":"10.0.0.1","cloud":false},)"
                        R"("AA:02":{"macaddr":"AA:02","name":"two"}})";
  QTest::newRow("new mac") << R"({"macaddr":"AA:03","name":"three","model":"m1"})"
                           << known.chopped(1) + R"(,"AA:03":{"macaddr":"AA:03","name":"three","model":"m1"}})"
                           << "AA:03";
  QTest::newRow("empty texts") << R"({"macaddr":"AA:01","name":"","ipaddr":"","url":""})"
                               << ""
                               << "AA:02";
  QTest::newRow("only url")
      << R"({"macaddr":"AA:01","url":"wss://relay/x"})"
      << R"({"AA:01":{"macaddr":"AA:01","name":"one","ipaddr":"10.0.0.1","cloud":false,"url":"wss://relay/x"},)"
         R"("AA:02":{"macaddr":"AA:02","name":"two"}})"
      << "AA:01";
  QTest::newRow("cloud and name") << R"({"macaddr":"AA:01","cloud":true,"name":"uno"})"
                                  << R"({"AA:01":{"macaddr":"AA:01","name":"uno","ipaddr":"10.0.0.1","cloud":true},)"
                                     R"("AA:02":{"macaddr":"AA:02","name":"two"}})"
                                  << "AA:01";
  QTest::newRow("no mac") << R"({"name":"x"})"
                          << ""
                          << "AA:02";
}

void TstLocalSettings::updateControllerInfoMerges() {
  QFETCH(QString, update);
  QFETCH(QString, storedAfter);
  QFETCH(QString, selectedAfter);
  const QString known = R"({"AA:01":{"macaddr":"AA:01","name":"one","ipaddr":"10.0.0.1","cloud":false},)"
                        R"("AA:02":{"macaddr":"AA:02","name":"two"}})";
  {
    QSettings prefs(m_file, QSettings::IniFormat);
    prefs.setValue("CTRL", known);
    prefs.setValue("SELECTED", "AA:02");
  }
  auto s = fresh();
  QVERIFY(test::await(s->init()));
  test::await(s->updateControllerInfo(*json::parseObject(update.toStdString())));
  QSettings prefs(m_file, QSettings::IniFormat);
  QCOMPARE(prefs.value("CTRL").toString(), storedAfter.isEmpty() ? known : storedAfter);
  QCOMPARE(s->selectedController.value_or(""), selectedAfter);
  QCOMPARE(prefs.value("SELECTED").toString(), selectedAfter);
}

void TstLocalSettings::deleteControllerMovesSelection() {
  {
    QSettings prefs(m_file, QSettings::IniFormat);
    prefs.setValue("CTRL", R"({"A":{"macaddr":"A","name":"a"},"B":{"macaddr":"B","name":"b"},)"
                           R"("C":{"macaddr":"C","name":"c","localname":"see"}})");
    prefs.setValue("SELECTED", "A");
    prefs.setValue("A", R"({"favorite":{"device":[],"group":["g1"],"scene":[]}})");
  }
  auto s = fresh();
  QVERIFY(test::await(s->init()));
  QCOMPARE(s->controllerList(), (ControllerList{{"A", "a"}, {"B", "b"}, {"C", "see"}}));
  QVERIFY(test::await(s->deleteController("A")));
  QCOMPARE(s->selectedController.value_or(""), QString("B"));
  QVERIFY(test::await(s->deleteController("C")));  // another one selected: stays
  QCOMPARE(s->selectedController.value_or(""), QString("B"));
  QVERIFY(test::await(s->deleteController("B")));
  QVERIFY(!s->selectedController);
  QSettings prefs(m_file, QSettings::IniFormat);
  QCOMPARE(prefs.value("SELECTED").toString(), QString(""));
  QCOMPARE(prefs.value("CTRL").toString(), QString("{}"));
  QVERIFY(prefs.contains("A"));  // per-controller settings outlive the entry
}

void TstLocalSettings::loginInfoGoesToCredentialStore() {
  auto s = fresh();
  QVERIFY(test::await(s->init()));
  QVERIFY(!test::await(s->updateLoginInfo("admin", kSecret)));  // nothing selected
  test::await(s->updateControllerInfo(*json::parseObject(R"({"macaddr":"M1","name":"n"})")));
  QVERIFY(test::await(s->updateLoginInfo("admin", kSecret)));
  QCOMPARE(json::stringOr(*s->selectedEntry(), "passwd"), QString(kSecret));
  auto again = fresh();
  QVERIFY(test::await(again->init()));
  QCOMPARE(json::stringOr(*again->selectedEntry(), "user"), QString("admin"));
  QCOMPARE(json::stringOr(*again->selectedEntry(), "passwd"), QString(kSecret));
  QVERIFY(test::await(again->deleteController("M1")));
  QVERIFY(!test::await(again->credentials().read(CredentialStore::passwordEntry("M1"))));
}

void TstLocalSettings::tempUnitAndLanguage() {
  auto s = fresh();
  QVERIFY(test::await(s->init()));
  QVERIFY(test::await(s->setTempUnit("K")));
  QCOMPARE(s->tempUnit(), QString("C"));
  QVERIFY(test::await(s->setTempUnit("F")));
  QCOMPARE(s->tempUnit(), QString("F"));
  test::await(s->setLang("JP"));
  s->setTermsAndConditions(true);
  auto again = fresh();
  QVERIFY(test::await(again->init()));
  QCOMPARE(again->storedTempUnit.value_or(""), QString("F"));
  QCOMPARE(again->language.value_or(""), QString("JP"));
  QVERIFY(again->termsAndConditions);
}

void TstLocalSettings::favoritesAndCharts() {
  auto s = fresh();
  QVERIFY(test::await(s->init()));
  test::await(s->updateControllerInfo(*json::parseObject(R"({"macaddr":"M1","name":"n"})")));
  QVERIFY(test::await(s->loadControllerSettings()));
  QCOMPARE(json::write(*s->controllerSettings), std::string(R"({"favorite":{"device":[],"group":[],"scene":[]}})"));
  QVERIFY(test::await(s->setFavorite("g1")));
  QVERIFY(s->isFavorite("g1", "group"));
  QVERIFY(!s->isFavorite("g1", "device"));
  QVERIFY(test::await(s->setFavorite("g1")));
  QVERIFY(!s->isFavorite("g1", "group"));
  QCOMPARE(s->energyChartSettings("E"), QStringList{});
  QCOMPARE(json::write(s->controllerSettings->at("energy")), std::string(R"({"E":[],"W":[]})"));
  QVERIFY(test::await(s->setEnergyChartSettings("W", {"w1", "w2"})));
  QVERIFY(test::await(s->setTrendChartSettings("temp", {"p1"})));
  QSettings prefs(m_file, QSettings::IniFormat);
  QCOMPARE(
      prefs.value("M1").toString(),
      QString(
          R"({"favorite":{"device":[],"group":[],"scene":[]},"energy":{"E":[],"W":["w1","w2"]},"trend":{"temp":["p1"]}})"));
  auto again = fresh();
  QVERIFY(test::await(again->init()));
  QVERIFY(test::await(again->loadControllerSettings()));
  QCOMPARE(again->energyChartSettings("W"), (QStringList{"w1", "w2"}));
}

void TstLocalSettings::unreadableStoredObjectsAreKept() {
  {
    QSettings prefs(m_file, QSettings::IniFormat);
    prefs.setValue("CTRL", "{not json");
    prefs.setValue("SELECTED", "M1");
    prefs.setValue("M1", "[1,2]");
  }
  auto s = fresh();
  QVERIFY(test::await(s->init()));
  QVERIFY(s->ctrl.empty());
  QVERIFY(test::await(s->loadControllerSettings()));
  QVERIFY(s->controllerSettings->contains("favorite"));
  test::await(s->updateControllerInfo(*json::parseObject(R"({"macaddr":"M2","name":"n"})")));
  QSettings prefs(m_file, QSettings::IniFormat);
  QCOMPARE(prefs.value("CTRL.unreadable").toString(), QString("{not json"));
  QCOMPARE(prefs.value("M1.unreadable").toString(), QString("[1,2]"));
}

void TstLocalSettings::keptFavoritesAndTrendStayValid() {
  auto s = fresh();
  QVERIFY(test::await(s->init()));
  test::await(s->updateControllerInfo(*json::parseObject(R"({"macaddr":"M1","name":"n"})")));
  QVERIFY(test::await(s->loadControllerSettings()));
  const bj::object& favorite = s->favoriteList();
  const bj::object& trend = s->trendChartSettings();
  // Later calls grow the settings object and the objects in it.
  s->energyChartSettings("E");
  for (int i = 0; i < 20; ++i) QVERIFY(test::await(s->setTrendChartSettings(QString("k%1").arg(i), {"p1"})));
  QVERIFY(test::await(s->setFavorite("g1")));
  QCOMPARE(json::write(favorite), std::string(R"({"device":[],"group":[],"scene":[]})"));
  QCOMPARE(json::write(trend), std::string("{}"));
  QCOMPARE(s->trendChartSettings().size(), std::size_t(20));

  // A changed copy is kept and stored with its own write.
  bj::object changed = s->favoriteList();
  changed["device"] = bj::array{"p7"};
  QVERIFY(test::await(s->setFavoriteList(changed)));
  QVERIFY(s->isFavorite("p7", "device"));
  QVERIFY(s->isFavorite("g1", "group"));
  auto again = fresh();
  QVERIFY(test::await(again->init()));
  QVERIFY(test::await(again->loadControllerSettings()));
  QVERIFY(again->isFavorite("p7", "device"));
}

void TstLocalSettings::failedSelectionWriteIsReported() {
  // The store lives in a folder that is replaced by a plain file once it is read: every
  // later write fails, whoever runs the test.
  const QString folder = m_dir->filePath("store");
  QVERIFY(QDir().mkpath(folder));
  auto s = std::make_unique<LocalSettings>(folder + "/settings.ini", m_service);
  QVERIFY(test::await(s->init()));
  QVERIFY(test::await(s->updateControllerInfo(*json::parseObject(R"({"macaddr":"M1","name":"one"})"))));
  QCOMPARE(test::await(s->setCurrentController("M1")), std::optional<bool>(false));
  QVERIFY(QDir(folder).removeRecursively());
  QFile blocker(folder);
  QVERIFY(blocker.open(QIODevice::WriteOnly));
  blocker.close();

  QCOMPARE(test::await(s->setCurrentController("M2")), std::optional<bool>());
  QCOMPARE(s->selectedController, std::optional<QString>("M2"));  // memory first, as always
  QVERIFY(!test::await(s->updateControllerInfo(*json::parseObject(R"({"macaddr":"M3","name":"three"})"))));
}

ZELMO_TEST_GUILESS_MAIN(TstLocalSettings)

}  // namespace tst_local_settings

#include "tst_local_settings.moc"
