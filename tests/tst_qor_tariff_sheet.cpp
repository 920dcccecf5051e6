// The QOR tariff sheet end to end, driven with QTest input in a small host that holds the
// report settings page's two maps: typing, switching, times refused and reverted, the
// weekday sheet and the holiday calendar, then the maps saved to the simulated site and
// compared member by member. Loopback addresses 127.B.28.100 and up.
#include "support/test_main.h"
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>

#include "ZelmoLib/commands/billing_commands.h"
#include "ZelmoLib/qor/qor_analysis.h"
#include "ZelmoPage/qor/qor_unit_price_settings_page.h"
#include "ZelmoWidget/kit/drum_fields.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/qor/qor_tariff_widgets.h"
#include "ZelmoWidget/schedules/calendar.h"
#include "kit_support.h"
#include "tst_qor_rig.h"

namespace tst_qor_tariff_sheet {

using namespace zelmo;
using namespace zelmo::test;
namespace bj = boost::json;

namespace {

constexpr int kRange = 28;

QorUnitPriceSettingsPage* openTariff(RootView* root, std::shared_ptr<bj::object> info,
                                     std::shared_ptr<bj::object> calendar) {
  launch(QorUnitPriceSettingsPage::open(root, std::move(info), std::move(calendar)));
  settle();
  return onTop<QorUnitPriceSettingsPage>(root);
}

QorZoneBlock* block(QorUnitPriceSettingsPage* page, int zone) { return page->zoneBlocks().value(zone); }

void typeInto(ZelmoTextInput* input, const QString& text) {
  input->editor()->selectAll();
  QTest::keyClick(input->editor(), Qt::Key_Backspace);
  QTest::keyClicks(input->editor(), text);
  settle();
}

QString zoneText(const bj::object& info, const char* tab, const char* zone) {
  return json::writeQ(info.at(tab).at(zone));
}

}  // namespace

class TstQorTariffSheet : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { m_env = prepareQorProcess(QStringLiteral("qor-tariff-sheet"), kRange, 99); }
  void cleanup() { qor::setClock({}); }
  void tariffSheetEditsAndSaves();
  void tariffSheetOnEmptyMaps();
  void priceTypedKeyByKey_data();
  void priceTypedKeyByKey();
  void bahasaThousandsReachTheWire();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
  int m_next = 100;
};

void TstQorTariffSheet::tariffSheetEditsAndSaves() {
  qor::setClock([] { return QDateTime(QDate(2026, 3, 10), QTime(9, 0)); });
  QorSimRig rig(qorAddress(kRange, m_next++));
  QVERIFY(rig.logIn());
  // The host: the maps as the report settings page loads and keeps them.
  auto info = std::make_shared<bj::object>(await(rig.conn->billing().loadPriceInfo()).valueOr({}));
  auto calendar = std::make_shared<bj::object>(await(rig.conn->billing().loadHolidayCalendar()).valueOr({}));
  rig.root = shownRoot({1280, 720});
  auto* page = openTariff(rig.root.get(), info, calendar);
  QVERIFY(page);
  QCOMPARE(page->zone(0, 0).start.value(), QStringLiteral("08:00"));
  QVERIFY(!block(page, 0)->isNarrow());
  QCOMPARE(named(page, "weekdaySummary") ? static_cast<QLabel*>(named(page, "weekdaySummary"))->text() : QString(),
           QStringLiteral("Sun, Sat"));

  // Currency: every keystroke, and the unit labels follow on both tabs.
  typeInto(named<ZelmoTextInput>(page, "currencyInput"), QStringLiteral("JPY"));
  QCOMPARE(json::writeQ(info->at("currency")), QStringLiteral(R"("JPY")"));
  QCOMPARE(block(page, 1)->unitLabel()->text(), QStringLiteral("JPY/kWh"));

  // Weekday zone 4: name, a price, its switch, an end time.
  typeInto(block(page, 3)->nameInput(), QStringLiteral("Shoulder"));
  typeInto(block(page, 3)->priceInput(), QStringLiteral("0.2"));
  QCOMPARE(zoneText(*info, "weekday", "zone4"),
           QStringLiteral(R"({"name":"Shoulder","price":[0.2,0.0],"enable":false,"period":[0,2400]})"));
  // A comma is no decimal point: the word under the field, no dialog, and the map keeps 0.2.
  QVERIFY(!block(page, 3)->priceNote()->isVisible());
  QTest::keyClick(block(page, 3)->priceInput()->editor(), Qt::Key_Comma);
  settle();
  QVERIFY(block(page, 3)->priceNote()->isVisible());
  QVERIFY2(
      block(page, 3)->priceNote()->text().startsWith(QStringLiteral("“0.2,” was not read: “,” separates thousands")),
      qPrintable(block(page, 3)->priceNote()->text()));
  QCOMPARE(block(page, 3)->priceInput()->editor()->accessibleDescription(), block(page, 3)->priceNote()->text());
  QCOMPARE(dialogText(rig.root.get()), QString());
  QCOMPARE(block(page, 3)->priceInput()->editor()->text(), QStringLiteral("0.2,"));
  QCOMPARE(json::writeQ(info->at("weekday").at("zone4").at("price")), QStringLiteral("[0.2,0.0]"));
  QTest::keyClick(block(page, 3)->priceInput()->editor(), Qt::Key_Backspace);
  settle();
  QVERIFY(!block(page, 3)->priceNote()->isVisible());
  click(block(page, 3)->enableSwitch());
  QCOMPARE(json::writeQ(info->at("weekday").at("zone4").at("enable")), QStringLiteral("true"));
  chooseOnDrum<InputDrumSelector>(rig.root.get(), block(page, 3)->endField(), 48);  // 12:00
  QCOMPARE(json::writeQ(info->at("weekday").at("zone4").at("period")), QStringLiteral("[0,1200]"));
  QCOMPARE(page->timeBar()->spans().back(), (qor::BarSpan{"zone4", 0, 0.5}));

  // An end before the start: one dialog naming the end in force, the field back at it.
  chooseOnDrum<InputDrumSelector>(rig.root.get(), block(page, 0)->endField(), 28);  // 07:00
  QTRY_VERIFY(dialogText(rig.root.get()).contains(QStringLiteral("18:00")));
  QCOMPARE(page->zone(0, 0).end.value(), QStringLiteral("18:00"));
  QVERIFY(answerDialog(rig.root.get()));
  settle();
  QCOMPARE(dialogText(rig.root.get()), QString());
  QCOMPARE(json::writeQ(info->at("weekday").at("zone1").at("period")), QStringLiteral("[800,1800]"));

  // The holiday tab: its zone blocks, and the unit still follows the currency.
  click(page->findChild<TabSelection*>("tariffTabs")->tabs()[1]);
  settle();
  QCOMPARE(block(page, 0)->objectName(), QStringLiteral("zoneBlock:zone1"));
  QCOMPARE(block(page, 0)->nameInput()->editor()->text(), QStringLiteral("All day"));
  typeInto(named<ZelmoTextInput>(page, "currencyInput"), QStringLiteral("EUR"));
  QCOMPARE(block(page, 4)->unitLabel()->text(), QStringLiteral("EUR/kWh"));
  click(block(page, 1)->enableSwitch());
  QCOMPARE(page->timeBar()->spans().size(), std::size_t(2));

  // The weekday sheet: Monday too.
  click(named(page, "weekdayRow"));
  auto* list = onTop<MultiSelection>(rig.root.get());
  QVERIFY(list);
  QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, list->view()->rowRect(1).center());
  settle();
  QCOMPARE(json::writeQ(calendar->at("dow")), QStringLiteral("[0,1,6]"));
  QCOMPARE(static_cast<QLabel*>(named(page, "weekdaySummary"))->text(), QStringLiteral("Sun, Mon, Sat"));
  closeTopSheet(rig.root.get());

  // The holiday calendar: a tap on 4 July marks it by date.
  click(named(page, "holidayCalendarButton"));
  auto* cal = onTop<Calendar>(rig.root.get());
  QVERIFY(cal);
  const QDate july4(2026, 7, 4);
  while (cal->shownMonth() < QDate(2026, 7, 1)) cal->showNextMonth();
  settle();
  QTest::mouseClick(cal->grid(), Qt::LeftButton, {}, cal->cellRect(july4).center());
  settle();
  QCOMPARE(json::writeQ(calendar->at("cdate").at("7")), QStringLiteral("[4]"));
  closeTopSheet(rig.root.get());

  // The host saves the maps as they stand: the site's documents, member by member.
  const auto zones = [&](const char* tab) {
    std::array<bj::object, 5> z;
    for (int i = 0; i < 5; ++i) z[i] = info->at(tab).at(qor::kZoneKeys[i]).as_object();
    return z;
  };
  const auto w = zones("weekday");
  const auto h = zones("holiday");
  QVERIFY(
      await(rig.conn->billing().saveHolidayCalendar(calendar->at("dow").as_array(), calendar->at("cdate").as_object(),
                                                    calendar->at("cdow").as_object()))
          .isAnswered());
  QVERIFY(await(rig.conn->billing().savePriceInfo({json::stringOr(*info, "currency"), w, h})).isAnswered());
  const bj::object& saved = rig.qor()["price_info"].as_object();
  QCOMPARE(json::writeQ(saved.at("currency")), QStringLiteral(R"("EUR")"));
  const bj::object& weekday = saved.at("zone").at("weekday").as_object();
  QCOMPARE(json::writeQ(weekday.at("zone1")),
           QStringLiteral(R"({"name":"Peak","price":[0.32,0.0],"enable":true,"period":[800,1800]})"));
  QCOMPARE(json::writeQ(weekday.at("zone4")),
           QStringLiteral(R"({"name":"Shoulder","price":[0.2,0.0],"enable":true,"period":[0,1200]})"));
  QCOMPARE(json::writeQ(saved.at("zone").at("holiday").at("zone2")),
           QStringLiteral(R"({"name":"","price":[0.0,0.0],"enable":true,"period":[0,2400]})"));
  const bj::object& savedCalendar = rig.qor()["holiday_calendar"].as_object();
  QCOMPARE(json::writeQ(savedCalendar.at("dow")), QStringLiteral("[0,1,6]"));
  const bj::object& dates = savedCalendar.at("calendar").at("date").as_object();
  QCOMPARE(dates.size(), std::size_t(3));
  QCOMPARE(json::writeQ(dates.at("7")), QStringLiteral("[4]"));
  QCOMPARE(json::writeQ(dates.at("12")), QStringLiteral("[25,26]"));
  QCOMPARE(json::writeQ(savedCalendar.at("calendar").at("dow")), QStringLiteral(R"({"5":{"last":[1]}})"));
  // Reopened, the sheet shows the edits.
  closeTopSheet(rig.root.get());
  page = openTariff(rig.root.get(), info, calendar);
  QCOMPARE(page->zone(0, 3).name.value(), QStringLiteral("Shoulder"));
  QCOMPARE(page->zone(0, 3).end.value(), QStringLiteral("12:00"));
}

void TstQorTariffSheet::tariffSheetOnEmptyMaps() {
  auto info = std::make_shared<bj::object>();
  auto calendar = std::make_shared<bj::object>();
  auto root = shownRoot({600, 720});
  auto* page = openTariff(root.get(), info, calendar);
  QVERIFY(page);
  // No tariff: no bar; fresh zones; the narrow layout puts the period under the price.
  QCOMPARE(page->timeBar()->height(), 0);
  QVERIFY(block(page, 0)->isNarrow());
  QVERIFY(block(page, 0)->periodRow()->y() > block(page, 0)->priceInput()->y());
  QCOMPARE(block(page, 0)->nameInput()->width(), 240);
  QCOMPARE(page->zone(0, 0).end.value(), QStringLiteral("00:00"));
  // Switching a zone on makes both zone sets; that zone alone is on, and the bar shows.
  click(block(page, 2)->enableSwitch());
  QCOMPARE(zoneText(*info, "weekday", "zone3"),
           QStringLiteral(R"({"name":"","period":[0,2400],"price":[0.0,0.0],"enable":true})"));
  QCOMPARE(zoneText(*info, "holiday", "zone3"),
           QStringLiteral(R"({"name":"","period":[0,2400],"price":[0.0,0.0],"enable":false})"));
  QCOMPARE(page->zone(0, 2).end.value(), QStringLiteral("24:00"));
  settle();
  QVERIFY(page->timeBar()->height() > 0);
  QCOMPARE(page->timeBar()->spans(), (std::vector<qor::BarSpan>{{"zone3", 0, 1}}));
  // Weekdays chosen on an empty calendar: only "dow"; the calendar opens without rules.
  click(named(page, "weekdayRow"));
  auto* list = onTop<MultiSelection>(root.get());
  QVERIFY(list);
  QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, list->view()->rowRect(3).center());
  settle();
  closeTopSheet(root.get());
  QCOMPARE(json::writeQ(*calendar), QStringLiteral(R"({"dow":[3]})"));
  click(named(page, "holidayCalendarButton"));
  auto* cal = onTop<Calendar>(root.get());
  QVERIFY(cal);
  QVERIFY(cal->rules().dateRules().empty());
  QVERIFY(cal->rules().weekdayRules().empty());
  closeTopSheet(root.get());
  root.reset();
  settle();
}

// "1.500" is one thousand five hundred in Bahasa: the site's document gets 1500, never 1.5; a
// point where Bahasa writes a comma is said under the field and nothing of it is written.
void TstQorTariffSheet::bahasaThousandsReachTheWire() {
  test::await(rsys().setLang(QStringLiteral("BAH")));
  const auto english = qScopeGuard([] { test::await(rsys().setLang(QStringLiteral("EN"))); });
  QorSimRig rig(qorAddress(kRange, m_next++));
  QVERIFY(rig.logIn());
  auto info = std::make_shared<bj::object>(await(rig.conn->billing().loadPriceInfo()).valueOr({}));
  auto calendar = std::make_shared<bj::object>(await(rig.conn->billing().loadHolidayCalendar()).valueOr({}));
  rig.root = shownRoot({1280, 720});
  auto* page = openTariff(rig.root.get(), info, calendar);
  QVERIFY(page);
  typeInto(block(page, 0)->priceInput(), QStringLiteral("1.500"));
  QVERIFY(!block(page, 0)->priceNote()->isVisible());
  QCOMPARE(block(page, 0)->priceInput()->editor()->text(), QStringLiteral("1.500"));
  typeInto(block(page, 1)->priceInput(), QStringLiteral("2.5"));
  QVERIFY(block(page, 1)->priceNote()->isVisible());
  QVERIFY2(block(page, 1)->priceNote()->text().contains(QStringLiteral("“2.5”")),
           qPrintable(block(page, 1)->priceNote()->text()));
  QCOMPARE(dialogText(rig.root.get()), QString());
  typeInto(block(page, 1)->priceInput(), QStringLiteral("2,5"));
  QVERIFY(!block(page, 1)->priceNote()->isVisible());
  std::array<bj::object, 5> w, h;
  for (int i = 0; i < 5; ++i) {
    w[i] = info->at("weekday").at(qor::kZoneKeys[i]).as_object();
    h[i] = info->at("holiday").at(qor::kZoneKeys[i]).as_object();
  }
  QVERIFY(await(rig.conn->billing().savePriceInfo({json::stringOr(*info, "currency"), w, h})).isAnswered());
  const bj::object& weekday = rig.qor()["price_info"].at("zone").at("weekday").as_object();
  QCOMPARE(json::writeQ(weekday.at("zone1").at("price").at(0)), QStringLiteral("1500.0"));
  QCOMPARE(json::writeQ(weekday.at("zone2").at("price").at(0)), QStringLiteral("2.5"));
  settle();
}

ZELMO_TEST_MAIN(TstQorTariffSheet)
void TstQorTariffSheet::priceTypedKeyByKey_data() {
  QTest::addColumn<QString>("lang");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("refusedAt");  // the first text said to be no price; empty: none
  QTest::addColumn<QString>("price");      // the zone's price list afterwards; empty: none written
  // The starts "-", ".", "-." wait quietly for the rest of the number.
  QTest::newRow("negative") << "EN"
                            << "-2.5"
                            << ""
                            << "[-2.5,0.0]";
  QTest::newRow("point first") << "EN"
                               << ".5"
                               << ""
                               << "[0.5,0.0]";
  QTest::newRow("minus point") << "EN"
                               << "-.25"
                               << ""
                               << "[-0.25,0.0]";
  QTest::newRow("exponent") << "EN"
                            << "1e-1"
                            << "1e"
                            << "[1.0,0.0]";
  QTest::newRow("minus, left unfinished") << "EN"
                                          << "-"
                                          << ""
                                          << "";
  QTest::newRow("minus then a letter") << "EN"
                                       << "-x"
                                       << "-x"
                                       << "";
  QTest::newRow("two points") << "EN"
                              << "1.."
                              << "1.."
                              << "[1.0,0.0]";
  QTest::newRow("letters") << "EN"
                           << "k"
                           << "k"
                           << "";
  QTest::newRow("decimal comma, typed on") << "EN"
                                           << "28,5"
                                           << "28,"
                                           << "[28.0,0.0]";
  // A language that writes a decimal comma takes it, and its point groups thousands; the
  // document gets the number.
  QTest::newRow("decimal comma in ES") << "ES"
                                       << "28,5"
                                       << ""
                                       << "[28.5,0.0]";
  QTest::newRow("decimal comma in BR, negative") << "BR"
                                                 << "-0,25"
                                                 << ""
                                                 << "[-0.25,0.0]";
  QTest::newRow("point in ES is no decimal") << "ES"
                                             << "0.5"
                                             << "0."
                                             << "[0.0,0.0]";
  QTest::newRow("two commas in ES") << "ES"
                                    << "1,,"
                                    << "1,,"
                                    << "[1.0,0.0]";
}

// A price typed key by key into an empty tariff: a text that can still become a number
// writes nothing and shows nothing; one that never can says "invalid_input" under the field
// at once, and every key typed after it still goes into the field. Taking keys back to a
// text that can be a price takes the word away.
void TstQorTariffSheet::priceTypedKeyByKey() {
  QFETCH(QString, lang);
  QFETCH(QString, typed);
  QFETCH(QString, refusedAt);
  QFETCH(QString, price);
  test::await(rsys().setLang(lang));
  const auto english = qScopeGuard([] { test::await(rsys().setLang(QStringLiteral("EN"))); });
  auto info = std::make_shared<bj::object>();
  auto root = shownRoot({1280, 720});
  auto* page = openTariff(root.get(), info, std::make_shared<bj::object>());
  QVERIFY(page);
  QLineEdit* editor = block(page, 0)->priceInput()->editor();
  editor->setFocus();
  for (qsizetype n = 1; n <= typed.size(); ++n) {
    QTest::keyClicks(editor, typed.mid(n - 1, 1));
    const QString sofar = typed.left(n);
    settle();
    QVERIFY2(dialogText(root.get()).isEmpty(), qPrintable(sofar));
    QVERIFY2(editor->window()->focusWidget() == editor, qPrintable(sofar));
    const bool refused = !refusedAt.isEmpty() && n >= refusedAt.size();
    QCOMPARE(block(page, 0)->priceNote()->isVisible(), refused);
  }
  QCOMPARE(editor->text(), typed);
  const bj::value* zone = info->contains("weekday") ? info->at("weekday").as_object().if_contains("zone1") : nullptr;
  QCOMPARE(zone ? json::writeQ(zone->at("price")) : QString(), price);
  if (refusedAt.isEmpty()) return;
  for (qsizetype n = typed.size(); n >= refusedAt.size(); --n) QTest::keyClick(editor, Qt::Key_Backspace);
  settle();
  QVERIFY(!block(page, 0)->priceNote()->isVisible());
  QCOMPARE(dialogText(root.get()), QString());
}

}  // namespace tst_qor_tariff_sheet

#include "tst_qor_tariff_sheet.moc"
