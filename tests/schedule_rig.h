#pragma once
// Shared rig of the schedule page tests: a simulated site on the test's own loopback address
// (127.B.24.N: tst_schedule_pages discovery at 1, one simulator per rig from 2 on; the
// gallery 127.B.25.100-149 with discovery at 100) in the shared simulated session (a logged-in
// connection made current, a shown root view; `logIn` again for a new connection, as after the
// application was closed and opened again); plus the steps the tests drive the pages with.
#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "ZelmoWidget/kit/text_input.h"
#include "fixtures/simulated_session.h"
#include "frame_support.h"
#include "root_view.h"
#include "settings_support.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace zelmo::test {

inline QHostAddress scheduleAddress(int n) { return zelmo::test::loopbackAddress(24, n); }

struct ScheduleRig : fixtures::SimulatedSession {
  explicit ScheduleRig(QHostAddress address) : SimulatedSession(std::move(address)) {}

  // The site's own object (not the simulator's model) and its schedule records.
  boost::json::object& model() { return site.sim().model().site(); }
  boost::json::object& schedule(const char* kind) { return model()["schedule"].as_object()[kind].as_object(); }
  // A stored record as JSON text, member order included; "" when there is none.
  QString stored(const char* kind, const char* id) {
    const boost::json::value* v = schedule(kind).if_contains(id);
    return v ? json::writeQ(*v) : QString();
  }
};

// The visible page of type P, once it shows.
template <class P>
P* waitForPage(QWidget* in) {
  return waitForChild<P>(in);
}

// The visible widget named `name`, once it shows.
template <class W = QWidget>
W* waitFor(QWidget* in, const QString& name) {
  return waitForChild<W>(in, name);
}

// Runs `act` and waits until the page's load that it starts has run and ended: a step after
// it (a new login, say) would otherwise cut a reload still on its way.
template <class Page, class F>
bool reloadsAfter(Page* page, F act) {
  bool ran = false;
  const auto c = QObject::connect(&page->load, &ObservableBase::changed, page, [&] {
    if (page->load.value() == int(Page::Load::Running)) ran = true;
  });
  act();
  const bool ended = waitUntil([&] { return ran && page->load.value() != int(Page::Load::Running); });
  QObject::disconnect(c);
  settle();
  return ended;
}

// Opens the popup menu named `menuName` and taps its entry `key`.
inline bool choose(QWidget* in, const QString& menuName, const QString& key) {
  auto* menu = waitForChild<ZelmoPopupMenu>(in, menuName);
  if (!menu) return false;
  Navigator* navigator = Navigator::of(menu);
  if (!navigator) return false;
  QTest::mouseClick(menu->button(), Qt::LeftButton, {}, menu->button()->rect().center());
  settle();
  QAbstractButton* entry = nullptr;
  waitUntil([&] {
    Route* route = navigator->top();
    return route && (entry = route->findChild<QAbstractButton*>(key)) != nullptr && entry->isVisible();
  });
  if (!entry) return false;
  QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
  settle();
  return true;
}

// Ticks the rows `keys` of the multi-selection sheet that shows, then closes it by its cross.
inline bool tickInSheet(QWidget* root, const QString& listName, const QStringList& keys) {
  auto* list = waitFor<MultiSelection>(root, listName);
  if (!list) return false;
  auto* model = list->view()->model();
  for (const QString& key : keys) {
    int row = -1;
    for (int r = 0; r < model->rowCount(); ++r)
      if (model->index(r, 0).data(Qt::UserRole + 1).toString() == key) row = r;
    if (row < 0) return false;
    list->view()->scrollTo(model->index(row, 0));
    QCoreApplication::processEvents();
    QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, list->view()->rowRect(row).center());
  }
  if (!clickNamed(root, QStringLiteral("sheetClose"))) return false;
  settle();
  return true;
}

}  // namespace zelmo::test
