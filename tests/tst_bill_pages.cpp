// The bill pages end to end against a scripted fake controller on 127.B.18.N: "show" for one
// tenant and for all, the preview's pages, the CSV save (one file per tenant, one dialog),
// a tenant named "All", a refused and a silent request, dates changed after "show", the
// owner sheet, and the owner in the bill.
#include "support/test_main.h"
#include <QAccessible>
#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPrinter>
#include <QStandardPaths>
#include <QTest>

#include "ZelmoLib/billing/bill_pdf.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/timing.h"
#include "ZelmoPage/billing/bill_info_page.h"
#include "ZelmoPage/billing/bill_owner_page.h"
#include "ZelmoPage/billing/issue_bill_page.h"
#include "ZelmoPage/billing/pdf_preview_page.h"
#include "ZelmoWidget/kit/date_fields.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/pdf_text_accessible.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "fixtures/scripted_rig.h"
#include "frame_support.h"
#include "support/loopback.h"
#include "support/test_support.h"
#include "support/timing_scope.h"

namespace tst_bill_pages {

using namespace zelmo;
using namespace std::chrono_literals;
namespace bj = boost::json;
using fixtures::Step;
using fixtures::Steps;
using zelmo::test::openModals;

namespace {

QHostAddress loopback(int n) { return zelmo::test::loopbackAddress(18, n); }

// Dereferences the parse result unchecked, so the text must be a valid JSON object.
bj::object obj(const char* text) { return *json::parseObject(text); }

const char* kPoints = R"({"ac1":{"name":"AC 1","type":"Ac"},"ac2":{"name":"AC 2","type":"Ac"},
                          "m1":{"name":"Meter 1","type":"Meter"}})";

// Two weekday zones and one holiday zone give each point three value slots, in this order: weekday
// zone1, weekday zone2, holiday zone1. The tests index kwh by that order.
const char* kTariff = R"({"result":"OK","currency":"EUR","zone":{
  "weekday":{"zone1":{"name":"Peak","price":[0.3],"enable":true},"zone2":{"name":"Off","price":[0.1],"enable":true}},
  "holiday":{"zone1":{"name":"All","price":[0.2],"enable":true}}}})";

// A bill reply for a tenant: weekday zone1/zone2 and holiday zone1.
bj::object billReply(const QString& tenant, const bj::object& data) {
  // The first figure of a zone is its energy and the last its cost at kTariff's price: 10 x 0.3 =
  // 3, 5.5 x 0.1 = 0.55 and 2 x 0.2 = 0.4. The total of 3.95 is what the CSV test looks for. The
  // tenant's name is the key, so a reply fits whichever tenant was asked for.
  bj::object bill;
  bill[json::toStd(tenant)] =
      obj(R"({"weekday":{"zone1":[10,0,0,3],"zone2":[5.5,0,0,0.55]},"holiday":{"zone1":[2,0,0,0.4]}})");
  return bj::object{{"result", "OK"}, {"bill", bill}, {"data", data}};
}

// Only the top route counts, and only while it is a modal that is still open. A dialog that has
// been closed but is still on top gives null.
Route* topModal(Navigator* nav) {
  Route* r = nav->top();
  return r && r->kind() == Route::Kind::Modal && r->isOpen() ? r : nullptr;
}

// Gives an empty string when no dialog is open as well as when the dialog has no text label, so a
// test can wait for a notice by polling until the text is not empty.
QString modalText(Navigator* nav) {
  Route* r = topModal(nav);
  auto* label = r ? r->findChild<QLabel*>(QStringLiteral("dialogText")) : nullptr;
  return label ? label->text() : QString();
}

}  // namespace

class TstBillPages : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();
  void cleanupTestCase();

  void defaultPeriodAndDateRule();
  void periodUpToToday_data();
  void periodUpToToday();
  void showRefusals_data();
  void showRefusals();
  void oneTenantThenAll();
  void saveWritesEveryTenantWithOneDialog();
  void tenantNamedAll();
  void refusedTenantIsNamed_data();
  void refusedTenantIsNamed();
  void datesChangedAfterShow();
  void ownerSheetWritesTheMap();
  void ownerInTheBill();
  void ownerNotReadMakesNoBill();
  void silentRequestTimesOut();
  void printedHeaderHasNoFrame();

 private:
  // The default today of 15/02/2027 makes the page propose January 2027. The file names with
  // 20270101-20270131 in the tests below depend on it.
  IssueBillPage* openPage(const char* tenantMap, QDate today = QDate(2027, 2, 15));
  BillInfoPage* pressShow(IssueBillPage* page);
  QStringList billTenantsAsked();

  // Declared before m_rig, so it is destroyed after it: the temporary directory outlasts the
  // session that runs in it.
  std::unique_ptr<QTemporaryDir> m_env;
  std::unique_ptr<fixtures::ScriptedRig> m_rig;
  // The scripted handlers read this member and the three below when a request arrives, not when
  // init registers them. A test can therefore change them after init, as long as it does so before
  // the request is sent.
  bj::object m_owner;
  QSet<QString> m_refused;
  // Tenants whose bill request gets no reply at all, unlike those in m_refused, which get an "NG"
  // result at once.
  QSet<QString> m_silent;
  bool m_tariffRefused = false;
};

void TstBillPages::initTestCase() {
  m_env = fixtures::prepareScriptedProcess(QStringLiteral("bill-pages"), loopback(1), loopback(2));
  displayLocale().language = QStringLiteral("EN");
  // These waits apply to the whole process and are cut to milliseconds so that address refreshes
  // and reconnects do not slow the run. The reply timeout is left alone here;
  // silentRequestTimesOut shortens it for itself.
  auto& t = Timing::current();
  t.addressRefresh = 30ms;
  t.reconnectShort = 40ms;
  t.reconnectMedium = 60ms;
  t.reconnectLong = 80ms;
}

// Runs before each test: the switches go back to their defaults, a new rig gets its script, and
// only then does the log-in start, so the handlers are in place for whatever is asked from then
// on.
void TstBillPages::init() {
  m_refused.clear();
  m_silent.clear();
  m_tariffRefused = false;
  m_owner = obj(R"({"name":"Owner Ltd","addr1":"1 Main St","tel":"03-1"})");
  m_rig = std::make_unique<fixtures::ScriptedRig>(loopback(10));
  auto& ctrl = m_rig->ctrl;
  fixtures::ControllerLists lists;
  lists.points = obj(kPoints);
  m_rig->serve(lists, bj::object{{"qor", true}, {"qor_billing", true}});
  ctrl.script().on("bill", "load_price_info", [this](const fixtures::Received&) {
    // Both branches are wrapped in bj::value because the conditional needs one common type, and
    // the refusal and the tariff then travel in the same reply envelope.
    const bj::value tariff = m_tariffRefused ? bj::value(bj::object{{"result", "NG"}}) : bj::value(obj(kTariff));
    return Steps{Step::reply(bj::array{"bill", bj::array{"load_price_info", tariff}})};
  });
  ctrl.script().on("bill", "load_owner_info", [this](const fixtures::Received&) {
    // The map is sent as it stands, so a test that sets it to a bare "NG" result turns this reply
    // into a refusal, as ownerNotReadMakesNoBill does.
    return Steps{Step::reply(bj::array{"bill", bj::array{"load_owner_info", m_owner}})};
  });
  ctrl.script().on("load_image", Steps{Step::reply(bj::array{"load_image", bj::object{{"result", "NG"}}})});
  ctrl.script().on("bill", "get_bill_data", [this](const fixtures::Received& r) -> Steps {
    // Each step passes null on when the request is not shaped as expected, so an odd payload ends
    // as an empty tenant name instead of a null dereference.
    const bj::array* payload = r.payload() ? json::asArray(*r.payload()) : nullptr;
    const bj::value* args = payload ? json::at(*payload, 1) : nullptr;
    const QString tenant = args && json::asObject(*args) ? json::stringOr(*json::asObject(*args), "tenant") : QString();
    // No steps means no reply: the request stays open until the client's own timeout ends it.
    if (m_silent.contains(tenant)) return {};
    if (m_refused.contains(tenant))
      return {Step::reply(bj::array{"bill", bj::array{"get_bill_data", bj::object{{"result", "NG"}}}})};
    // The same readings go to whichever tenant asks: ac1 has a value in each zone, ac2 lacks
    // weekday zone1, and m1 is absent. A tenant's list of points thus decides its case: with ac1
    // alone the bill is complete, with ac2 it has a gap, with m1 it has a point without readings.
    const bj::object data = obj(R"({"ac1":{"weekday":{"zone1":[4],"zone2":[1.5]},"holiday":{"zone1":[1]}},
                                    "ac2":{"weekday":{"zone2":[4]},"holiday":{"zone1":[1]}}})");
    return {Step::reply(bj::array{"bill", bj::array{"get_bill_data", billReply(tenant, data)}})};
  });
  QVERIFY(m_rig->logIn(QStringLiteral("Bill-Passw0rd")));
  // Several tests compare the full list of downloaded files, so files left by an earlier test
  // would make them fail.
  QVERIFY(test::emptyDownloads());
}

// The fake controller goes with the rig, and with it the log of received requests, so
// billTenantsAsked counts from nothing in the next test.
void TstBillPages::cleanup() { m_rig.reset(); }

void TstBillPages::cleanupTestCase() { m_env.reset(); }

// Today is handed to the page rather than taken from the clock, so the proposed period and the
// limits on the dates are the same on whatever day the tests run.
IssueBillPage* TstBillPages::openPage(const char* tenantMap, QDate today) {
  auto* page = new IssueBillPage(obj(tenantMap), today);
  m_rig->root->setScreen(page);
  test::settle();
  return page;
}

// Clicks "show" and waits until the page is no longer busy. Null means that there is no button,
// that the page stayed busy for 5 seconds, or that the page has no content, which is how
// showRefusals recognises a refusal. The bill returned may still be loading, so callers wait for
// its state before they read the table.
BillInfoPage* TstBillPages::pressShow(IssueBillPage* page) {
  auto* button = page->findChild<QWidget*>(QStringLiteral("showButton"));
  if (!button) return nullptr;
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  if (!QTest::qWaitFor([&] { return !page->busy(); }, 5000)) return nullptr;
  test::settle();
  return page->content();
}

// Lists the tenants in the order their requests arrived, repeats included, since the rig started.
// The payload is dereferenced unchecked, so a bill request without its arguments would crash the
// test rather than fail it.
QStringList TstBillPages::billTenantsAsked() {
  QStringList out;
  for (const auto& r : m_rig->ctrl.received()) {
    // Tariff and owner requests share the word "bill"; the second word tells the requests for
    // figures apart from them.
    if (r.word() != QLatin1String("bill") || r.sub() != QLatin1String("get_bill_data")) continue;
    const bj::array* payload = json::asArray(*r.payload());
    out << json::stringOr(*json::asObject(*json::at(*payload, 1)), "tenant");
  }
  return out;
}

void TstBillPages::defaultPeriodAndDateRule() {
  // A day in January shows that the proposed period is the whole previous month even across the
  // turn of the year: 15/01/2025 gives 01/12/2024 to 31/12/2024.
  auto* page = openPage(R"({"A":["ac1"],"B":["ac2"]})", QDate(2025, 1, 15));
  QCOMPARE(page->startDate.value(), QDate(2024, 12, 1));
  QCOMPARE(page->endDate.value(), QDate(2024, 12, 31));
  // The menu: tenants in order, then the all-tenants entry.
  QCOMPARE(page->menu().size(), std::size_t(3));
  QCOMPARE(page->menu()[0].second, QStringLiteral("A"));
  QCOMPARE(page->menu()[2].first, IssueBillPage::kAllKey);
  // The end goes first, so that setting the start is what leaves it behind: with the start on
  // 10/11 an end of 05/11 is too early and moves to the day after the start, 11/11.
  page->endDate.set(QDate(2024, 11, 5));
  page->startDate.set(QDate(2024, 11, 10));
  test::settle();
  QCOMPARE(page->endDate.value(), QDate(2024, 11, 11));
  // The moved end is said under the period, to the eye and to a screen reader.
  const auto note = [page] { return page->findChild<QLabel*>(QStringLiteral("endMoved")); };
  const QString moved = rsys().getWord(QStringLiteral("end_date_moved")).arg(QStringLiteral("11/11/2024"));
  QVERIFY(note() && note()->isVisible());
  QCOMPARE(note()->text(), moved);
  QCOMPARE(QAccessible::queryAccessibleInterface(note())->text(QAccessible::Name), moved);
  // Start and end on the same day form a valid period, so the end stays. Only an end before the
  // start is moved.
  page->startDate.set(QDate(2024, 11, 11));
  test::settle();
  QCOMPARE(page->endDate.value(), QDate(2024, 11, 11));
  // An end picked after that takes the note away; a start that keeps the end says nothing.
  page->endDate.set(QDate(2024, 11, 30));
  test::settle();
  QVERIFY(!note()->isVisible());
  // 20/11 lies after the old start but before the end of 30/11, so the end has no reason to move
  // and the note must stay hidden.
  page->startDate.set(QDate(2024, 11, 20));
  test::settle();
  QCOMPARE(page->endDate.value(), QDate(2024, 11, 30));
  QVERIFY(!note()->isVisible());
  page->startDate.set(QDate(2024, 11, 11));
  test::settle();
  // The end field follows the start as its earliest date and offers no day after today.
  auto* end = page->findChild<DateSelector*>(QStringLiteral("endDate"));
  QVERIFY(end);
  QCOMPARE(end->firstDate(), QDate(2024, 11, 11));
  QCOMPARE(end->lastDate(), QDate(2025, 1, 15));
  // A start of today takes the end to today, not to tomorrow.
  page->endDate.set(QDate(2025, 1, 2));
  // The day after the start would be 16/01, one past the page's today, so the limit wins over the
  // day-after rule and the end becomes 15/01.
  page->startDate.set(QDate(2025, 1, 15));
  test::settle();
  QCOMPARE(page->endDate.value(), QDate(2025, 1, 15));
}

void TstBillPages::periodUpToToday_data() {
  QTest::addColumn<QDate>("start");
  QTest::addColumn<QDate>("end");
  // True where the period's last day is today, so that its figures can still grow. The date then
  // carries a mark in the preview, the title and the CSV file.
  QTest::addColumn<bool>("toDate");
  // The page's today is 15/02/2027.
  QTest::newRow("ends today") << QDate(2027, 2, 1) << QDate(2027, 2, 15) << true;
  QTest::newRow("one day, today") << QDate(2027, 2, 15) << QDate(2027, 2, 15) << true;
  QTest::newRow("ended yesterday") << QDate(2027, 2, 1) << QDate(2027, 2, 14) << false;
}

void TstBillPages::periodUpToToday() {
  QFETCH(QDate, start);
  QFETCH(QDate, end);
  QFETCH(bool, toDate);
  auto* page = openPage(R"({"A":["ac1"]})");
  page->selectedKey.set(IssueBillPage::tenantKey("A"));
  // The start is set before the end because a start later than the current end moves that end.
  // With the proposed end of 31/01, a start of 01/02 would pull it to 02/02; the end set
  // afterwards replaces whatever the move left.
  page->startDate.set(start);
  page->endDate.set(end);
  BillInfoPage* bill = pressShow(page);
  QVERIFY(bill);
  QVERIFY(QTest::qWaitFor([&] { return bill->state.value() == BillInfoPage::State::Loaded; }, 5000));
  const QString asked = m_rig->ctrl.lastReceived("bill")->payloadText;
  // The request carries the date as three plain numbers without leading zeros: 14/02/2027 is
  // "ty":2027,"tm":2,"td":14.
  QVERIFY2(asked.contains(QStringLiteral(R"("ty":%1,"tm":%2,"td":%3)").arg(end.year()).arg(end.month()).arg(end.day())),
           qPrintable(asked));
  QCOMPARE(page->table()->toDate, toDate);
  const QString mark = QStringLiteral(" (") + rsys().getWord("to_date") + u')';
  const QString lastText = end.toString(rsys().dateFormat());

  // The preview on screen, as the printed bill, says the period is not over.
  QVERIFY(QTest::qWaitFor(
      [&] { return bill->preview() && bill->preview()->shown.value() == PdfPreviewPage::Shown::Pages; }, 10000));
  const QString text = bill->preview()->document()->getAllText(0).text();
  QVERIFY2(text.contains(lastText), qPrintable(text));
  // Compared with toDate rather than just verified, so the mark must be missing when the period
  // ended yesterday as much as it must be there when it ends today.
  QCOMPARE(text.contains(lastText + mark), toDate);
  // The document's title too.
  const QString title = bill->preview()->document()->metaData(QPdfDocument::MetaDataField::Title).toString();
  QVERIFY2(title.contains(lastText), qPrintable(title));
  QCOMPARE(title.endsWith(mark), toDate);

  // So does the saved file's period row.
  auto* save = page->findChild<QWidget*>(QStringLiteral("saveCsv"));
  QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
  QVERIFY(QTest::qWaitFor([&] { return !modalText(m_rig->root->navigator()).isEmpty(); }, 5000));
  const QStringList files = test::downloadedFiles();
  // A single tenant gives a single file; the summary file comes only with a bill for several
  // tenants.
  QCOMPARE(files.size(), 1);
  QFile f(qEnvironmentVariable("ZELMO_DOWNLOADS_DIR") + "/" + files[0]);
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QString csv = QString::fromUtf8(f.readAll());
  // The line break is part of the expected row, so nothing may follow the last date but the mark.
  // For the period that ended yesterday the row is Period,01/02/2027,-,14/02/2027 and no more.
  const QString row = rsys().getWord("period") + "," + start.toString(rsys().dateFormat()) + ",-," + lastText +
                      (toDate ? mark : QString()) + "\r\n";
  QVERIFY2(csv.contains(row), qPrintable(csv));
}

void TstBillPages::showRefusals_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<QDate>("start");
  QTest::addColumn<QDate>("end");
  // The key of the word the dialog must show. An empty key marks a row in which the bill has to be
  // made.
  QTest::addColumn<QString>("error");
  QTest::addColumn<bool>("tariffRefused");
  QTest::newRow("no tenant") << QString() << QDate(2027, 1, 1) << QDate(2027, 1, 31) << "select_tenant" << false;
  // The row names count the days between the two dates, not the days covered: 01/01 to 02/02 is 32
  // and refused, 01/01 to 01/02 is 31 and still accepted. The two rows hold both sides of the
  // limit.
  QTest::newRow("32 days") << IssueBillPage::tenantKey("A") << QDate(2027, 1, 1) << QDate(2027, 2, 2)
                           << "start_date_end_date_one_month" << false;
  QTest::newRow("31 days") << IssueBillPage::tenantKey("A") << QDate(2027, 1, 1) << QDate(2027, 2, 1) << QString()
                           << false;
  QTest::newRow("same day") << IssueBillPage::tenantKey("A") << QDate(2027, 1, 5) << QDate(2027, 1, 5) << QString()
                            << false;
  // A bill without its tariff would price no zone: it is not made.
  QTest::newRow("tariff refused") << IssueBillPage::tenantKey("A") << QDate(2027, 1, 1) << QDate(2027, 1, 31)
                                  << "read_failed" << true;
}

void TstBillPages::showRefusals() {
  QFETCH(QString, key);
  QFETCH(QDate, start);
  QFETCH(QDate, end);
  QFETCH(QString, error);
  QFETCH(bool, tariffRefused);
  // Set before "show" is pressed, because the handler looks at the flag when the tariff is
  // requested.
  m_tariffRefused = tariffRefused;
  auto* page = openPage(R"({"A":["ac1"]})");
  page->selectedKey.set(key);
  page->startDate.set(start);
  page->endDate.set(end);
  BillInfoPage* bill = pressShow(page);
  if (error.isEmpty()) {
    QVERIFY(bill);
    QVERIFY(QTest::qWaitFor([&] { return bill->state.value() == BillInfoPage::State::Loaded; }, 5000));
    const QString asked = m_rig->ctrl.lastReceived("bill")->payloadText;
    QVERIFY2(asked.contains(QStringLiteral(R"("fy":%1,"fm":%2,"fd":%3,"ty":%4,"tm":%5,"td":%6)")
                                .arg(start.year())
                                .arg(start.month())
                                .arg(start.day())
                                .arg(end.year())
                                .arg(end.month())
                                .arg(end.day())),
             qPrintable(asked));
  } else {
    // A refusal leaves three traces: no bill page, a dialog with the reason, and no request for
    // any tenant's figures. The last holds for the refused tariff too, so the tariff has to be
    // read before the first tenant is asked for.
    QVERIFY(!bill);
    QVERIFY(QTest::qWaitFor([&] { return topModal(m_rig->root->navigator()); }, 2000));
    QVERIFY(modalText(m_rig->root->navigator()).contains(rsys().getWord(error)));
    QVERIFY(billTenantsAsked().isEmpty());
  }
}

void TstBillPages::oneTenantThenAll() {
  auto* page = openPage(R"({"A":["ac1","ac2","m1"],"B":["ac2"]})");
  page->selectedKey.set(IssueBillPage::tenantKey("A"));
  BillInfoPage* bill = pressShow(page);
  QVERIFY(bill);
  QVERIFY(QTest::qWaitFor([&] { return bill->state.value() == BillInfoPage::State::Loaded; }, 5000));
  QCOMPARE(billTenantsAsked(), QStringList{"A"});
  auto table = page->table();
  QCOMPARE(table->tenants.size(), std::size_t(1));
  // ac2 has no weekday zone1 value: no reading there, not a shifted column; m1 has no data:
  // no readings at all, not zeros.
  const auto& points = table->tenants[0].points;
  // The points keep the order of the tenant's list: 0 is ac1, 1 is ac2 and 2 is m1. For ac2 the
  // only weekday figure is zone2's 4, so slot 0 stays empty and slot 1 holds the 4.
  QCOMPARE(points.size(), std::size_t(3));
  QCOMPARE(points[1].kwh[0].has_value(), false);
  QCOMPARE(points[1].kwh[1]->text(), QStringLiteral("4"));
  // A point with a gap in one zone is not one without readings; the flag is for points such as m1
  // that have no figure in any zone.
  QVERIFY(!points[1].noReadings);
  QVERIFY(points[2].noReadings);
  // The slots are there even without readings, one for each of the tariff's three zones, so code
  // that walks the columns by index works for this point too.
  QCOMPARE(points[2].kwh.size(), std::size_t(3));
  QVERIFY(std::none_of(points[2].kwh.begin(), points[2].kwh.end(), [](const auto& v) { return v.has_value(); }));

  // The preview shows the bill's pages: a summary page and a point page.
  QVERIFY(QTest::qWaitFor([&] { return bill->preview() != nullptr; }, 2000));
  PdfPreviewPage* preview = bill->preview();
  QVERIFY(QTest::qWaitFor([&] { return preview->shown.value() == PdfPreviewPage::Shown::Pages; }, 10000));
  QCOMPARE(preview->document()->pageCount(), 2);
  QVERIFY(!preview->findChild<QWidget*>(QStringLiteral("backButton")) ||
          !preview->findChild<QWidget*>(QStringLiteral("backButton"))->isVisible());
  // Index 1 is the second page, the one with the points. It shows the names from the controller's
  // point list, not the ids "ac1" and "m1".
  const QString text = preview->document()->getAllText(1).text();
  QVERIFY(text.contains(QStringLiteral("AC 1")) && text.contains(QStringLiteral("Meter 1")));
  // Each drop-down is read by its label, then the value it shows.
  auto spoken = [](QWidget* menu) {
    // The name is read from the widget that takes the focus for the menu, since that is the one a
    // screen reader lands on. A missing menu, proxy or interface gives an empty string, which
    // fails the comparisons below.
    QWidget* control = menu ? menu->focusProxy() : nullptr;
    QAccessibleInterface* a = control ? QAccessible::queryAccessibleInterface(control) : nullptr;
    return a ? a->text(QAccessible::Name) : QString();
  };
  QVERIFY(spoken(page->findChild<QWidget*>("tenantMenu")).startsWith(rsys().getWord("tenant") + ": "));
  QCOMPARE(spoken(preview->findChild<QWidget*>("paperMenu")), rsys().getWord("paper_size") + ": A4");
  QCOMPARE(spoken(preview->findChild<QWidget*>("orientationMenu")),
           rsys().getWord("orientation") + ": " + rsys().getWord("portrait"));

  page->selectedKey.set(IssueBillPage::kAllKey);
  // The pointer is taken again because the second "show" may put a new bill page in place of the
  // first.
  bill = pressShow(page);
  QVERIFY(bill);
  QVERIFY(QTest::qWaitFor([&] { return bill->state.value() == BillInfoPage::State::Loaded; }, 5000));
  // The log runs over both presses: the first "A" is from the bill for one tenant, the "A" and "B"
  // after it are from the bill for all. The second press asks for A again instead of reusing its
  // earlier figures.
  QCOMPARE(billTenantsAsked(), (QStringList{"A", "A", "B"}));
  QCOMPARE(page->table()->tenants.size(), std::size_t(2));
  QVERIFY(QTest::qWaitFor(
      [&] { return bill->preview() && bill->preview()->shown.value() == PdfPreviewPage::Shown::Pages; }, 10000));
  // Two pages a tenant, and the summary of both.
  QCOMPARE(bill->preview()->document()->pageCount(), 5);
}

void TstBillPages::saveWritesEveryTenantWithOneDialog() {
  // The two names differ only in a character that a file name cannot hold. It becomes an
  // underscore, which gives "A_B" and "AB"; if it were dropped, both bills would claim the same
  // file name.
  auto* page = openPage(R"({"A/B":["ac1"],"AB":["ac2"]})");
  auto* save = page->findChild<QWidget*>(QStringLiteral("saveCsv"));
  QVERIFY(save);
  // Nothing shown yet: "select_tenant".
  QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
  QVERIFY(QTest::qWaitFor([&] { return topModal(m_rig->root->navigator()); }, 2000));
  QVERIFY(modalText(m_rig->root->navigator()).contains(rsys().getWord("select_tenant")));
  // Closed here so that the count of open dialogs further down sees only the notice of the save.
  topModal(m_rig->root->navigator())->close();
  test::settle();

  page->selectedKey.set(IssueBillPage::kAllKey);
  BillInfoPage* bill = pressShow(page);
  QVERIFY(QTest::qWaitFor([&] { return bill->state.value() == BillInfoPage::State::Loaded; }, 5000));
  QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
  // The notice comes once every file is whole; a file is listed from the moment its name is taken.
  QVERIFY(QTest::qWaitFor([&] { return !modalText(m_rig->root->navigator()).isEmpty(); }, 5000));
  // Gives a second dialog the time to appear, without which the count of one would prove little.
  test::settle();
  QCOMPARE(openModals(m_rig->root->navigator()), 1);
  // One notice that names both files, in the tenants' order, then the summary of both, and
  // their folder, and says the bills are incomplete: "AB"'s ac2 has no weekday Peak reading.
  const QString folder = qEnvironmentVariable("ZELMO_DOWNLOADS_DIR");
  const QString summary = rsys().getWord("bill_summary") + " 20270101-20270131.csv";
  QCOMPARE(modalText(m_rig->root->navigator()),
           ZelmoDialog::savedText(
               {folder + "/A_B 20270101-20270131.csv", folder + "/AB 20270101-20270131.csv", folder + "/" + summary},
               rsys().getWord("bill_saved_incomplete")));
  QVERIFY(modalText(m_rig->root->navigator()).contains(QDir::toNativeSeparators(folder)));
  // The order differs from the one in the notice: here "AB" comes before "A_B" because the letter
  // B sorts ahead of the underscore, while the notice follows the tenants.
  QCOMPARE(test::downloadedFiles(), (QStringList{"AB 20270101-20270131.csv", "A_B 20270101-20270131.csv", summary}));
  QFile sum(folder + "/" + summary);
  QVERIFY(sum.open(QIODevice::ReadOnly));
  const QByteArray sumBytes = sum.readAll();
  // A row per tenant with its amount and mark, then the grand total.
  QVERIFY2(sumBytes.contains("\r\nA/B,") && sumBytes.contains("\r\nAB,"), sumBytes.constData());
  // The mark is due to "AB", whose ac2 has no figure for weekday zone1; "A/B" has only ac1, which
  // is complete.
  QVERIFY2(sumBytes.contains(rsys().getWord("bill_incomplete_mark").toUtf8()), sumBytes.constData());
  QVERIFY2(sumBytes.contains(("\r\n" + rsys().getWord("total") + ",").toUtf8()), sumBytes.constData());
  QFile f(qEnvironmentVariable("ZELMO_DOWNLOADS_DIR") + "/A_B 20270101-20270131.csv");
  QVERIFY(f.open(QIODevice::ReadOnly));
  // Skips the three bytes ahead of the text, the length of a UTF-8 byte order mark. Inside the
  // file the tenant keeps its real name with the slash. The total is 3 + 0.55 + 0.4 = 3.95,
  // matched by its first digits only.
  QVERIFY(f.readAll().mid(3).startsWith("A/B\r\nPeriod,01/01/2027,-,31/01/2027\r\nTotal,3.9"));
}

void TstBillPages::tenantNamedAll() {
  auto* page = openPage(R"({"All":["ac1"],"B":["ac2"]})");
  QCOMPARE(page->menu().size(), std::size_t(3));
  // The key made from a tenant's name never equals the key of the all-tenants entry, even for this
  // name. If they were mixed up, B would be asked for as well and the list below would hold two
  // names.
  page->selectedKey.set(IssueBillPage::tenantKey("All"));
  BillInfoPage* bill = pressShow(page);
  QVERIFY(QTest::qWaitFor([&] { return bill->state.value() == BillInfoPage::State::Loaded; }, 5000));
  QCOMPARE(billTenantsAsked(), QStringList{"All"});
}

void TstBillPages::refusedTenantIsNamed_data() {
  QTest::addColumn<QString>("tenant");
  QTest::newRow("plain") << "A";
  // A name that looks like markup is shown as the text it is, never laid out as HTML.
  QTest::newRow("markup") << R"(<h1>Big</h1><img src="file:///nonexistent.png">)";
}

void TstBillPages::refusedTenantIsNamed() {
  QFETCH(QString, tenant);
  m_refused << tenant;
  // Written by the JSON library because the markup name contains quotes, which have to be escaped
  // to stay inside the key.
  const std::string map = json::write(bj::object{{json::toStd(tenant), bj::array{"ac1"}}, {"B", bj::array{"ac2"}}});
  auto* page = openPage(map.c_str());
  page->selectedKey.set(IssueBillPage::kAllKey);
  BillInfoPage* bill = pressShow(page);
  // One refused tenant does not fail the whole bill: the page still reaches Loaded with B's bill
  // in the table, and the refused name goes to the failed list.
  QVERIFY(QTest::qWaitFor([&] { return bill->state.value() == BillInfoPage::State::Loaded; }, 5000));
  test::settle();
  QCOMPARE(page->table()->tenants.size(), std::size_t(1));
  QCOMPARE(page->table()->failed, QStringList{tenant});
  auto* named = bill->findChild<QLabel*>(QStringLiteral("billFailedTenants"));
  QVERIFY(named && named->isVisible());
  QVERIFY(named->text().contains(tenant));
  // What a screen reader reads is what the label shows: the name with its angle brackets.
  QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(named);
  QVERIFY(a11y);
  QVERIFY2(a11y->text(QAccessible::Name).contains(tenant), qPrintable(a11y->text(QAccessible::Name)));
}

void TstBillPages::datesChangedAfterShow() {
  auto* page = openPage(R"({"A":["ac1"]})");
  page->selectedKey.set(IssueBillPage::tenantKey("A"));
  BillInfoPage* bill = pressShow(page);
  QVERIFY(QTest::qWaitFor([&] { return bill->state.value() == BillInfoPage::State::Loaded; }, 5000));
  // The new dates are only in the fields; "show" is not pressed again. The save must go by the
  // table on screen, so both the file's name and its period row keep January.
  page->startDate.set(QDate(2027, 2, 10));
  page->endDate.set(QDate(2027, 2, 20));
  test::settle();
  auto* save = page->findChild<QWidget*>(QStringLiteral("saveCsv"));
  QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
  QVERIFY(
      QTest::qWaitFor([&] { return modalText(m_rig->root->navigator()).contains("A 20270101-20270131.csv"); }, 5000));
  QCOMPARE(test::downloadedFiles(), QStringList{"A 20270101-20270131.csv"});
  QFile f(qEnvironmentVariable("ZELMO_DOWNLOADS_DIR") + "/A 20270101-20270131.csv");
  QVERIFY(f.open(QIODevice::ReadOnly));
  QVERIFY(f.readAll().contains("Period,01/01/2027,-,31/01/2027"));
}

void TstBillPages::ownerSheetWritesTheMap() {
  // The sheet and the test share this one object, so the test reads what the sheet wrote without
  // any save step. The "extra" key belongs to no field and must survive the edits.
  auto owner = std::make_shared<bj::object>(obj(R"({"name":"Old","extra":"kept"})"));
  auto* sheet = new BillOwnerPage(owner);
  m_rig->root->setScreen(sheet);
  test::settle();
  auto field = [&](const char* key) { return sheet->findChild<ZelmoTextInput*>(QString::fromLatin1(key))->editor(); };
  QLineEdit* tel = field("tel");
  QTest::keyClicks(tel, QStringLiteral("0312"));
  QCOMPARE(json::stringOr(*owner, "tel"), QStringLiteral("0312"));
  QLineEdit* name = field("name");
  name->selectAll();
  QTest::keyClick(name, Qt::Key_Delete);
  // A cleared field stores an empty string and keeps its key. Comparing with an optional tells
  // this apart from a key that was removed, which would give no value at all.
  QCOMPARE(json::getString(*owner, "name"), std::optional<QString>(QString()));
  // One character more than the field takes: of 51 typed letters 50 are kept. The email field has
  // a lower limit and keeps 30 of 31.
  QTest::keyClicks(name, QString(51, u'n'));
  QCOMPARE(json::stringOr(*owner, "name").size(), 50);
  QLineEdit* email = field("email");
  QTest::keyClicks(email, QString(31, u'e'));
  QCOMPARE(json::stringOr(*owner, "email").size(), 30);
  QCOMPARE(json::stringOr(*owner, "extra"), QStringLiteral("kept"));
  // A field nobody typed in adds no key, so opening the sheet does not fill the map with empty
  // entries.
  QVERIFY(!json::member(*owner, "addr2"));

  // An empty map: typing into "tel" alone leaves the single key "tel".
  auto empty = std::make_shared<bj::object>();
  auto* second = new BillOwnerPage(empty);
  m_rig->root->setScreen(second);
  test::settle();
  QTest::keyClicks(second->findChild<ZelmoTextInput*>(QStringLiteral("tel"))->editor(), QStringLiteral("9"));
  QCOMPARE(json::writeQ(*empty), QStringLiteral(R"({"tel":"9"})"));
}

void TstBillPages::ownerInTheBill() {
  // The owner as saved on the controller appears at the foot of every bill page.
  m_owner = obj(
      R"({"name":"Edited Owner","addr1":"2 Side St","addr2":null,"postalcode":"100","contact":"C","tel":"T","email":"e@x"})");
  auto table = std::make_shared<billing::BillTable>();
  table->first = QDate(2027, 1, 1);
  table->last = QDate(2027, 1, 31);
  // A tenant without zones whose single point has no values is enough here: the test is about the
  // foot of the pages and the order of the text, not about figures.
  table->tenants.push_back({"A", "EUR", {}, {{"ac1", {}}}});
  const QByteArray bytes = test::await(billing::makeBillInfoPdf(rsys().currentShared(), table));
  QBuffer buffer;
  // The document reads from this buffer after load returns, so the buffer has to outlive it. Being
  // declared first, it is destroyed last.
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QPdfDocument doc;
  doc.load(&buffer);
  QCOMPARE(doc.pageCount(), 2);
  for (int i = 0; i < 2; ++i) {
    const QString text = doc.getAllText(i).text();
    QVERIFY2(text.contains("Edited Owner") && text.contains("2 Side St"), qPrintable(text));
  }
  QVERIFY(doc.getAllText(1).text().contains("AC 1"));
  // A reader hears each page as it reads: the tenant, the period and the total before the
  // page's foot (the owner's address, when it was made, the page number).
  const QStringList lines = pdfTextLines(&doc);
  // Gives the index of the first line that contains the text, or -1 if there is none.
  auto at = [&](const QString& part) {
    for (int i = 0; i < lines.size(); ++i)
      if (lines[i].contains(part)) return i;
    return -1;
  };
  const int period = at(rsys().getWord("period"));
  const int total = at(rsys().getWord("total"));
  const int owner = at("Edited Owner");
  // The word holds placeholders for the numbers, so only the part before %1 can be searched for: a
  // text like "Page %1 of %2" would leave "Page".
  const int pageOf = at(rsys().getWord("pdf_page_of").section("%1", 0, 0).trimmed());
  // Checked before the order, because a missing line gives -1 and would pass as standing ahead of
  // the others.
  QVERIFY2(period >= 0 && total >= 0 && owner >= 0 && pageOf >= 0, qPrintable(lines.join('|')));
  QVERIFY2(at("A") < period && period < owner && total < owner && total < pageOf, qPrintable(lines.join('|')));
}

void TstBillPages::ownerNotReadMakesNoBill() {
  // A refused owner read is no owner without an address: the document is not made.
  m_owner = obj(R"({"result":"NG"})");
  auto table = std::make_shared<billing::BillTable>();
  table->first = QDate(2027, 1, 1);
  table->last = QDate(2027, 1, 31);
  table->tenants.push_back({"A", "EUR", {}, {{"ac1", {}}}});
  // The failure has to reach the caller as an exception through the awaited task; an empty
  // document in its place would look like a finished bill.
  QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(billing::makeBillInfoPdf(rsys().currentShared(), table)));
}

void TstBillPages::silentRequestTimesOut() {
  m_silent << "A";
  auto* page = openPage(R"({"A":["ac1"]})");
  page->selectedKey.set(IssueBillPage::tenantKey("A"));
  // Kept to show at the end that a failed request leaves the page's table as it was, so a later
  // save cannot pick up half a bill.
  const auto before = page->table();
  // Short only for the bill's request left unanswered.
  test::TimingScope shorter;
  // Set after openPage, so the log-in and the opening of the page still had the usual timeout. The
  // wait of 8 seconds below leaves room beyond these 3.
  shorter->replyTimeout = 3000ms;
  BillInfoPage* bill = pressShow(page);
  QVERIFY(bill);
  QVERIFY(QTest::qWaitFor([&] { return bill->state.value() == BillInfoPage::State::Failed; }, 8000));
  test::settle();
  auto* label = bill->findChild<QLabel*>(QStringLiteral("billLoadFailed"));
  QVERIFY(label && label->isVisible());
  QCOMPARE(label->text(), rsys().getWord("connection_timeout"));
  QCOMPARE(page->table(), before);
}

ZELMO_TEST_MAIN(TstBillPages)
void TstBillPages::printedHeaderHasNoFrame() {
  // The check needs the page as pixels, which this external tool provides. Without it the test is
  // skipped, not failed.
  if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
    QSKIP("poppler-utils (pdftoppm) is not installed");
  // A light header image exactly as large as its box (500 x 100 pt at 56.69 pt from the top
  // left corner), printed to a file as a user prints the preview.
  const QColor colour(250, 236, 180);
  auto* preview = new PdfPreviewPage(
      [colour]() -> QCoro::Task<QByteArray> {
        billing::BillPdfInput in;
        auto t = std::make_shared<billing::BillTable>();
        t->first = QDate(2027, 1, 1);
        t->last = QDate(2027, 1, 31);
        t->tenants.push_back({"Shop 1", "EUR", {}, {}});
        in.table = t;
        // At 1000 x 200 the image has the same 5:1 shape as its box, so it fills the box to all
        // four edges. With another shape its edges would lie away from the pixels examined below.
        QImage header(1000, 200, QImage::Format_RGB32);
        header.fill(colour);
        in.header = header;
        co_return billing::renderBillPdf(in);
      },
      QStringLiteral("op"));
  m_rig->root->setScreen(preview);
  QVERIFY(QTest::qWaitFor([&] { return preview->shown.value() == PdfPreviewPage::Shown::Pages; }, 10000));
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("printed.pdf"));
  QPrinter printer(QPrinter::HighResolution);
  // Output goes to a PDF file in the temporary directory, so no real printer is needed.
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  QVERIFY(preview->printTo(printer));
  // Draws only the first page, at 144 dots per inch. With -singlefile the tool adds no page number
  // to the name, so the result is page.png.
  QVERIFY(test::runTool(QStringLiteral("pdftoppm"),
                        {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-f"),
                         QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                         path, dir.filePath(QStringLiteral("page"))}));
  const QImage page(dir.filePath(QStringLiteral("page.png")));
  QVERIFY(!page.isNull());
  // Around the box's edges every pixel lies between the image's colour and the white paper:
  // none darker than both, which is what a grey frame is.
  const double scale = 144.0 / 72.0;
  // At two pixels a point the box of 500 x 100 pt becomes 1000 x 200 pixels, and the margin of
  // 56.69 pt puts its corner near pixel 113.
  const QRectF box(billing::kMargin * scale, billing::kMargin * scale, billing::kHeaderBoxWidth * scale,
                   billing::kHeaderBoxHeight * scale);
  QStringList dark;
  for (int y = int(box.top()) - 4; y <= int(box.bottom()) + 4; ++y)
    for (int x = int(box.left()) - 4; x <= int(box.right()) + 4; ++x) {
      // Keeps only a band of less than 4 pixels on either side of each edge, which also allows for
      // the box not starting on a whole pixel. The inside of the image is passed over.
      const bool nearEdge = std::abs(x - box.left()) < 4 || std::abs(x - box.right()) < 4 ||
                            std::abs(y - box.top()) < 4 || std::abs(y - box.bottom()) < 4;
      if (!nearEdge) continue;
      const QColor c = page.pixelColor(x, y);
      // Six steps of tolerance a channel allow for rounding: a pixel is dark below 244 red, 230
      // green or 174 blue. A blend with white only raises the channels and passes, while a mid
      // grey of 128 fails.
      if (c.red() < colour.red() - 6 || c.green() < colour.green() - 6 || c.blue() < colour.blue() - 6)
        dark << QStringLiteral("%1,%2 %3").arg(x).arg(y).arg(c.name());
    }
  // The message lists at most the first twelve pixels, since a full frame would give thousands.
  QVERIFY2(dark.isEmpty(), qPrintable(dark.mid(0, 12).join(u' ')));
}

}  // namespace tst_bill_pages

#include "tst_bill_pages.moc"
