// The texts of one history row by the record's type and action, in °C and °F: title, detail,
// time and type label, with point names from the simulated site (address 127.B.27.2), and
// records of other forms than their rules read still shown.
#include "support/test_main.h"
#include <QApplication>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QWheelEvent>
#include <QTemporaryDir>

#include "tst_history_rig.h"

namespace tst_history_records {

using namespace zelmo;
using namespace zelmo::test;
namespace bj = boost::json;

namespace {

// "{key}" becomes the word of key.
QString words(QString text) {
  // The pattern accepts only letters, digits, "_" and "-" between the braces, so expected details
  // that are raw JSON, such as {"error":"E1"}, do not match because of the quote after the brace
  // and stay as written.
  static const QRegularExpression key(QStringLiteral("\\{([A-Za-z0-9_-]+)\\}"));
  QRegularExpressionMatch m;
  // Each pass searches again from the start of the changed text, so the captured positions are
  // used once, before the text shifts. The loop ends when no placeholder is left, which requires
  // that no word contains its own placeholder.
  while ((m = key.match(text)).hasMatch())
    text.replace(m.capturedStart(), m.capturedLength(), rsys().getWord(m.captured(1)));
  return text;
}

}  // namespace

// One rig, set up once, serves all the tests. They also share the language and the display unit
// held by rsys(), so a test that changes either one sets it back for those after it.
class TstHistoryRecords : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanupTestCase() { m_rig.reset(); }
  void texts_data();
  void texts();
  void valueWordsInEachLanguage_data();
  void valueWordsInEachLanguage();
  void filters_data();
  void filters();
  void longTextsScrollSideways_data();
  void longTextsScrollSideways();

 private:
  // Declared before the rig so that it is destroyed after it: QTemporaryDir removes its directory
  // when it is destroyed, and the rig may go only before that.
  std::unique_ptr<QTemporaryDir> m_env;
  std::unique_ptr<HistoryRig> m_rig;
};

void TstHistoryRecords::initTestCase() {
  // The environment is prepared before rsys() is first loaded, and the returned directory is kept
  // in a member because letting it go here would delete it at once.
  m_env = fixtures::SimulatedSite::prepareProcess("history-records", historyAddress(1));
  QVERIFY(test::await(rsys().load()));
  m_rig = std::make_unique<HistoryRig>();
  // Two points of one name, for the target filter.
  QVERIFY(m_rig->site.start());
  // ac8 shows as "Reception" in the rows of texts_data(), so after this ac5 and ac8 share the
  // name. The rows of filters_data() that expect records 2 and 6 depend on it.
  m_rig->model()["points"].as_object()["ac5"].as_object()["name"] = "Reception";
  // release() gives up the pointer, and the shared pointer becomes its owner. The tests pass
  // conn.get() to the records, so the rig has to outlive them.
  m_rig->conn = std::shared_ptr<ZelmoController>(m_rig->site.connection().release());
  QVERIFY(fixtures::SimulatedSite::logIn(*m_rig->conn));
  rsys().setCurrent(m_rig->conn);
}

// (display unit, record) -> (time, title, detail, type label).
void TstHistoryRecords::texts_data() {
  QTest::addColumn<QString>("unit");
  QTest::addColumn<QString>("record");
  QTest::addColumn<QString>("time");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("detail");
  QTest::addColumn<QString>("type");
  // The order of the streamed values must follow the order of the addColumn() calls. QTest turns
  // const char* into QString as UTF-8, which lets names such as "Büro Nord" and "会議室 B" be written
  // directly.
  const auto row = [](const char* name, const char* unit, const char* record, const char* time, const char* title,
                      const char* detail,
                      const char* type) { QTest::newRow(name) << unit << record << time << title << detail << type; };
  // The time comes from the last four digits of the stamp: 202612140745 gives 07:45. The operator
  // follows the action's word after a colon; the next row shows that an empty operator leaves no
  // colon behind.
  row("login failed", "C", R"(["202612140745","system","login_fail","",{"result":"ng_passwd"},"guest"])", "07:45",
      "{login_fail}: guest", "{ng_passwd}", "{system}");
  row("login without operator", "C", R"(["202612140746","system","login","",{},""])", "07:46", "{login}", "",
      "{system}");
  row("logout", "C", R"(["202612141830","system","logout","",{},"Admin"])", "18:30", "{logout}: Admin", "", "{system}");
  // The fourth element is a point's id and shows as the point's name, here ac8 as Reception; the
  // key joins it inside the parentheses.
  row("find", "C", R"(["202612140810","system","find","ac8",{"dev":"dev","key":"k1"},""])", "08:10", "{find}",
      "{dev} (Reception, k1)", "{system}");
  row("connect", "C", R"(["202612140811","system","connect","ac8",{"dev":"dev"},""])", "08:11", "{connect}",
      "{dev}: Reception", "{system}");
  row("disconnect", "C", R"(["202612141300","system","disconnect","ac8",{"dev":"dev"},""])", "13:00", "{disconnect}",
      "{dev}: Reception", "{system}");
  row("start-up", "C", R"(["202612140002","system","sys_start","",{"model":"SC-1","ver":"3.1.0"},""])", "00:02",
      "{sys_start}", "SC-1 3.1.0", "{system}");
  row("not registered", "C",
      R"(["202612140015","system","not_registered","m9",{"pro_name":"Energy meter","manu_id":"0x1A","pro_id":"0x0203","pro_type":"meter"},""])",
      "00:15", "{not_registered}", "Energy meter, 0x1A, 0x0203, meter", "{system}");
  // A detail that is a plain string is looked up as a word, unlike the maps of the rows above,
  // whose values are picked by key.
  row("other system event", "C", R"(["202612141400","system","time_sync","","time_sync_done",""])", "14:00",
      "{time_sync}", "{time_sync_done}", "{system}");
  // The title's word key is change_over although the action is spelled changeover, and the detail
  // has no colon after {exec}, unlike scene and schedule below.
  row("changeover", "C", R"(["202612140700","func","changeover","grp1",{"exec":"cool"},""])", "07:00", "{change_over}",
      "{exec} cool", "{func}");
  row("scene", "C", R"(["202612140930","func","scene","scen1",{"exec":"Good morning"},""])", "09:30", "{scene}",
      "{exec}: Good morning", "{func}");
  row("schedule", "C", R"(["202612140630","func","schedule","s1",{"exec":true},""])", "06:30", "{schedule}",
      "{exec}: true", "{func}");
  row("emergency stop released", "C", R"(["202612141105","func","em_stop_rel","em1",{"exec":"Fire 1F"},""])", "11:05",
      "{em_stop_rel}", "Fire 1F", "{func}");
  // This action shows no detail even for a filled map, whereas the backup row with {"a":1} further
  // down shows its map as JSON.
  row("QOR calculation", "C", R"(["202612141200","func","qor_calc","",{"x":1},""])", "12:00", "{qor_calc}", "",
      "{func}");
  row("other function", "C", R"(["202612141201","func","backup","","backup_done",""])", "12:01", "{backup}",
      "{backup_done}", "{func}");
  // The flags in map order, each replacing the text before it: the last one shows. A unit's
  // code says its class; a flood sensor's bare code, a leak.
  row("error raised with its code", "C", R"(["202612140915","error","","ac3",{"error":{"error":true,"U4":true}},""])",
      "09:15", "Büro Nord", "{error}: U4 – {fault_communication}", "{error}");
  // Traced in order: error gives {error}, then U4 with the string "true" counts as raised, then A6
  // with false replaces both with {clear} and its own code and class.
  row("error: the last flag decides", "C",
      R"(["202612140915","error","","ac3",{"error":{"error":true,"U4":"true","A6":false}},""])", "09:15", "Büro Nord",
      "{clear}: A6 – {fault_idu}", "{error}");
  // The same flags as in the first error row, in the other order: the general flag carries no
  // code, so when it comes last the code is lost from the text.
  row("error: the general flag last", "C", R"(["202612140915","error","","ac3",{"error":{"U4":true,"error":true}},""])",
      "09:15", "Büro Nord", "{error}", "{error}");
  row("alert raised with its name", "C",
      R"(["202612140916","alert","","al1",{"alert":{"alert":false,"hi_temp":true}},""])", "09:16", "Water leak",
      "{alert}: {hi_temp}", "{alert}");
  row("error cleared", "C", R"(["202612141130","error","","ac3",{"error":{"U4":false}},""])", "11:30", "Büro Nord",
      "{clear}: U4 – {fault_communication}", "{error}");
  row("alert", "C", R"(["202612140916","alert","","al1",{"alert":{"alert":true}},""])", "09:16", "Water leak",
      "{alert}", "{alert}");
  row("flood sensor's code", "C", R"(["202612140916","alert","","al1",{"alert":{"A01":true}},""])", "09:16",
      "Water leak", "{alert}: A01 – {leak_detected}", "{alert}");
  // The name and the null csp are left out, whole numbers get one decimal (24 becomes 24.0), and
  // an operator of a single blank adds no " - " ending.
  row("change of state in °C", "C",
      R"(["202612140631","cos","","ac1",{"stat":"on","mode":"cool","sp":24,"temp":26.5,"name":"x","csp":null}," "])",
      "06:31", "Meeting room A", "{stat}: {on}, {mode}: cool, {sp}: 24.0°C, {temp}: 26.5°C", "{cos}");
  // A value is a word of its own attribute: "H" is high as a fan speed and heating as a mode;
  // a value its attribute has no word for shows as it came.
  row("fan speed and mode of one letter", "C", R"(["202612140804","op","","ac1",{"fanstep":"H","mode":"H"},"Admin"])",
      "08:04", "Meeting room A", "{fanstep}: {fH}, {mode}: {H} - Admin", "{op}");
  row("steps, flap and ventilation", "C",
      R"(["202612140805","cos","","ac1",{"fanstep":"A","vamount":"H","flap":2,"flap2":"A","vmode":"HX","apu_mode":"ECO"},""])",
      "08:05", "Meeting room A",
      "{fanstep}: {fA}, {vamount}: {fH}, {flap}: {flap_pos} 2, {flap2}: {A}, {vmode}: {vHX}, {apu_mode}: {ECO}",
      "{cos}");
  // Only lock finds a word here. "fH" is the word key for a high fan speed, but as a raw mode
  // value it must not be taken for one.
  row("values without a word of their attribute", "C",
      R"(["202612140806","cos","","ac1",{"fanstep":"C","mode":"fH","stat":"H","rgbw":"cool","lock":"open","flap":"N"},""])",
      "08:06", "Meeting room A", "{fanstep}: C, {mode}: fH, {stat}: H, {rgbw}: cool, {lock}: {open}, {flap}: N",
      "{cos}");
  // Set points and measured values convert differently. By formula 24 °C would be 75.2 °F, but sp
  // expects 75.0 from the table; temp and otemp follow the formula: 20 gives 68.0 and -3 gives
  // 26.6.
  row("change of state in °F", "F",
      R"(["202612140631","cos","","ac1",{"stat":"on","sp":24.0,"temp":20,"otemp":-3}," "])", "06:31", "Meeting room A",
      "{stat}: {on}, {sp}: 75.0°F, {temp}: 68.0°F, {otemp}: 26.6°F", "{cos}");
  // With no table entry the formula applies: 10 × 9 / 5 + 32 = 50.0.
  row("set point outside the table in °F", "F", R"(["202612140632","cos","","ac1",{"sb_hsp":10}," "])", "06:32",
      "Meeting room A", "{sb_hsp}: 50.0°F", "{cos}");
  // When every key is hidden the detail would be empty, so a general text stands in:
  // {attr_changed} for a change of state, {attr_change} for an operation, the latter still
  // followed by its operator.
  row("hidden keys only", "C", R"(["202612141030","cos","","ac4",{"notify":true,"name":"n","icon":null},""])", "10:30",
      "Open office east", "{attr_changed}", "{cos}");
  row("operation", "C", R"(["202612140802","op","","ac1",{"stat":"on","sp":24.0},"Admin"])", "08:02", "Meeting room A",
      "{stat}: {on}, {sp}: 24.0°C - Admin", "{op}");
  row("operation of hidden keys", "C", R"(["202612141031","op","","ac4",{"icon":"AC1.png"},"Admin"])", "10:31",
      "Open office east", "{attr_change} - Admin", "{op}");
  row("setback off", "C", R"(["202612140803","op","","ac2",{"sb_csp":"--","sb_hsp":16.5},""])", "08:03", "会議室 B",
      "{sb_csp}: --, {sb_hsp}: 16.5°C", "{op}");
  // "--" is not a number and passes through without conversion or unit. 16.5 is a set point and
  // expects the table's 62.0, where the formula would give 61.7.
  row("setback off in °F", "F", R"(["202612140803","op","","ac2",{"sb_csp":"--","sb_hsp":16.5},""])", "08:03",
      "会議室 B", "{sb_csp}: --, {sb_hsp}: 62.0°F", "{op}");
  // Whether av is a temperature depends on the point, not on the key: v1 converts (12.5 × 9 / 5 +
  // 32 = 54.5), while v2 below keeps 50 with its own % even in °F.
  row("level of a temperature sensor in °F", "F", R"(["202612140900","cos","","v1",{"av":12.5},""])", "09:00",
      "Outdoor temperature", "{av}: 54.5°F", "{cos}");
  row("level of a temperature sensor in °C", "C", R"(["202612140900","cos","","v1",{"av":12.5},""])", "09:00",
      "Outdoor temperature", "{av}: 12.5°C", "{cos}");
  row("level with the point's unit", "F", R"(["202612140901","cos","","v2",{"av":50},""])", "09:01", "湿度 3F",
      "{av}: 50.0%", "{cos}");
  row("level of a point without unit", "C", R"(["202612140901","cos","","ac1",{"av_r":50},""])", "09:01",
      "Meeting room A", "{av_r}: 50.0", "{cos}");
  // An id that the point list lacks becomes the title itself, so the row can still be told apart.
  row("unknown point", "C", R"(["202612141600","op","","gone9",{"stat":"off"},"Admin"])", "16:00", "gone9",
      "{stat}: {off} - Admin", "{op}");
  // For a type without a rule of its own, the action is the title and the type is its own label,
  // both as they came; the detail is still looked up as a word.
  row("other type", "C", R"(["202612141500","maint","filter","ac5","filter_sign",""])", "15:00", "filter",
      "{filter_sign}", "maint");
  row("time as a number", "C", R"([202612140930,"system","login","",{},"Admin"])", "09:30", "{login}: Admin", "",
      "{system}");
  // Records of other forms than their rules read.
  row("find with a text detail", "C", R"(["202612141700","system","find","ac1","not a map",""])", "17:00", "{find}",
      "not a map", "{system}");
  row("error flags not a map", "C", R"(["202612141701","error","","ac7",{"error":"E1"},""])", "17:01", "经理办公室",
      R"({"error":"E1"})", "{error}");
  row("change of state with a list", "C", R"(["202612141702","cos","","ac6",[1,2],""])", "17:02", "ห้องประชุมเล็ก",
      "[1,2]", "{cos}");
  row("other function with a map", "C", R"(["202612141203","func","backup","",{"a":1},""])", "12:03", "{backup}",
      R"({"a":1})", "{func}");
  // A stamp too short to hold hours and minutes is shown unchanged.
  row("short time", "C", R"(["17","op","","sw1",{"stat":"on"},"Admin"])", "17", "Corridor lights",
      "{stat}: {on} - Admin", "{op}");
  // Missing elements read as empty texts; the time and type label still come from the two that are
  // there.
  row("two elements", "C", R"(["202612141800","op"])", "18:00", "", "", "{op}");
  row("empty list", "C", R"([])", "", "", "", "");
}

void TstHistoryRecords::valueWordsInEachLanguage_data() {
  QTest::addColumn<QString>("language");
  QTest::addColumn<QString>("detail");
  // The expected texts are written out instead of using placeholders, since words() would read
  // them from the same word table as the code under test. "H" must give two different words in
  // each language.
  QTest::newRow("EN") << "EN"
                      << "Fan speed: High, Mode: Heating - Admin";
  QTest::newRow("JP") << "JP" << QStringLiteral("風量: 強, 運転モード: 暖房 - Admin");
}

void TstHistoryRecords::valueWordsInEachLanguage() {
  QFETCH(QString, language);
  QFETCH(QString, detail);
  test::await(rsys().setLang(language));
  // A failing QVERIFY or QCOMPARE returns from the function at once; the guard still restores
  // English for the tests that follow.
  const auto restore = qScopeGuard([] { test::await(rsys().setLang(QStringLiteral("EN"))); });
  const auto parsed =
      json::parse(std::string_view(R"(["202612140804","op","","ac1",{"fanstep":"H","mode":"H"},"Admin"])"));
  QVERIFY(parsed && parsed->is_array());
  QCOMPARE(HistoryRecord(m_rig->conn.get(), parsed->get_array()).text().detail, detail);
}

void TstHistoryRecords::texts() {
  QFETCH(QString, unit);
  QFETCH(QString, record);
  QFETCH(QString, time);
  QFETCH(QString, title);
  QFETCH(QString, detail);
  QFETCH(QString, type);
  // The unit is shared state that text() reads, so each row sets its own before building the text.
  test::await(rsys().setTempUnit(unit));
  const auto parsed = json::parse(record);
  QVERIFY(parsed && parsed->is_array());
  const HistoryRowText t = HistoryRecord(m_rig->conn.get(), parsed->get_array()).text();
  QCOMPARE(t.time, time);
  // The placeholders are expanded only now, in the language in force when text() ran, so the table
  // itself does not depend on a language.
  QCOMPARE(t.title, words(title));
  QCOMPARE(t.detail, words(detail));
  QCOMPARE(t.typeLabel, words(type));
  test::await(rsys().setTempUnit("C"));
}

// (filter lists, records) -> the records kept; the page builds the lists from the ticks.
void TstHistoryRecords::filters_data() {
  QTest::addColumn<QStringList>("types");
  QTest::addColumn<QStringList>("targetLabels");
  QTest::addColumn<QStringList>("operators");
  QTest::addColumn<QStringList>("kept");  // the kept records' times
  const QStringList none;
  // An empty list sets no condition, so three empty lists keep the whole day.
  QTest::newRow("nothing ticked") << none << none << none << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"};
  QTest::newRow("one type") << QStringList{"system"} << none << none << QStringList{"1", "2", "7"};
  QTest::newRow("two types") << QStringList{"system", "cos"} << none << none << QStringList{"1", "2", "7", "8"};
  // Entries of one list are alternatives, and the lists must all agree: op or system keeps records
  // 1 to 7, and Admin narrows these to 1 and 3.
  QTest::newRow("types and an operator") << QStringList{"op", "system"} << none << QStringList{"Admin"}
                                         << QStringList{"1", "3"};
  QTest::newRow("an operator drops records without one") << none << none << QStringList{"User"} << QStringList{"4"};
  // The one label stands for both ac5 and ac8, hence record 6 and record 2.
  QTest::newRow("a name two points bear") << none << QStringList{"Reception"} << none << QStringList{"2", "6"};
  QTest::newRow("a target the point list lacks stands for itself")
      << none << QStringList{"gone9"} << none << QStringList{"5"};
  QTest::newRow("a name and an unknown target")
      << none << QStringList{"Reception", "gone9"} << none << QStringList{"2", "5", "6"};
}

void TstHistoryRecords::filters() {
  QFETCH(QStringList, types);
  QFETCH(QStringList, targetLabels);
  QFETCH(QStringList, operators);
  QFETCH(QStringList, kept);
  // The one-digit times serve as record numbers, so the kept list can name the records directly.
  const auto day = json::parse(std::string_view(R"([
    ["1","system","login","",{},"Admin"],
    ["2","system","find","ac8",{},""],
    ["3","op","","ac1",{},"Admin"],
    ["4","op","","ac2",{},"User"],
    ["5","op","","gone9",{},""],
    ["6","op","","ac5",{},""],
    ["7","system","sys_start","",{},""],
    ["8","cos","","ac1",{},""]])"));
  QVERIFY(day && day->is_array());
  HistoryFilters f;
  f.type = types;
  // Labels are turned into the filter's targets through the controller's point list, because
  // records carry ids while the user ticks names.
  f.target = targetFilterOf(m_rig->conn.get(), targetLabels);
  f.operators = operators;
  QStringList times;
  for (const auto& r : f.kept(day->get_array(), false)) times << HistoryRecord::element(r, 0);
  QCOMPARE(times, kept);
  // The reverse order keeps the same records.
  QStringList reversed;
  // Prepending undoes the reversal, so the comparison fails if the order was not reversed as well
  // as if a record is missing.
  for (const auto& r : f.kept(day->get_array(), true)) reversed.prepend(HistoryRecord::element(r, 0));
  QCOMPARE(reversed, kept);
}

void TstHistoryRecords::longTextsScrollSideways_data() {
  QTest::addColumn<int>("width");
  // The two widths lie on either side of the 680 pixel limit checked below, so both layouts are
  // scrolled; 681 is the first wide one.
  QTest::newRow("600 narrow") << 600;
  QTest::newRow("681 wide") << 681;
}

void TstHistoryRecords::longTextsScrollSideways() {
  QFETCH(int, width);
  QWidget window;
  window.resize(width, 300);
  // The window on the stack is the parent and deletes the view when the test ends.
  auto* view = new HistoryListView(m_rig->conn, &window);
  view->setGeometry(window.rect());
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  view->setRecords({bj::array{"202403051230", "op", "set", "ac1",
                              bj::object{{"stat", "on"},
                                         {"mode", "cool"},
                                         {"sp", 24.0},
                                         {"fan", "high"},
                                         {"louver", "swing"},
                                         {"lock", "off"},
                                         {"temp", 22.5},
                                         {"otemp", 31.5}},
                              "Admin"}});
  settle();
  // Guards the row names: without it a moved limit could leave both rows testing the same layout.
  QCOMPARE(view->isWide(), width > 680);
  QVERIFY(view->historyModel()->rowText(0).detail.endsWith(QStringLiteral(" - Admin")));
  // The detail is longer than its room: its end is out of sight until the row scrolls.
  const int overflow = view->textOverflow(0);
  QVERIFY(overflow > 0);
  QCOMPARE(view->textOffset(0), 0);

  // A sideways drag to the left brings the ends of the texts into sight, and no further.
  QWidget* port = view->viewport();
  const QRect row = view->visualRect(view->model()->index(0, 0));
  // The events go to the viewport, which is where a scroll area receives its mouse input.
  // sendEvent() delivers them before it returns, so the offset can be read straight afterwards.
  auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, port->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(port, &e);
  };
  QPoint at(row.right() - 10, row.center().y());
  send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  // The drag is made in steps of 40 pixels until the pointer is near the left edge. Starting at x
  // = 589, for instance, 15 moves end at -11, 600 pixels in all, which has to exceed the overflow
  // for the check below to hold.
  for (int i = 0; i < 20 && at.x() > 20; ++i) {
    at.rx() -= 40;
    // A move reports no button of its own, only the left one as held; that is how Qt tells a drag
    // from a press.
    send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
  }
  send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  // Equality, not merely a larger offset, shows that the scrolling stops at the end of the text.
  QCOMPARE(view->textOffset(0), overflow);

  // A horizontal wheel takes it back to the start.
  for (int i = 0; i < 30; ++i) {
    // The delta is horizontal only, one notch of 120 per event. The 30 notches are meant to be
    // more than the way back needs, so the offset of 0 afterwards also shows that it stops at the
    // start.
    QWheelEvent wheel(QPointF(row.center()), QPointF(port->mapToGlobal(row.center())), QPoint(), QPoint(120, 0),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(port, &wheel);
  }
  QCOMPARE(view->textOffset(0), 0);
  // And the keys on the current row.
  view->setCurrentIndex(view->model()->index(0, 0));
  QTest::keyClick(view, Qt::Key_Right);
  // One key press moves by 40 pixels, or by the whole overflow when that is smaller.
  QCOMPARE(view->textOffset(0), std::min(40, overflow));
  QTest::keyClick(view, Qt::Key_Left);
  QCOMPARE(view->textOffset(0), 0);
}

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it, as done below outside the namespace.
ZELMO_TEST_MAIN(TstHistoryRecords)

}  // namespace tst_history_records

#include "tst_history_records.moc"
