// Numbers as people read and type them: a value with its unit written alike on a device tile
// and on a floor plan, with the decimal separator of the user's language; a number typed with
// that separator (and its grouping mark) into a numeric field reaches its holder (and so the
// wire) with a point, and a form the language does not write, or a value out of range, is
// refused with words that say what was read.
#include "support/test_main.h"
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>

#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/words/number_field.h"
#include "ZelmoLib/words/number_text.h"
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
  void initTestCase() {
    m_env = test::isolateEnvironment(QStringLiteral("number-forms"));
    QVERIFY(test::await(displayLocale().stringTable.loadStringTable()));
  }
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
  QTest::addColumn<QString>("held");  // what the holder gets; "?" first: marked as unread
  // readFieldNumber in the price range: the value, or the word key of its refusal and what
  // fills the word: "key|typed|mark or low end|example or high end"
  QTest::addColumn<QString>("read");
  struct Row {
    const char* name;
    const char* language;
    const char* typed;
    const char* held;
    const char* read;
  };
  const Row rows[] = {
      // Grouping by threes with the language's own mark, in the four comma languages.
      {"thousands in BAH", "BAH", "1.500", "1500", "1500"},
      {"thousands in BR", "BR", "1.500", "1500", "1500"},
      {"thousands in ES", "ES", "1.500", "1500", "1500"},
      {"thousands in VN", "VN", "1.500", "1500", "1500"},
      {"millions and decimals in BAH", "BAH", "-1.234.567,25", "-1234567.25", "-1234567.25"},
      {"decimal comma in ES", "ES", "24,5", "24.5", "24.5"},
      {"decimal comma in BR, negative", "BR", "-0,25", "-0.25", "-0.25"},
      {"blanks around in VN", "VN", " 7,5 ", "7.5", "7.5"},
      {"decimal comma not yet done in BAH", "BAH", "24,", "24", "24"},
      {"leading decimal comma in ES", "ES", ",5", "0.5", "0.5"},
      // A point in a comma language groups thousands: never read as a decimal point.
      {"point as decimal in BAH", "BAH", "24.5", "?24.5", "number_misplaced_group|24.5|.|1.234,5"},
      {"four digits after the point in ES", "ES", "1.5000", "?1.5000", "number_misplaced_group|1.5000|.|1.234,5"},
      {"long first group in BR", "BR", "1234.567", "?1234.567", "number_misplaced_group|1234.567|.|1.234,5"},
      {"grouping after the decimal in VN", "VN", "1,500.000", "?1,500.000",
       "number_misplaced_group|1,500.000|.|1.234,5"},
      {"two decimal commas in BAH", "BAH", "1,5,0", "?1,5,0", "number_two_marks|1,5,0|,|1.234,5"},
      // A group of thousands never starts with a zero: a keypad's point before three digits
      // reads two ways (a price of 0.245 a kWh, or 245), and neither is taken.
      {"keypad point before three digits in ES", "ES", "0.245", "?0.245",
       "number_two_readings|0.245|0,245|245|1.234,5"},
      {"keypad point before three digits in BR", "BR", "0.245", "?0.245",
       "number_two_readings|0.245|0,245|245|1.234,5"},
      {"keypad point before three digits in VN", "VN", "0.245", "?0.245",
       "number_two_readings|0.245|0,245|245|1.234,5"},
      {"keypad point before three digits in BAH", "BAH", "0.245", "?0.245",
       "number_two_readings|0.245|0,245|245|1.234,5"},
      {"two zeros before the point in ES", "ES", "00.245", "?00.245", "number_two_readings|00.245|0,245|245|1.234,5"},
      {"negative in BAH", "BAH", "-0.245", "?-0.245", "number_two_readings|-0.245|-0,245|-245|1.234,5"},
      {"zero group of millions in ES", "ES", "0.000.001", "?0.000.001", "number_zero_group|0.000.001|.|1.234,5"},
      {"zero group and decimals in BAH", "BAH", "0.245,5", "?0.245,5", "number_zero_group|0.245,5|.|1.234,5"},
      {"decimal comma before three digits in EN", "EN", "0,245", "?0,245",
       "number_two_readings|0,245|0.245|245|1,234.5"},
      {"thousands after a zero in BAH", "BAH", "10.245", "10245", "10245"},
      // The point languages: comma groups, point is the decimal.
      {"thousands in EN", "EN", "1,500", "1500", "1500"},
      {"thousands and decimals in JP", "JP", "12,345.5", "12345.5", "12345.5"},
      {"decimal point in THAI", "THAI", "24.5", "24.5", "24.5"},
      {"decimal point in CH", "CH", "1.500", "1.500", "1.5"},
      {"comma as decimal in EN", "EN", "28,5", "?28,5", "number_misplaced_group|28,5|,|1,234.5"},
      {"two decimal points in TW", "TW", "1.2.3", "?1.2.3", "number_two_marks|1.2.3|.|1,234.5"},
      {"comma after the point in HK", "HK", "1.000,5", "?1.000,5", "number_misplaced_group|1.000,5|,|1,234.5"},
      {"leading group mark in EN", "EN", ",500", "?,500", "number_misplaced_group|,500|,|1,234.5"},
      // No number at all, and the field's range.
      {"exponent in EN", "EN", "1e308", "?1e308", "number_not_number|1e308|1,234.5"},
      {"word in ES", "ES", "abc", "?abc", "number_not_number|abc|1.234,5"},
      {"lone sign in EN", "EN", "-", "?-", "number_not_number|-|1,234.5"},
      {"empty in ES", "ES", "", "", "empty"},
      {"above the range in EN", "EN", "1,000,000,000", "1000000000",
       "number_out_of_range|1000000000|-999999999|999999999"},
      {"below the range in BAH", "BAH", "-1.000.000.000", "-1000000000",
       "number_out_of_range|-1000000000|-999999999|999999999"},
      {"the range's end in EN", "EN", "999,999,999", "999999999", "999999999"},
  };
  for (const Row& r : rows)
    QTest::newRow(r.name) << r.language << QString::fromUtf8(r.typed) << QString::fromUtf8(r.held)
                          << QString::fromUtf8(r.read);
  // Four hundred digits are no value of any field, and no "no value" either.
  const QString digits(400, u'9');
  QTest::newRow("400 digits in EN")
      << "EN" << digits << digits
      << QStringLiteral("number_out_of_range|%1…|-999999999|999999999").arg(digits.left(23));
}

void TstNumberForms::typedNumbers() {
  QFETCH(QString, language);
  QFETCH(QString, typed);
  QFETCH(QString, held);
  QFETCH(QString, read);
  const auto english = speak(language);
  if (held.startsWith(u'?')) held = QChar(kUnreadMark) + held.mid(1);
  QCOMPARE(heldNumberText(typed), held);
  // Typed key by key into a number field, as a user does.
  Observable<QString> holder;
  ZelmoTextInput field(QString(), &holder, {.length = 500, .number = true});
  field.show();
  QTest::keyClicks(field.editor(), typed);
  QCOMPARE(field.editor()->text(), typed);
  QCOMPARE(holder.value(), held);
  // The page's reading of it: a number, or words that say what was read.
  const FieldNumber n = readFieldNumber(holder.value(), kPriceRange);
  if (n.isNumber()) {
    QString value = QString::fromStdString(doubleText(n.value));
    if (value.endsWith(QStringLiteral(".0"))) value.chop(2);
    QCOMPARE(value, read);
  } else if (n.kind == FieldNumber::Kind::Empty)
    QCOMPARE(QStringLiteral("empty"), read);
  else {
    const QStringList parts = read.split(u'|');
    QString expected = displayLocale().getWord(parts.front());
    for (qsizetype i = 1; i < parts.size(); ++i) expected = expected.arg(parts[i]);
    QCOMPARE(n.message, expected);
  }
  // A refused text stays on screen as it was typed, when the field is made again.
  ZelmoTextInput again(holder.value(), nullptr, {.number = true});
  QCOMPARE(again.editor()->text(), held.startsWith(QChar(kUnreadMark)) ? typed : screenNumber(held));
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
