// Folded sections, timed actions, drop-downs, the bill preview, the drums and the navigation
// bar, used by the keyboard alone and read through the accessibility tree: every folding
// tile opens and closes by Enter and Space and says whether it is open; a pattern's timed
// action opens by Enter and the keyboard stays in the pattern; a drop-down is read by its
// label and its value; the bill preview holds the bill's words; a drum offers its value as
// a number; the navigation bar's items are tabs that Enter selects; a chosen controller card
// stays a Tab stop; a report left by Escape gives the keyboard back to its menu entry.
#include "support/test_main.h"
#include <QAccessible>
#include <algorithm>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPdfView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "ZelmoLib/billing/bill_pdf.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/billing/pdf_frame.h"
#include "ZelmoPage/billing/issue_bill_page.h"
#include "ZelmoPage/billing/pdf_preview_page.h"
#include "ZelmoPage/charts/energy_management_page.h"
#include "ZelmoPage/charts/trend_graph_page.h"
#include "ZelmoPage/guest/guest_room_location_pages.h"
#include "ZelmoPage/history/history_page.h"
#include "ZelmoPage/qor/qor_data_analysis_page.h"
#include "ZelmoPage/reports/error_report_page.h"
#include "ZelmoPage/scenes/scene_settings_page.h"
#include "ZelmoPage/settings/group_settings_page.h"
#include "ZelmoPage/settings/user_admin_page.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoPage/interlock/emergency_stop_page.h"
#include "ZelmoPage/msm/modify_msm_site_settings_page.h"
#include "ZelmoPage/report_settings/report_settings_page.h"
#include "ZelmoPage/schedules/modify_schedule_action_page.h"
#include "ZelmoPage/schedules/modify_schedule_page.h"
#include "ZelmoPage/schedules/schedule_action_settings_page.h"
#include "ZelmoWidget/kit/date_fields.h"
#include "ZelmoWidget/kit/drum_fields.h"
#include "ZelmoWidget/kit/drum_picker.h"
#include "ZelmoWidget/kit/expand_switch_tile.h"
#include "ZelmoWidget/kit/pdf_text_accessible.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "ZelmoWidget/kit/radio.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/schedules/schedule_action_tile.h"
#include "ZelmoWidget/shell/navigation_bar.h"
#include "ZelmoPage/reports/report_page.h"
#include "ZelmoPage/settings/device_settings_page.h"
#include "ZelmoPage/settings/modify_device_settings_page.h"
#include "ZelmoWidget/kit/page_regions.h"
#include "ZelmoPage/shell/main_page.h"
#include "a11y_audit.h"
#include "frame_support.h"
#include "fixtures/simulated_session.h"
#include "support/test_support.h"
#include "support/loopback.h"

namespace tst_keyboard_reading {

using namespace zelmo;
using fixtures::SimulatedSite;
using zelmo::test::press;
using zelmo::test::settle;
using zelmo::test::tabTo;
namespace bj = boost::json;

namespace {

// 127.B.181.n: 1 for discovery, then one address per simulated site.
int g_next = 2;
QHostAddress nextAddress() { return zelmo::test::loopbackAddress(181, g_next++); }

QString w(const char* key) { return rsys().getWord(QString::fromLatin1(key)); }

QAccessibleInterface* focusedAccessible() {
  QWidget* f = QApplication::focusWidget();
  return f ? QAccessible::queryAccessibleInterface(f) : nullptr;
}

// The accessible name of a drop-down: a menu's button, or the field itself.
QString comboName(QWidget* control) {
  if (auto* menu = qobject_cast<ZelmoPopupMenu*>(control)) control = menu->button();
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
  return a ? a->text(QAccessible::Name) : QString();
}

// Every name under `i`, in tree order.
void names(QAccessibleInterface* i, QStringList& out, int depth = 0) {
  if (!i || !i->isValid() || depth > 40) return;
  if (i->role() == QAccessible::Paragraph) out << i->text(QAccessible::Name);
  for (int c = 0; c < i->childCount(); ++c) names(i->child(c), out, depth + 1);
}

bool onTile(QWidget* f, ExpandSwitchTile* tile) {
  return f && f->objectName() == "tileTitleRow" && tile->isAncestorOf(f);
}

// The main page of the session's site, in a window that has the keyboard.
MainPage* showMainPage(fixtures::SimulatedSession& s) {
  auto* main = new MainPage(bj::object{}, -1);
  s.root->setScreen(main);
  settle();
  s.root->activateWindow();
  return main;
}

}  // namespace

class TstKeyboardReading : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanup();
  void foldingTilesByKeys();
  void timedActionByKeys();
  void dropDownsReadTheirLabel_data();
  void dropDownsReadTheirLabel();
  void billPreviewHoldsTheBill();
  void billPreviewReadsThaiAsTyped();
  void drumOffersItsValue();
  void navigationItemsAreTabs();
  void chosenCardStaysATabStop();
  void reportLeftByEscape_data();
  void homeBarButtonsKeepTheirPlaces();
  void skipLinkAndF6ReachTheContent();
  void f6GoesRoundTheMainPage();
  void reportLeftByEscape();
  void pageBarIconsOneSize_data();
  void pageBarIconsOneSize();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstKeyboardReading::initTestCase() {
  m_env = SimulatedSite::prepareProcess(QStringLiteral("keyboard-reading"), zelmo::test::loopbackAddress(181, 1));
  QVERIFY(test::await(rsys().load()));
  QCOMPARE(rsys().getWord(QStringLiteral("delete")), QStringLiteral("Delete"));
}

void TstKeyboardReading::cleanup() {
  rsys().clearPages();
  displayLocale().language = QStringLiteral("EN");
  displayLocale().stringTable.setLang(QStringLiteral("EN"));
}

// Report settings: each folding tile's title row is a Tab stop before its switch; Enter and
// Space open and close it, its state says so, a chevron shows it, and what the open tile
// holds is reached by Tab.
void TstKeyboardReading::foldingTilesByKeys() {
  fixtures::SimulatedSession s(nextAddress());
  QVERIFY(s.logIn());
  auto root = test::shownRoot({1280, 900});
  auto* page = new ReportSettingsPage;
  root->setScreen(page);
  QVERIFY(test::waitUntil([&] { return !page->loadsRunning(); }));
  settle();
  root->activateWindow();
  QList<ExpandSwitchTile*> tiles;
  for (ExpandSwitchTile* t : page->findChildren<ExpandSwitchTile*>())
    if (t->isVisible()) tiles << t;
  QVERIFY2(tiles.size() >= 3, "the categories, the generators and the water sections");
  for (ExpandSwitchTile* tile : tiles) {
    QVERIFY(!tile->isExpanded());
    QVERIFY2(tabTo(root.get(), [&](QWidget* f) { return onTile(f, tile); }), qPrintable(tile->objectName()));
    QWidget* head = QApplication::focusWidget();
    QAccessibleInterface* a = focusedAccessible();
    QCOMPARE(a->role(), QAccessible::PushButton);
    QCOMPARE(a->text(QAccessible::Name), w(tile->title.toLatin1().constData()));
    QVERIFY(a->state().expandable && a->state().collapsed && !a->state().expanded);
    QVERIFY(test::actionsOf(a).contains(QAccessibleActionInterface::pressAction()));
    auto* chevron = tile->findChild<IconView*>("tileChevron");
    QVERIFY(chevron && chevron->isVisible());
    QCOMPARE(chevron->asset(), QStringLiteral("assets/icons/chevron_down.svg"));
    press(root.get(), Qt::Key_Return);
    QVERIFY(tile->isExpanded());
    QVERIFY(tile->findChild<QWidget*>("tileBody")->isVisible());
    QVERIFY(a->state().expanded && !a->state().collapsed);
    QCOMPARE(chevron->asset(), QStringLiteral("assets/icons/chevron_up.svg"));
    QCOMPARE(QApplication::focusWidget(), head);
    // The switch is the next stop, and Enter on the head did not flip it.
    const bool included = tile->include.value();
    press(root.get(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(tile->findChild<StdSwitch*>("tileSwitch")));
    QCOMPARE(tile->include.value(), included);
    press(root.get(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), head);
    press(root.get(), Qt::Key_Space);
    QVERIFY(!tile->isExpanded());
    QVERIFY(!tile->findChild<QWidget*>("tileBody")->isVisible());
    QVERIFY(a->state().collapsed);
    press(root.get(), Qt::Key_Space);
    QVERIFY(tile->isExpanded());
  }
  // The open categories tile: "Add category" is a Tab stop of its own, shown at its size.
  auto* categories = page->findChild<ExpandSwitchTile*>("showCatTile");
  QVERIFY(categories && categories->isExpanded());
  QVERIFY(tabTo(root.get(), [](QWidget* f) { return f->objectName() == "addCategory"; }));
  QVERIFY(!QApplication::focusWidget()->size().isEmpty());
  ZELMO_VERIFY_ACCESSIBLE(root);
}

// A pattern's timed action opens by Enter and is read with what it does; a pick in the
// pattern menu and Escape from the action's editor leave the keyboard in the pattern.
void TstKeyboardReading::timedActionByKeys() {
  fixtures::SimulatedSession s(nextAddress());
  QVERIFY(s.logIn());
  auto root = test::shownRoot({1280, 900});
  auto* page = new ScheduleActionSettingsPage;
  root->setScreen(page);
  QTRY_VERIFY_WITH_TIMEOUT(test::visibleChild<ZelmoPopupMenu>(page, "patternMenu"), test::kWaitMs);
  settle();
  root->activateWindow();
  auto* menu = test::visibleChild<ZelmoPopupMenu>(page, "patternMenu");
  QVERIFY(tabTo(root.get(), [&](QWidget* f) { return f == menu->button(); }));
  QVERIFY(comboName(menu).startsWith(w("act_set") + QStringLiteral(": ")));
  press(root.get(), Qt::Key_Return);  // opens the menu, its first entry focused
  QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != menu->button());
  press(root.get(), Qt::Key_Return);  // picks it
  QTRY_VERIFY_WITH_TIMEOUT(page->patternEditor() && page->patternEditor()->isVisible(), test::kWaitMs);
  // Read and built again, the page gives the focus back to its menu.
  const auto focusInMenu = [&] {
    auto* m = test::visibleChild<ZelmoPopupMenu>(page, "patternMenu");
    return m && QApplication::focusWidget() == m->button();
  };
  QTRY_VERIFY_WITH_TIMEOUT(focusInMenu(), test::kWaitMs);
  settle();
  QVERIFY(focusInMenu());
  QVERIFY(!test::visibleChild<ZelmoPopupMenu>(page, "patternMenu")->showsHint());

  // The timed actions are Tab stops, read by their time and what they do.
  ScheduleActionTile* tile = nullptr;
  QVERIFY(tabTo(root.get(), [&](QWidget* f) { return (tile = qobject_cast<ScheduleActionTile*>(f)) != nullptr; }));
  QAccessibleInterface* a = focusedAccessible();
  QCOMPARE(a->role(), QAccessible::PushButton);
  QCOMPARE(a->text(QAccessible::Name), tile->time());
  QVERIFY(test::actionsOf(a).contains(QAccessibleActionInterface::pressAction()));
  const QString description = a->text(QAccessible::Description);
  QVERIFY2(!description.isEmpty(), qPrintable(tile->time()));
  for (IconView* icon : tile->findChildren<IconView*>()) {
    if (!icon->isVisible() || icon->objectName() == QLatin1String("focusRing")) continue;
    if (icon->accessibleName().isEmpty()) continue;
    QVERIFY2(description.contains(icon->accessibleName()), qPrintable(description));
  }
  ZELMO_VERIFY_ACCESSIBLE(root);
  const QString time = tile->time();
  press(root.get(), Qt::Key_Return);
  QTRY_VERIFY_WITH_TIMEOUT(test::visibleChild<TimeSelector>(root.get(), "time"), test::kWaitMs);
  // The editor's time picker is read by its label and the time it shows.
  QCOMPARE(comboName(test::visibleChild<TimeSelector>(root.get(), "time")), w("time") + QStringLiteral(": ") + time);
  press(root.get(), Qt::Key_Escape);
  const auto backOnTile = [&] {
    auto* f = qobject_cast<ScheduleActionTile*>(QApplication::focusWidget());
    return f && f->time() == time && page->isAncestorOf(f);
  };
  QTRY_VERIFY_WITH_TIMEOUT(backOnTile(), test::kWaitMs);
  settle();
  QVERIFY(backOnTile());
}

void TstKeyboardReading::dropDownsReadTheirLabel_data() {
  QTest::addColumn<QString>("language");
  for (const char* lang : {"EN", "ES", "JP"}) QTest::newRow(lang) << QString::fromLatin1(lang);
}

// The day drop-downs of a schedule, the start of billing in report settings, the input
// signal of an emergency stop, the trend's start, the bill's period and the manager's site
// editor: each is read as its label and then its value.
void TstKeyboardReading::dropDownsReadTheirLabel() {
  QFETCH(QString, language);
  displayLocale().language = language;
  displayLocale().stringTable.setLang(language);
  const auto labelled = [](QWidget* control, const QString& label) {
    const QString name = comboName(control);
    return name.startsWith(label + QStringLiteral(": ")) && name.size() > label.size() + 2;
  };
  // Pages that need no controller.
  {
    auto root = test::shownRoot({1280, 900});
    auto* issue = new IssueBillPage(bj::object{{"Shop", bj::object{}}}, QDate(2026, 12, 15));
    root->setScreen(issue);
    settle();
    QTRY_VERIFY(test::visibleChild<QWidget>(issue, "endDate"));
    QVERIFY2(labelled(test::visibleChild<QWidget>(issue, "startDate"), w("start_date")),
             qPrintable(comboName(test::visibleChild<QWidget>(issue, "startDate"))));
    QVERIFY(labelled(test::visibleChild<QWidget>(issue, "endDate"), w("end_date")));

    RefreshHolder refresh;
    ModifyMSMSiteSettingsPage::Args args;
    args.id = QStringLiteral("s1");
    args.siteData = bj::object{
        {"s1", bj::object{{"mac", "02:00:00:00:00:01"}, {"name", "Tower"}, {"temp_targ", "t1"}, {"val_targ", "v1"}}}};
    args.tempList = bj::object{{"t1", "Lobby sensor"}};
    args.valList = bj::object{{"v1", "Main meter"}};
    auto* site = new ModifyMSMSiteSettingsPage(refresh, args);
    root->setScreen(site);
    QTRY_VERIFY(test::visibleChild<ZelmoPopupMenu>(site, "menu:value"));
    QVERIFY(labelled(test::visibleChild<ZelmoPopupMenu>(site, "menu:temp"), w("temp")));
    QVERIFY(labelled(test::visibleChild<ZelmoPopupMenu>(site, "menu:value"), w("value")));
    // Their clear buttons say what they empty.
    auto* clear = test::visibleChild<QWidget>(site, "clear:temp");
    QCOMPARE(clear->accessibleName(), w("delete_item").arg(w("temp")));
    ZELMO_VERIFY_ACCESSIBLE(root);
  }
  fixtures::SimulatedSession s(nextAddress());
  QVERIFY(s.logIn());
  auto root = test::shownRoot({1280, 900});
  // A schedule's seven days.
  RefreshHolder listRefresh;
  const bj::object* schedules = json::getObject(s.site.sim().model().site(), "schedule");
  const bj::object* programs = schedules ? json::getObject(*schedules, "program") : nullptr;
  QVERIFY(programs && !programs->empty());
  auto* schedule = new ModifySchedulePage(&listRefresh, json::toQ(programs->begin()->key()));
  root->setScreen(schedule);
  QTRY_VERIFY_WITH_TIMEOUT(test::visibleChild<ZelmoPopupMenu>(schedule, "day_6"), test::kWaitMs);
  QStringList read;
  for (int d = 0; d < 7; ++d) {
    auto* menu = test::visibleChild<ZelmoPopupMenu>(schedule, QStringLiteral("day_%1").arg(d));
    QVERIFY(menu);
    const QString name = comboName(menu);
    QVERIFY2(name.endsWith(QStringLiteral(": ") + menu->shownText()), qPrintable(name));
    read << name.section(QStringLiteral(": "), 0, 0);
  }
  read.removeDuplicates();
  QCOMPARE(read.size(), 7);  // seven days, each its own
  ZELMO_VERIFY_ACCESSIBLE(root);

  // Report settings: the month and the day billing starts.
  auto* settings = new ReportSettingsPage;
  root->setScreen(settings);
  QVERIFY(test::waitUntil([&] { return !settings->loadsRunning(); }));
  settle();
  QVERIFY(labelled(test::visibleChild<ZelmoPopupMenu>(settings, "startMonth"), w("month")));
  QVERIFY(labelled(test::visibleChild<ZelmoPopupMenu>(settings, "startDay"), w("date")));

  // The trend's start date and hour.
  auto* axis = new TimeAxis(bj::array{}, QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
  root->setScreen(axis);
  QTRY_VERIFY(test::visibleChild<QWidget>(axis, "startHour"));
  QVERIFY(labelled(test::visibleChild<QWidget>(axis, "startDate"), w("start_date")));
  QVERIFY(labelled(test::visibleChild<QWidget>(axis, "startHour"), w("start_time")));

  // An emergency stop's input signal, in its editor opened from the list.
  auto* stops = new EmergencyStopPage;
  root->setScreen(stops);
  root->activateWindow();
  QTRY_VERIFY_WITH_TIMEOUT(test::visibleChild<QWidget>(stops, "program_es1"), test::kWaitMs);
  settle();
  QVERIFY(tabTo(root.get(), [&](QWidget* f) {
    return f->objectName() == "programName" && test::visibleChild<QWidget>(stops, "program_es1")->isAncestorOf(f);
  }));
  press(root.get(), Qt::Key_Return);
  QTRY_VERIFY_WITH_TIMEOUT(test::visibleChild<ZelmoPopupMenu>(root.get(), "triggerMenu"), test::kWaitMs);
  QVERIFY(labelled(test::visibleChild<ZelmoPopupMenu>(root.get(), "triggerMenu"), w("select_input_signal")));
}

// The bill on screen gives a screen reader its words: the total and every zone's amount, in
// the order the page holds them.
void TstKeyboardReading::billPreviewHoldsTheBill() {
  auto table = std::make_shared<billing::BillTable>();
  table->first = QDate(2027, 1, 1);
  table->last = QDate(2027, 1, 31);
  billing::TenantBill bill{"Shop 1", "EUR", {}, {}};
  bill.zones.push_back({"weekday", "zone1", "Peak", billing::BillNumber::decimal(0.3),
                        billing::BillNumber::integer(120), billing::BillNumber::decimal(36.25)});
  bill.zones.push_back({"weekday", "zone2", "Night", billing::BillNumber::decimal(0.1),
                        billing::BillNumber::integer(90), billing::BillNumber::decimal(9.5)});
  bill.zones.push_back({"holiday", "zone1", "All day", billing::BillNumber::decimal(0.2),
                        billing::BillNumber::integer(40), billing::BillNumber::decimal(8.0)});
  bill.points.push_back(
      {QStringLiteral("ac1"),
       {billing::BillNumber::integer(10), billing::BillNumber::decimal(3.5), billing::BillNumber::integer(4)}});
  table->tenants.push_back(bill);
  auto root = test::shownRoot({1280, 900});
  auto* preview = new PdfPreviewPage(
      [table]() -> QCoro::Task<QByteArray> {
        billing::BillPdfInput in;
        in.table = table;
        for (const QString& k : billing::billWordKeys()) in.words.insert(k, rsys().getWord(k));
        in.owner = {"Owner Ltd", "1 Main Street", "", "100-0001", "", "03-0000", "owner@example.com"};
        in.fontFamilies = billing::pdfFontFamilies(QStringLiteral("EN"));
        co_return billing::renderBillPdf(in);
      },
      QStringLiteral("op"));
  root->setScreen(preview);
  QTRY_VERIFY_WITH_TIMEOUT(preview->shown.value() == PdfPreviewPage::Shown::Pages, test::kWaitMs);
  settle();
  auto* view = preview->findChild<QPdfView*>("pdfView");
  QAccessibleInterface* doc = QAccessible::queryAccessibleInterface(view);
  QCOMPARE(doc->role(), QAccessible::Document);
  QCOMPARE(doc->text(QAccessible::Name), w("print_prev"));
  QStringList lines;
  names(doc, lines);
  const QString all = lines.join(QLatin1Char('\n'));
  // The text as the bill was typed, line by line.
  QCOMPARE(lines, billing::typedText(preview->bytes()).value_or(QStringList()));
  // 36.25 + 9.5 + 8 = 53.75
  const auto lineWith = [&](const QString& text) {
    for (int i = 0; i < lines.size(); ++i)
      if (lines.at(i).contains(text)) return i;
    return -1;
  };
  const int total = lineWith(w("total") + QStringLiteral(": "));
  QVERIFY2(total >= 0 && lines.at(total).contains(QStringLiteral("53.75")), qPrintable(all));
  int previous = total;
  for (const char* amount : {"36.25", "9.5", "8.0"}) {
    const int at = lineWith(QString::fromLatin1(amount));
    QVERIFY2(at > previous, qPrintable(QStringLiteral("%1 in\n%2").arg(QLatin1String(amount), all)));
    previous = at;
  }
  QVERIFY2(lineWith(QStringLiteral("Shop 1")) >= 0, qPrintable(all));
  ZELMO_VERIFY_ACCESSIBLE(root);
  // A document built anew (another paper) is read anew.
  const int builds = preview->buildCount();
  preview->paper.set(preview->paper.value() == QLatin1String("A4") ? QStringLiteral("Letter") : QStringLiteral("A4"));
  QTRY_VERIFY_WITH_TIMEOUT(preview->buildCount() > builds && preview->shown.value() == PdfPreviewPage::Shown::Pages,
                           test::kWaitMs);
  QStringList again;
  names(QAccessible::queryAccessibleInterface(view), again);
  QCOMPARE(again, lines);
}

// The off timer's drums: spin buttons with a value interface and a text interface that hold
// the row in the centre, which a screen reader can also set; a turn is announced.
// Thai names in the bill on screen reach a screen reader as they were typed: marks above
// and below their letters stay in the word, not split off or moved.
void TstKeyboardReading::billPreviewReadsThaiAsTyped() {
  const QString tenant = QStringLiteral("ห้องประชุมใหญ่ ชั้นสี่");
  const QString zone = QStringLiteral("ช่วงกลางวัน ที่นั่งพิเศษ");
  auto table = std::make_shared<billing::BillTable>();
  table->first = QDate(2027, 1, 1);
  table->last = QDate(2027, 1, 31);
  billing::TenantBill bill{tenant, "THB", {}, {}};
  bill.zones.push_back({"weekday", "zone1", zone, billing::BillNumber::decimal(0.3), billing::BillNumber::integer(120),
                        billing::BillNumber::decimal(36.25)});
  table->tenants.push_back(bill);
  auto root = test::shownRoot({1280, 900});
  auto* preview = new PdfPreviewPage(
      [table]() -> QCoro::Task<QByteArray> {
        billing::BillPdfInput in;
        in.table = table;
        for (const QString& k : billing::billWordKeys()) in.words.insert(k, rsys().getWord(k));
        in.owner = {"บริษัท ตัวอย่าง จำกัด", "1 Main Street", "", "100-0001", "", "03-0000", "owner@example.com"};
        in.fontFamilies = billing::pdfFontFamilies(QStringLiteral("THAI"));
        co_return billing::renderBillPdf(in);
      },
      QStringLiteral("op"));
  root->setScreen(preview);
  QTRY_VERIFY_WITH_TIMEOUT(preview->shown.value() == PdfPreviewPage::Shown::Pages, test::kWaitMs);
  settle();
  QStringList lines;
  names(QAccessible::queryAccessibleInterface(preview->findChild<QPdfView*>("pdfView")), lines);
  const QString all = lines.join(QLatin1Char('\n'));
  for (const QString& typed : {tenant, zone, QStringLiteral("บริษัท ตัวอย่าง จำกัด")})
    QVERIFY2(all.contains(typed), qPrintable(typed + QStringLiteral(" in\n") + all));
}

void TstKeyboardReading::drumOffersItsValue() {
  auto root = test::shownRoot({800, 600});
  Observable<QString> holder(QStringLiteral("01:30"));
  ChoiceData hours, minutes;
  for (int h = 0; h < 24; ++h)
    hours[QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')).toStdString()] =
        bj::object{{"label", QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')).toStdString()}};
  for (int m = 0; m < 60; m += 5)
    minutes[QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')).toStdString()] =
        bj::object{{"label", QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')).toStdString()}};
  auto* twin = new TwinDrumSelector(QStringLiteral("01:30"), hours, minutes, holder);
  root->setScreen(twin);
  settle();
  QList<DrumPicker*> drums = twin->findChildren<DrumPicker*>();
  QCOMPARE(drums.size(), 2);
  DrumPicker* hour = drums.at(0)->accessibleName() == w("hour") ? drums.at(0) : drums.at(1);
  DrumPicker* minute = hour == drums.at(0) ? drums.at(1) : drums.at(0);
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(hour);
  QCOMPARE(a->role(), QAccessible::SpinBox);
  QCOMPARE(a->text(QAccessible::Name), w("hour"));
  QAccessibleValueInterface* value = a->valueInterface();
  QVERIFY(value);
  QCOMPARE(value->currentValue().toInt(), 1);
  QCOMPARE(value->minimumValue().toInt(), 0);
  QCOMPARE(value->maximumValue().toInt(), 23);
  QAccessibleTextInterface* text = a->textInterface();
  QVERIFY(text);
  QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("01"));
  QAccessibleValueInterface* minuteValue = QAccessible::queryAccessibleInterface(minute)->valueInterface();
  QCOMPARE(minuteValue->currentValue().toInt(), 30);
  QCOMPARE(minuteValue->minimumStepSize().toInt(), 5);
  // A turn by the keys is the new value, Up counting up as on any spin button (00 goes on to
  // 01, not back to 23); a value set by a reader turns the drum.
  hour->setFocus();
  QTest::keyClick(hour, Qt::Key_Up);
  QTRY_COMPARE(hour->centreRow(), 2);
  QCOMPARE(value->currentValue().toInt(), 2);
  QCOMPARE(text->text(0, -1), QStringLiteral("02"));
  value->setCurrentValue(0);
  QTRY_COMPARE(hour->centreRow(), 0);
  QTest::keyClick(hour, Qt::Key_Up);
  QTRY_COMPARE(value->currentValue().toInt(), 1);
  QTest::keyClick(hour, Qt::Key_Down);
  QTest::keyClick(hour, Qt::Key_Down);
  QTRY_COMPARE(value->currentValue().toInt(), 23);
  minuteValue->setCurrentValue(47);  // the nearest row: 45
  QTRY_COMPARE(minute->rows().at(minute->centreRow()), QStringLiteral("45"));
}

// The bar's items are page tabs, the current one selected; Enter selects one as Space does.
void TstKeyboardReading::navigationItemsAreTabs() {
  auto root = test::shownRoot({800, 600});
  Observable<int> tab(0);
  Observable<QString> view(QStringLiteral("favorite"));
  QList<NavItem> items{{"home", w("home"), "assets/icons/home.svg", "assets/icons/home.svg"},
                       {"report", w("report"), "assets/icons/report.svg", "assets/icons/report.svg"},
                       {"sys", w("sys"), "assets/icons/menu.svg", "assets/icons/menu.svg"}};
  auto* host = new QWidget;
  auto* col = new QVBoxLayout(host);
  col->addStretch(1);
  auto* bar = new ZelmoNavigationBar(rsys().currentShared(), tab, items, view, nullptr);
  col->addWidget(bar);
  root->setScreen(host);
  settle();
  root->activateWindow();
  QCOMPARE(QAccessible::queryAccessibleInterface(bar)->role(), QAccessible::PageTabList);
  for (int i = 0; i < 3; ++i) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(bar->buttons()[size_t(i)]);
    QCOMPARE(a->role(), QAccessible::PageTab);
    QCOMPARE(bool(a->state().selected), i == 0);
  }
  NavItemButton* menu = bar->buttons()[2];
  menu->setFocus();
  press(root.get(), Qt::Key_Return);
  QTRY_COMPARE(tab.value(), 2);
  QVERIFY(QAccessible::queryAccessibleInterface(menu)->state().selected);
  QVERIFY(!QAccessible::queryAccessibleInterface(bar->buttons()[0])->state().selected);
  // Left moves to the next tab; Space selects it.
  press(root.get(), Qt::Key_Left);
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(bar->buttons()[1]));
  press(root.get(), Qt::Key_Space);
  QTRY_COMPARE(tab.value(), 1);
  press(root.get(), Qt::Key_Enter, Qt::KeypadModifier);
  QCOMPARE(tab.value(), 1);
  ZELMO_VERIFY_ACCESSIBLE(root);
}

// A chosen controller card stays in the Tab cycle, its focus seen over its chosen look.
void TstKeyboardReading::chosenCardStaysATabStop() {
  auto root = test::shownRoot({800, 600});
  Observable<QString> chosen;
  auto* host = new QWidget;
  auto* col = new QVBoxLayout(host);
  QList<RadioTile*> cards;
  for (const char* name : {"Demo office", "Annex"}) {
    auto* label = new QLabel(QString::fromLatin1(name));
    cards << new RadioTile(label, QString::fromLatin1(name), true, chosen);
    col->addWidget(cards.last());
  }
  col->addStretch(1);
  root->setScreen(host);
  settle();
  root->activateWindow();
  QVERIFY(tabTo(root.get(), [&](QWidget* f) { return f == cards[0]; }));
  press(root.get(), Qt::Key_Space);
  QCOMPARE(chosen.value(), QStringLiteral("Demo office"));
  QCOMPARE(cards[0]->look(), RadioTile::Look::Selected);
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(cards[0]));
  press(root.get(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(cards[1]));
  press(root.get(), Qt::Key_Tab, Qt::ShiftModifier);
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(cards[0]));
  ZELMO_VERIFY_ACCESSIBLE(root);
}

void TstKeyboardReading::reportLeftByEscape_data() {
  QTest::addColumn<QString>("entry");
  QTest::newRow("operation report") << "op_report";
  QTest::newRow("error report") << "err_report";
  QTest::newRow("report settings") << "report_settings";
}

// A report opened by keys from the report menu keeps the keyboard in the window (Tab reaches
// it); left by Escape from inside it, it gives the keyboard back to the menu entry that
// opened it, and Tab goes on from there.
void TstKeyboardReading::reportLeftByEscape() {
  QFETCH(QString, entry);
  fixtures::SimulatedSession s(nextAddress());
  QVERIFY(s.start({1280, 800}));
  auto* main = showMainPage(s);
  QWidget* root = s.root.get();
  QVERIFY(tabTo(root, [](QWidget* f) { return f->objectName() == "nav:report"; }));
  press(root, Qt::Key_Return);
  QTRY_VERIFY(qobject_cast<ReportPage*>(main->tabPage()));
  settle();
  QVERIFY(tabTo(root, [&](QWidget* f) { return f->objectName() == "entry:" + entry; }));
  QWidget* opener = QApplication::focusWidget();
  press(root, Qt::Key_Return);
  QTRY_VERIFY_WITH_TIMEOUT(!rsys().pageController.pages().empty() && rsys().pageController.pages().back()->isVisible(),
                           test::kWaitMs);
  QPointer<QWidget> report = rsys().pageController.pages().back().data();
  // Once the waiting screen has gone.
  QTRY_VERIFY(s.root->navigator()->top()->kind() == Route::Kind::Page);
  settle();
  QVERIFY(tabTo(root, [&](QWidget* f) { return report && report->isAncestorOf(f); }));
  press(root, Qt::Key_Escape);
  QTRY_VERIFY(rsys().pageController.pages().empty());
  settle();
  QCOMPARE(QApplication::focusWidget(), opener);
  press(root, Qt::Key_Tab);
  QVERIFY(QApplication::focusWidget() != opener);
  press(root, Qt::Key_Tab, Qt::ShiftModifier);
  QCOMPARE(QApplication::focusWidget(), opener);
}

// The home bar's view buttons stay in their places whichever view shows: the one pressed by
// keys keeps the keyboard and is read as chosen, the others neither move nor change.
void TstKeyboardReading::homeBarButtonsKeepTheirPlaces() {
  fixtures::SimulatedSession s(nextAddress());
  QVERIFY(s.start({1280, 800}));
  auto* main = showMainPage(s);
  QWidget* root = s.root.get();
  auto* bar = root->findChild<QWidget*>("optionButtons");
  QVERIFY(bar);
  // The buttons by name, from the left, with where they stand.
  const auto shown = [bar] {
    QList<QAbstractButton*> out;
    for (auto* b : bar->findChildren<QAbstractButton*>())
      if (b->isVisible()) out << b;
    std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    QStringList places;
    for (auto* b : out) places << QStringLiteral("%1@%2").arg(b->objectName()).arg(b->mapTo(bar, QPoint()).x());
    return places;
  };
  const QStringList before = shown();
  QVERIFY2(before.size() >= 3, qPrintable(before.join(", ")));
  const auto chosen = [](QWidget* b) { return bool(QAccessible::queryAccessibleInterface(b)->state().checked); };
  for (const char* name : {"view:iaq_monitoring", "view:hotel_gr_man", "view:favorite"}) {
    QVERIFY2(tabTo(root, [&](QWidget* f) { return f->objectName() == name; }), name);
    QWidget* pressed = QApplication::focusWidget();
    press(root, Qt::Key_Space);
    QTRY_COMPARE(main->homeView().value(), QString::fromLatin1(name).mid(5));
    settle();
    QCOMPARE(QApplication::focusWidget(), pressed);
    QCOMPARE(shown(), before);
    for (auto* b : bar->findChildren<QAbstractButton*>()) QCOMPARE(chosen(b), b == pressed);
    // Pressed again, it stays chosen.
    press(root, Qt::Key_Space);
    QVERIFY(chosen(pressed));
  }
  // The view shown has its button too: the favourites' first, as the views are offered.
  QVERIFY(before.first().startsWith("view:favorite@"));
  ZELMO_VERIFY_ACCESSIBLE(root);
}

// A device's settings as the system menu opens them, full screen over the main page, with
// one device chosen in the list: the first Tab stop of the page is "Skip to content", which
// takes the keyboard past the page's bar and the list of every device into the editor, one
// Tab before its Name field. F6 goes from part to part (the list, the editor's bar, its
// fields, the page's bar, round again), Shift+F6 back.
void TstKeyboardReading::skipLinkAndF6ReachTheContent() {
  fixtures::SimulatedSession s(nextAddress());
  QVERIFY(s.start({1280, 800}));
  showMainPage(s);
  QWidget* root = s.root.get();
  auto* hub = new DeviceSettingsPage;
  s.root->navigator()->pushRoute(hub);
  QTRY_VERIFY(hub->isVisible());
  QVERIFY(hub->pointIds.size() > 5);
  hub->openEditor(hub->pointIds.value(3));
  QPointer<ModifyDeviceSettingsPage> editor;
  QTRY_VERIFY((editor = qobject_cast<ModifyDeviceSettingsPage*>(hub->shownPage())) && editor->isVisible());
  settle();
  const auto isName = [&](QWidget* f) {
    auto* name = editor->findChild<ZelmoTextInput*>("nameInput");
    return name && f == name->editor();
  };
  // From the top of the page: the link first, shown while it has the keyboard.
  Route* route = s.root->navigator()->top();
  route->setFocus(Qt::OtherFocusReason);
  press(root, Qt::Key_Tab);
  auto* skip = qobject_cast<SkipLink*>(QApplication::focusWidget());
  QVERIFY(skip);
  QCOMPARE(QAccessible::queryAccessibleInterface(skip)->text(QAccessible::Name), w("skip_to_content"));
  QVERIFY(skip->isVisible() && route->rect().contains(skip->geometry()));
  ZELMO_VERIFY_ACCESSIBLE(root);
  press(root, Qt::Key_Return);
  QWidget* first = QApplication::focusWidget();
  QVERIFY(first && editor->isAncestorOf(first));
  QVERIFY(!editor->appBar->isAncestorOf(first));
  press(root, Qt::Key_Tab);
  QVERIFY(isName(QApplication::focusWidget()));

  // F6 round the parts, from the list.
  auto* list = hub->findChild<KitListView*>();
  QVERIFY(list && list->isVisible());
  list->setFocus(Qt::TabFocusReason);
  QStringList parts;
  const auto partOf = [&](QWidget* f) {
    if (list == f) return QStringLiteral("list");
    if (editor->appBar->isAncestorOf(f)) return QStringLiteral("editor bar");
    if (editor->isAncestorOf(f)) return QStringLiteral("editor");
    if (hub->isAncestorOf(f)) return QStringLiteral("page bar");
    return QStringLiteral("elsewhere");
  };
  for (int i = 0; i < 4; ++i) {
    press(root, Qt::Key_F6);
    parts << partOf(QApplication::focusWidget());
  }
  QCOMPARE(parts, QStringList({"editor bar", "editor", "page bar", "list"}));
  press(root, Qt::Key_F6);
  press(root, Qt::Key_F6);
  QCOMPARE(QApplication::focusWidget(), first);
  press(root, Qt::Key_F6, Qt::ShiftModifier);
  QCOMPARE(partOf(QApplication::focusWidget()), QStringLiteral("editor bar"));
  // Nothing of the page below is reached.
  press(root, Qt::Key_F6, Qt::ShiftModifier);
  press(root, Qt::Key_F6, Qt::ShiftModifier);
  QCOMPARE(partOf(QApplication::focusWidget()), QStringLiteral("page bar"));
}

// On the main page F6 goes from the home page's bar to its content, then to the navigation
// bar, and round to the home page's bar.
void TstKeyboardReading::f6GoesRoundTheMainPage() {
  fixtures::SimulatedSession s(nextAddress());
  QVERIFY(s.start({1280, 800}));
  showMainPage(s);
  QWidget* root = s.root.get();
  auto* top = root->findChild<QWidget*>("topMenu");
  auto* views = root->findChild<QWidget*>("homeViews");
  auto* nav = root->findChild<QWidget*>("navigationBar");
  QVERIFY(top && views && nav);
  const auto partOf = [&](QWidget* f) {
    for (auto [name, part] : {std::pair{"bar", top}, std::pair{"views", views}, std::pair{"navigation", nav}})
      if (f && part->isAncestorOf(f)) return QString::fromLatin1(name);
    return QStringLiteral("elsewhere");
  };
  QVERIFY(tabTo(root, [&](QWidget* f) { return top->isAncestorOf(f); }));
  QStringList parts;
  for (int i = 0; i < 3; ++i) {
    press(root, Qt::Key_F6);
    parts << partOf(QApplication::focusWidget());
  }
  QCOMPARE(parts, QStringList({"views", "navigation", "bar"}));
  press(root, Qt::Key_F6, Qt::ShiftModifier);
  QCOMPARE(partOf(QApplication::focusWidget()), QStringLiteral("navigation"));
}

ZELMO_TEST_MAIN(TstKeyboardReading)

void TstKeyboardReading::pageBarIconsOneSize_data() {
  QTest::addColumn<QString>("page");
  QTest::addColumn<QStringList>("icons");  // the bar's icon buttons from the left
  QTest::newRow("bill") << "bill" << QStringList{"saveCsv"};
  QTest::newRow("error report") << "error report" << QStringList{"printReport", "saveReport"};
  QTest::newRow("trend") << "trend" << QStringList{"csvButton"};
  QTest::newRow("energy") << "energy" << QStringList{"csvButton"};
  QTest::newRow("analysis") << "analysis" << QStringList{"csvButton"};
  QTest::newRow("history") << "history" << QStringList{"csvButton"};
  QTest::newRow("groups") << "groups" << QStringList{"addGroup"};
  QTest::newRow("accounts") << "accounts" << QStringList{"addAccount"};
  QTest::newRow("scenes") << "scenes" << QStringList{"addButton"};
  QTest::newRow("guest locations") << "guest locations" << QStringList{"addLocation"};
}

// Every page's bar shows its icons in one size and spacing, the last at the bar's right end,
// named and reached by Tab from the left.
void TstKeyboardReading::pageBarIconsOneSize() {
  QFETCH(QString, page);
  QFETCH(QStringList, icons);
  fixtures::SimulatedSession s(nextAddress());
  QVERIFY(s.start({1280, 800}));
  const QDateTime now(QDate(2026, 12, 15), QTime(10, 0));
  ZelmoPage* p = nullptr;
  if (page == "bill") p = new IssueBillPage(bj::object{{"Shop", bj::object{}}}, now.date());
  if (page == "error report") p = new ErrorReportPage(bj::object{}, now);
  if (page == "trend") p = new TimeAxis(bj::array{}, now);
  if (page == "energy") p = new BarChart(bj::object{}, now);
  if (page == "analysis") p = new QorDataAnalysisPage(bj::object{}, now);
  if (page == "history") p = new HistoryPage;
  if (page == "groups") p = new GroupSettingsPage;
  if (page == "accounts") p = new UserAdminPage;
  if (page == "scenes") p = new SceneSettingsPage;
  if (page == "guest locations") p = new GuestRoomLocationSettingsPage;
  QVERIFY(p);
  s.root->setScreen(p);
  const auto bar = [p]() -> AppBar* {
    for (AppBar* b : p->findChildren<AppBar*>())
      if (b->isVisible()) return b;
    return nullptr;
  };
  QTRY_VERIFY_WITH_TIMEOUT(bar() && test::visibleChild<StdIconButton>(bar(), icons.last()), test::kWaitMs);
  settle();
  AppBar* b = bar();
  QList<StdIconButton*> shown;
  for (auto* i : b->findChildren<StdIconButton*>())
    if (i->isVisible() && i != b->leadingWidget()) shown << i;
  std::sort(shown.begin(), shown.end(), [](auto* l, auto* r) { return l->x() < r->x(); });
  QStringList names;
  for (auto* i : shown) names << i->objectName();
  QCOMPARE(names, icons);
  const QSize box(ZelmoMetrics::barIconButton, ZelmoMetrics::barIconButton);
  for (int k = 0; k < shown.size(); ++k) {
    QCOMPARE(shown[k]->size(), box);
    QCOMPARE(shown[k]->geometry().center().y(), b->rect().center().y());
    QVERIFY2(!shown[k]->accessibleName().isEmpty(), qPrintable(names[k]));
    if (k > 0) QCOMPARE(shown[k]->x() - shown[k - 1]->geometry().right() - 1, ZelmoMetrics::barSpacing);
  }
  QCOMPARE(shown.last()->geometry().right(), b->width() - ZelmoMetrics::pageMargin - 1);
  // Tab meets them in the order they stand.
  QWidget* first = shown.first();
  for (int k = 1; k < shown.size(); ++k) {
    QWidget* next = first->nextInFocusChain();
    while (next != first && !(next->isVisible() && next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
    QCOMPARE(next, static_cast<QWidget*>(shown[k]));
    first = next;
  }
}

}  // namespace tst_keyboard_reading

#include "tst_keyboard_reading.moc"
