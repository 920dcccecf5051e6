// Numbers as people read and type them: a value with its unit written alike on a device tile
// and on a floor plan, with the decimal separator of the user's language; a number typed with
// that separator into a numeric field reaches its holder (and so the wire) with a point.
#include "support/test_main.h"
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>

#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/words/screen_number.h"
#include "ZelmoWidget/equipment/device_tile.h"
#include "ZelmoWidget/equipment/value_icon.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/layout/layout_items.h"
#include "support/test_support.h"
#include "support/test_json.h"

namespace tst_number_forms {

using namespace zelmo;
namespace bj = boost::json;

namespace {

// The language for the rest of a test, and English again after it.
auto speak(const QString& language) {
  displayLocale().stringTable.setLang(language);
  return qScopeGuard([] { displayLocale().stringTable.setLang(QStringLiteral("EN")); });
}

}  // namespace

class TstNumberForms : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { m_env = test::isolateEnvironment(QStringLiteral("number-forms")); }
  void valueTexts_data();
  void valueTexts();
  void typedNumbers_data();
  void typedNumbers();
  void numberFieldInCommaLanguage_data();
  void numberFieldInCommaLanguage();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstNumberForms::valueTexts_data() {
  QTest::addColumn<QString>("language");
  QTest::addColumn<QString>("point");
  QTest::addColumn<QString>("status");
  QTest::addColumn<QString>("text");
  struct Kind {
    const char* name;
    const char* point;
    const char* status;
    const char* english;  // the text in a language with a decimal point
    const char* comma;    // in a language with a decimal comma
  };
  // A sign unit follows its number closely, a unit of letters stands apart; the point's own
  // decimals hold in every language.
  const Kind kinds[] = {
      {"temperature", R"({"type":"Value","usage":"temp","unit":"DEG","ndp":1})", R"({"av":24})", "24.0°C", "24,0°C"},
      {"humidity", R"({"type":"Value","usage":"humi","unit":"%","ndp":1})", R"({"av":48})", "48.0%", "48,0%"},
      {"whole percent", R"({"type":"Value","unit":"%"})", R"({"av":40})", "40%", "40%"},
      {"co2", R"({"type":"Value","usage":"co2","unit":"ppm","ndp":0})", R"({"av":714.0})", "714 ppm", "714 ppm"},
      {"energy", R"({"type":"Value","unit":"kWh"})", R"({"av":203975.25})", "203975.25 kWh", "203975,25 kWh"},
      {"negative", R"({"type":"Value","usage":"temp","unit":"DEG","ndp":1})", R"({"av":-2.5})", "-2.5°C", "-2,5°C"},
  };
  const char* pointLanguages[] = {"EN", "THAI", "CH", "TW", "HK", "JP"};
  const char* commaLanguages[] = {"BR", "ES", "VN", "BAH"};
  for (const Kind& k : kinds) {
    for (const char* l : pointLanguages)
      QTest::addRow("%s %s", k.name, l) << l << k.point << k.status << QString::fromUtf8(k.english);
    for (const char* l : commaLanguages)
      QTest::addRow("%s %s", k.name, l) << l << k.point << k.status << QString::fromUtf8(k.comma);
  }
}

void TstNumberForms::valueTexts() {
  QFETCH(QString, language);
  QFETCH(QString, point);
  QFETCH(QString, status);
  QFETCH(QString, text);
  const auto english = speak(language);
  const bj::object info = test::jsonObject(point);
  bj::object live = test::jsonObject(status);
  live["comm_stat"] = true;
  // The device tile's chip.
  const std::vector<Chip> chips = DeviceTileLooks::getMonitoringItems(info, live);
  QCOMPARE(chips.size(), std::size_t(1));
  QCOMPARE(ChipPainter::text(chips.front()), text);
  // The same point's value on a floor plan.
  const layout::Element e{.kind = QStringLiteral("points"),
                          .targetId = QStringLiteral("p1"),
                          .name = QStringLiteral("av"),
                          .pos = {0, 0},
                          .size = 3,
                          .visible = true,
                          .additional = QString()};
  const layout::LayoutItemLook look =
      layout::LayoutItemLooks::of({.element = &e, .target = &info, .status = &live, .opensPointSheet = true});
  QCOMPARE(look.chips.size(), std::size_t(1));
  QCOMPARE(look.chips.front().text, text);
}

void TstNumberForms::typedNumbers_data() {
  QTest::addColumn<QString>("language");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("held");  // what the holder gets
  QTest::addColumn<QString>("read");  // readTypedNumber, "none" when it is no number
  QTest::newRow("comma in ES") << "ES"
                               << "24,5"
                               << "24.5"
                               << "24.5";
  QTest::newRow("point in ES") << "ES"
                               << "24.5"
                               << "24.5"
                               << "24.5";
  QTest::newRow("comma in BR, negative") << "BR"
                                         << "-0,25"
                                         << "-0.25"
                                         << "-0.25";
  QTest::newRow("comma in VN, blanks") << "VN"
                                       << " 7,5 "
                                       << "7.5"
                                       << "7.5";
  QTest::newRow("comma in BAH, not yet done") << "BAH"
                                              << "24,"
                                              << "24."
                                              << "24";
  QTest::newRow("two separators in ES") << "ES"
                                        << "1.000,5"
                                        << "1.000,5"
                                        << "none";
  QTest::newRow("comma in EN is no decimal") << "EN"
                                             << "24,5"
                                             << "24,5"
                                             << "none";
  QTest::newRow("point in JP") << "JP"
                               << "24.5"
                               << "24.5"
                               << "24.5";
  QTest::newRow("word in ES") << "ES"
                              << "abc"
                              << "abc"
                              << "none";
  QTest::newRow("empty in ES") << "ES"
                               << ""
                               << ""
                               << "none";
}

void TstNumberForms::typedNumbers() {
  QFETCH(QString, language);
  QFETCH(QString, typed);
  QFETCH(QString, held);
  QFETCH(QString, read);
  const auto english = speak(language);
  const std::optional<double> n = readTypedNumber(typed);
  QCOMPARE(n ? QString::number(*n) : QStringLiteral("none"), read);
  // Typed key by key into a number field, as a user does.
  Observable<QString> holder;
  ZelmoTextInput field(QString(), &holder, {.number = true});
  field.show();
  QTest::keyClicks(field.editor(), typed);
  QCOMPARE(field.editor()->text(), typed);
  QCOMPARE(holder.value(), held);
}

void TstNumberForms::numberFieldInCommaLanguage_data() {
  QTest::addColumn<QString>("language");
  QTest::addColumn<QString>("stored");
  QTest::addColumn<QString>("shown");
  QTest::newRow("ES") << "ES"
                      << "26.5"
                      << "26,5";
  QTest::newRow("EN") << "EN"
                      << "26.5"
                      << "26.5";
}

void TstNumberForms::numberFieldInCommaLanguage() {
  QFETCH(QString, language);
  QFETCH(QString, stored);
  QFETCH(QString, shown);
  const auto english = speak(language);
  // A stored value shows in the language's form and comes back unchanged while not edited.
  Observable<QString> threshold(stored);
  ZelmoTextInput field(threshold.value(), &threshold, {.number = true});
  QCOMPARE(field.editor()->text(), shown);
  QCOMPARE(threshold.value(), stored);
  // A new value typed with the language's separator is held with a point.
  field.editor()->selectAll();
  QTest::keyClicks(field.editor(), QString(shown).replace(QStringLiteral("26"), QStringLiteral("24")));
  QCOMPARE(threshold.value(), QStringLiteral("24.5"));
  // The value field of the operation panels, and a value written into its holder elsewhere.
  Observable<QString> level(stored);
  ValueInput value(level, level.value(), 20);
  QCOMPARE(value.editor()->text(), shown);
  value.editor()->selectAll();
  QTest::keyClicks(value.editor(), QString(shown).replace(QStringLiteral("26"), QStringLiteral("24")));
  QCOMPARE(level.value(), QStringLiteral("24.5"));
  level.set(QStringLiteral("19.5"));
  QCOMPARE(value.editor()->text(), QString(shown)
                                       .replace(QStringLiteral("26,5"), QStringLiteral("19,5"))
                                       .replace(QStringLiteral("26.5"), QStringLiteral("19.5")));
}

ZELMO_TEST_MAIN(TstNumberForms)

}  // namespace tst_number_forms

#include "tst_number_forms.moc"
