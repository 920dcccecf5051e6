#pragma once
// The rig of the calendar page tests: a logged-in administrator on the simulated site (on
// 127.B.26.N), the side-menu frame shown and the calendar list page pushed on its stack, and
// the taps a user makes on the list, the editor and the rule sheet.
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "ZelmoPage/schedules/modify_calendar_pages.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_page_with_side_menu.h"
#include "ZelmoWidget/schedules/calendar.h"
#include "fixtures/scripted_rig.h"
#include "fixtures/simulated_session.h"
#include "settings_support.h"
#include "support/loopback.h"

namespace zelmo::test {

namespace bj = boost::json;

inline QHostAddress calendarAddress(int n) { return zelmo::test::loopbackAddress(26, n); }

// Titled as the schedule settings page that holds the calendars in the application.
class CalendarHost : public ZelmoPageWithSideMenu {
 public:
  CalendarHost() { title = QStringLiteral("schedule"); }

 protected:
  QList<QWidget*> contentPages() override { return {}; }
};

using fixtures::jsonObject;

// A logged-in administrator on the simulated site (the shared simulated session), the
// side-menu frame shown and the calendar list page pushed on its stack.
struct CalendarRig : fixtures::SimulatedSession {
  static inline int next = 2;
  QPointer<ModifyScheduleCalendarPage2> page;

  CalendarRig() : SimulatedSession(calendarAddress(next++)) {}

  bj::object& calendars() { return model().site()["schedule"].as_object()["calendar"].as_object(); }

  // Logs in and shows the side-menu frame, with no page on its stack.
  bool showHost(QSize size = {1280, 720}) {
    if (!SimulatedSession::start(size)) return false;
    root->navigator()->pushRoute(new CalendarHost);
    return true;
  }

  bool start(QSize size = {1280, 720}) {
    // Calendars the tests start from, beside the demo site's.
    calendars()["calw"] = jsonObject(R"({"name":"Shift days","date":{},"dow":{"6":{"1":[1]}}})");
    calendars()["cald"] = jsonObject(R"({"name":"delete","date":{"1":[2]},"dow":{}})");
    calendars()["calg"] = jsonObject(R"({"name":"Both marks","date":{"3":[10,24]},"dow":{"3":{"2":[3],"last":[1]}}})");
    if (!showHost(size)) return false;
    settle();
    page = new ModifyScheduleCalendarPage2;
    rsys().pushPage(page.data());
    settle();
    waitUntil([&] { return page->load.value() == int(CalendarLoad::Done); });
    settle();
    return page->load.value() == int(CalendarLoad::Done);
  }

  ZelmoPopupMenu* menu() const { return visibleChild<ZelmoPopupMenu>(page, "calendarMenu"); }

  // Chooses a calendar in the popup menu, as a tap does, and waits for its editor.
  ModifyCalendarPage* choose(const QString& id) {
    ZelmoPopupMenu* m = menu();
    if (!m) return nullptr;
    Route* route = m->openMenu();
    settle();
    auto* entry = route ? route->findChild<QAbstractButton*>(id) : nullptr;
    if (!entry) return nullptr;
    QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
    settle();
    return loadedEditor();
  }

  ModifyCalendarPage* add() {
    if (!clickNamed(page, "addCalendar")) return nullptr;
    settle();
    return loadedEditor();
  }

  ModifyCalendarPage* loadedEditor() {
    ModifyCalendarPage* e = page->editor();
    waitUntil([&] { return !e || e->load.value() == int(CalendarLoad::Done); });
    settle();
    return e && e->load.value() == int(CalendarLoad::Done) ? e : nullptr;
  }

  // Opens the rule sheet with the pencil; gives its calendar.
  Calendar* openSheet(ModifyCalendarPage* editor) {
    if (!clickNamed(editor, "editRules")) return nullptr;
    settle();
    Route* top = root->navigator()->top();
    return top ? top->findChild<Calendar*>() : nullptr;
  }

  void closeSheet() {
    QPointer<Route> top = root->navigator()->top();
    QVERIFY(top && clickNamed(top, "sheetClose"));
    QVERIFY(waitUntil([&] { return !top || root->navigator()->top() != top; }));
    settle();
  }

  void tap(Calendar* c, QDate day) {
    while (c->shownMonth() > QDate(day.year(), day.month(), 1)) QVERIFY(clickNamed(c, "previousMonth"));
    while (c->shownMonth() < QDate(day.year(), day.month(), 1)) QVERIFY(clickNamed(c, "nextMonth"));
    settle();
    QTest::mouseClick(c->grid(), Qt::LeftButton, {}, c->cellRect(day).center());
    settle();
  }

  void typeName(ModifyCalendarPage* editor, const QString& text) {
    QLineEdit* edit = editor->findChild<ZelmoTextInput*>("calendarName")->editor();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }

  bool modalOnTop() const {
    Route* top = root->navigator()->top();
    return top && top->kind() == Route::Kind::Modal;
  }

  QStringList shownRuleLines(ModifyCalendarPage* editor) const {
    QStringList lines;
    for (QLabel* l : editor->findChildren<QLabel*>("ruleLine"))
      if (l->isVisible()) lines << l->text();
    return lines;
  }
};

}  // namespace zelmo::test
