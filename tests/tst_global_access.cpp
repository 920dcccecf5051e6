/*
 * Tests the application-wide state reached through rsys() and displayLocale(), along with the two
 * small observables DateTimeInfo and LogoutReason. One load() in an isolated environment fills
 * that state once, and the later tests share it, so a test that changes it must leave it fit for
 * the next. The word tests go round this state and parse the string table straight from the
 * application's resources, comparing languages key by key. The page, unit and language tests act
 * through rsys() and then check both the returned values and the objects behind them.
 */
#include "support/test_main.h"
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "support/test_support.h"

namespace tst_global_access {

using namespace zelmo;

// Qt Test runs the private slots in the order declared here and pairs each "_data" slot with its
// test by name, so moving a slot changes which shared state it meets.
class TstGlobalAccess : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void loadReadsWordsPreferencesAndTables();
  void everyWordHasAllTenLanguages();
  void indonesianWordsAreNotMalay_data();
  void indonesianWordsAreNotMalay();
  void indonesianSaysOneWordPerThing_data();
  void indonesianSaysOneWordPerThing();
  void pageStack();
  void unitAndLanguageThroughRsys();
  void dateTimeInfo_data();
  void dateTimeInfo();
  void logoutReasonNotifiesOnChangeOnly();

 private:
  // Kept as a member because a QTemporaryDir by default removes its directory when destroyed, and
  // the tests need it for the whole run.
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstGlobalAccess::initTestCase() {
  // The environment has to be isolated before load(), which would otherwise start from the
  // surroundings of the user running the test.
  m_env = test::isolateEnvironment("global");
  QVERIFY(test::await(rsys().load()));
}

// Looks at what load() alone leaves behind: English words, settings with a private key, the
// conversion table, and neither a selected controller nor a connection. It stands first because
// later tests change the unit and language.
void TstGlobalAccess::loadReadsWordsPreferencesAndTables() {
  QVERIFY(displayLocale().stringTable.loaded());
  QCOMPARE(rsys().getWord("cancel"), QString("Cancel"));
  QVERIFY(rsys().localSettings.initialized);
  QVERIFY(!rsys().localSettings.privateKey.isEmpty());
  QCOMPARE(displayLocale().conversion.toF.size(), 201);
  QVERIFY(!rsys().selectedController());
  QVERIFY(!rsys().current());
}

void TstGlobalAccess::everyWordHasAllTenLanguages() {
  QFile f(":/assets/StringTable.json");
  QVERIFY(f.open(QIODevice::ReadOnly));
  auto root = json::parseObject(f.readAll().toStdString());
  QVERIFY(root);
  const auto* en = json::getObject(*root, "EN");
  QVERIFY(en);
  for (const auto& [code, name] : GlobalAccess::supportedLanguages()) {
    const auto* words = json::getObject(*root, code.toStdString());
    QVERIFY2(words, qPrintable(code));
    // Equal sizes together with a text for each English key mean that the key sets are identical:
    // an extra key in one language would break the count.
    QCOMPARE(words->size(), en->size());
    for (const auto& kv : *en) {
      auto text = json::getString(*words, kv.key());
      QVERIFY2(text && !text->isEmpty(), qPrintable(code + ": " + json::toQ(kv.key())));
    }
  }
}

void TstGlobalAccess::indonesianWordsAreNotMalay_data() {
  QTest::addColumn<QString>("malay");  // a Malay word that Indonesian says otherwise
  for (const char* w :
       {"tapak", "pengawal", "tarikh",    "minit",     "amaran", "tiada",      "tetapan", "kemas kini", "semula",
        "fail",  "wang",     "tempoh",    "rangkaian", "dikira", "semasa",     "selepas", "betul",      "tamat",
        "bil",   "kad",      "log masuk", "senario",   "zon",    "kelembapan", "dihantar"})
    QTest::newRow(w) << QString::fromLatin1(w);
}

// "Bahasa(Indonesia)" speaks Indonesian: the words of its table are not Malay ones.
void TstGlobalAccess::indonesianWordsAreNotMalay() {
  QFETCH(QString, malay);
  QFile f(":/assets/StringTable.json");
  QVERIFY(f.open(QIODevice::ReadOnly));
  auto root = json::parseObject(f.readAll().toStdString());
  const auto* words = root ? json::getObject(*root, "BAH") : nullptr;
  QVERIFY(words);
  // The word boundaries keep a Malay word from matching inside a longer one: "zon" is not found in
  // "zona", nor "bil" in "mobil". The words go into the pattern unescaped, so a new row must hold
  // no regular expression characters.
  const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(malay), QRegularExpression::CaseInsensitiveOption);
  for (const auto& kv : *words) {
    const QString text = json::asString(kv.value()).value_or(QString());
    QVERIFY2(!text.contains(word), qPrintable(json::toQ(kv.key()) + ": " + text));
  }
}

void TstGlobalAccess::indonesianSaysOneWordPerThing_data() {
  QTest::addColumn<QString>("english");  // the thing as the English words name it
  QTest::addColumn<QString>("chosen");   // the one Indonesian word for it
  QTest::addColumn<QStringList>("others");
  QTest::newRow("scene") << "scene"
                         << "skenario" << QStringList{"adegan", "skena"};
  QTest::newRow("controller") << "controller"
                              << "pengontrol" << QStringList{"pengendali", "kontroler"};
  QTest::newRow("zone") << "zone"
                        << "zona" << QStringList{};
  QTest::newRow("humidity") << "humidity"
                            << "kelembaban" << QStringList{};
  // The English term itself is among the rejected words, so an untranslated text fails. "titik
  // set" does not match the chosen "titik setel", because the "e" after "set" leaves no word
  // boundary there.
  QTest::newRow("set point") << "set point"
                             << "titik setel" << QStringList{"set point", "titik set"};
}

// Every text that names the thing in English names it by the one word in Indonesian.
void TstGlobalAccess::indonesianSaysOneWordPerThing() {
  QFETCH(QString, english);
  QFETCH(QString, chosen);
  QFETCH(QStringList, others);
  QFile f(":/assets/StringTable.json");
  QVERIFY(f.open(QIODevice::ReadOnly));
  auto root = json::parseObject(f.readAll().toStdString());
  const auto* en = root ? json::getObject(*root, "EN") : nullptr;
  const auto* words = root ? json::getObject(*root, "BAH") : nullptr;
  QVERIFY(en && words);
  const auto whole = [](const QString& w) {
    return QRegularExpression(QStringLiteral("\\b%1\\b").arg(w), QRegularExpression::CaseInsensitiveOption);
  };
  const QRegularExpression thing = whole(english);
  const QRegularExpression word = whole(chosen);
  int named = 0;
  for (const auto& kv : *words) {
    const QString text = json::asString(kv.value()).value_or(QString());
    // Only whole words count, so an English text with "zones" does not require "zona".
    if (json::stringOr(*en, kv.key()).contains(thing)) {
      ++named;
      QVERIFY2(text.contains(word), qPrintable(json::toQ(kv.key()) + ": " + text));
    }
    // The rejected words are looked for in each Indonesian text, even where the English one does
    // not name the thing.
    for (const QString& other : others)
      QVERIFY2(!text.contains(whole(other)), qPrintable(json::toQ(kv.key()) + ": " + text));
  }
  // Without this, a row whose English term occurs nowhere would pass without having required the
  // chosen word once.
  QVERIFY(named > 0);
}

void TstGlobalAccess::pageStack() {
  auto& stack = rsys().pageController;
  QSignalSpy spy(&stack.pageProvider(), &ObservableBase::changed);
  stack.popPage();  // empty: nothing
  stack.clearPages();
  QCOMPARE(spy.count(), 0);
  QVERIFY(!stack.pageProvider().value());
  // A QPointer becomes null when its widget is deleted, which is how the end of the test sees the
  // deletion. The widgets have no parent, and the test never deletes them itself.
  QPointer<QWidget> a = new QWidget;
  QPointer<QWidget> b = new QWidget;
  rsys().pushPage(a);
  QCOMPARE(spy.count(), 1);
  rsys().pushPage(a);  // same page on top again: a second entry, nobody told
  QCOMPARE(spy.count(), 1);
  QCOMPARE(stack.pages().size(), size_t(2));
  // Removes only the upper of the two entries for the same page, so the top stays the same and no
  // change is signalled.
  rsys().popPage();
  QCOMPARE(spy.count(), 1);
  QCOMPARE(stack.pageProvider().value(), a);
  rsys().pushPage(b);
  QCOMPARE(spy.count(), 2);
  rsys().popPage();
  QCOMPARE(stack.pageProvider().value(), a);
  rsys().clearPages();
  QVERIFY(!stack.pageProvider().value());
  // The four changes of the top page are: none to a, a to b, b back to a, and a to none.
  QCOMPARE(spy.count(), 4);
  // Once off the stack, a page is deleted (on the next turn of the event loop).
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(!a && !b);
}

void TstGlobalAccess::unitAndLanguageThroughRsys() {
  test::await(rsys().setTempUnit("F"));
  QCOMPARE(rsys().tempUnit(), QString("F"));
  QCOMPARE(rsys().getWord("DEG"), QString::fromUtf8("°F"));
  // 26.25 °C is 26.25 × 1.8 + 32 = 79.25 °F, given with one decimal as 79.3.
  QCOMPARE(rsys().tempConvert(26.25), 79.3);
  // Set points take their Fahrenheit value from the table, keyed by the Celsius text with one
  // decimal, and not from the formula.
  QCOMPARE(rsys().spConvert(22.0), displayLocale().conversion.toF.value("22.0"));
  test::await(rsys().setTempUnit("C"));
  QCOMPARE(rsys().spConvert(22.0), 22.0);
  test::await(rsys().setLang(QString("ja")));
  // The code "ja" is held as "JP", in the saved settings and in the display locale alike.
  QCOMPARE(rsys().localSettings.language.value_or(""), QString("JP"));
  QCOMPARE(displayLocale().language.value_or(""), QString("JP"));
  QCOMPARE(rsys().dateFormat(), QString("yyyy/MM/dd"));
  // Passing no language replaces "JP" with "EN" instead of keeping it, and so also returns the
  // shared state to English.
  test::await(rsys().setLang(std::nullopt));
  QCOMPARE(rsys().localSettings.language.value_or(""), QString("EN"));
  QCOMPARE(displayLocale().language.value_or(""), QString("EN"));
  QCOMPARE(rsys().dateFormat(), QString("dd/MM/yyyy"));
}

void TstGlobalAccess::dateTimeInfo_data() {
  QTest::addColumn<QString>("payload");
  QTest::addColumn<bool>("accepted");
  QTest::newRow("valid") << R"({"date":"2026-03-04","time":"05:06:07"})" << true;
  QTest::newRow("bad date") << R"({"date":"2026-13-40","time":"05:06:07"})" << false;
  QTest::newRow("number") << R"({"date":20260304,"time":"05:06:07"})" << false;
  QTest::newRow("missing time") << R"({"date":"2026-03-04"})" << false;
}

void TstGlobalAccess::dateTimeInfo() {
  QFETCH(QString, payload);
  QFETCH(bool, accepted);
  DateTimeInfo info;
  // Kept to show that a rejected payload leaves the earlier value whole, even when one of its two
  // parts is valid, as the time is in the "bad date" row.
  const QDateTime before = info.value();
  QCOMPARE(info.setFrom(*json::parseObject(payload.toStdString())), accepted);
  if (accepted)
    QCOMPARE(info.value(), QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
  else
    QCOMPARE(info.value(), before);
}

void TstGlobalAccess::logoutReasonNotifiesOnChangeOnly() {
  LogoutReason reason;
  // Set before the spy and the listener are attached, so that this first change is not counted.
  reason.set("connection_timeout");
  QSignalSpy spy(&reason, &ObservableBase::changed);
  QStringList seen;
  reason.listen(this, [&](const QString& before, const QString& after) { seen << before + ">" + after; });
  reason.set("connection_timeout");
  QCOMPARE(spy.count(), 0);
  reason.set("NG");
  reason.set("NG");
  QCOMPARE(spy.count(), 1);
  // The listener gets the old and the new value, and the repeated "NG" adds no second entry.
  QCOMPARE(seen, QStringList{"connection_timeout>NG"});
}

ZELMO_TEST_MAIN(TstGlobalAccess)

}  // namespace tst_global_access

#include "tst_global_access.moc"
