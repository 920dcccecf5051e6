// The pickers of the editors that offer every point of a site, on a simulated site of 3,000
// points: a scene's action, an interlock's condition and action, an air-quality room's device.
// Each opens one painted menu (no widget per point) listing the points it offers in the
// point list's order; the keyboard walks it and chooses by a name typed; screen readers find
// each row as a menu item named by the point's name (addresses 127.B.141.N).
#include "support/test_main.h"
#include <QAccessible>
#include <QApplication>
#include <QTemporaryDir>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoPage/iaq/iaq_settings_pages.h"
#include "ZelmoPage/interlock/modify_interlock_action_page.h"
#include "ZelmoPage/interlock/modify_interlock_condition_page.h"
#include "ZelmoPage/scenes/modify_scene_settings.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/menu_list.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "fixtures/simulated_session.h"
#include "frame_support.h"
#include "root_view.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace tst_site_pickers {

using namespace zelmo;
using namespace zelmo::test;
namespace bj = boost::json;

namespace {

constexpr int kPoints = 3000;

QHostAddress address(int n) { return loopbackAddress(141, n); }

enum class Picker { SceneAction, InterlockCondition, InterlockAction, IaqDevice };

// The point types each picker offers, out of those of the generated site.
QStringList offeredTypes(Picker p) {
  switch (p) {
    case Picker::SceneAction:
    case Picker::InterlockAction:
      return {"Ac", "Switch", "LevelSw", "Lock", "Shutter", "Rgbw", "Level"};
    case Picker::InterlockCondition:
      return {"Ac", "Switch", "LevelSw", "Value", "Status", "Meter", "Lock", "Rgbw", "Level"};
    case Picker::IaqDevice:
      return {"Ac", "Value"};
  }
  return {};
}

}  // namespace

class TstSitePickers : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void pickerIsOnePaintedList_data();
  void pickerIsOnePaintedList();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
  std::unique_ptr<fixtures::SimulatedSession> m_session;
};

void TstSitePickers::initTestCase() {
  m_env = fixtures::SimulatedSite::prepareProcess("site-pickers", address(1));
  QVERIFY(test::await(rsys().load()));
  m_session = std::make_unique<fixtures::SimulatedSession>(address(2), sim::SiteModel::generated(kPoints));
  QVERIFY(m_session->start({1000, 760}));
  QCOMPARE(m_session->conn->model().pointIdList().size(), kPoints);
}

void TstSitePickers::pickerIsOnePaintedList_data() {
  QTest::addColumn<int>("pickerNumber");
  QTest::addColumn<QString>("menuName");
  // The word key the closed box is read by before its choice ("Select a device: …"); none
  // where the page's own reading is tested elsewhere.
  QTest::addColumn<QString>("label");
  QTest::newRow("scene action") << int(Picker::SceneAction) << "pointMenu"
                                << "select_device";
  QTest::newRow("interlock condition") << int(Picker::InterlockCondition) << "pointMenu" << QString();
  QTest::newRow("interlock action") << int(Picker::InterlockAction) << "targetMenu" << QString();
  QTest::newRow("air-quality device") << int(Picker::IaqDevice) << "deviceChoice"
                                      << "select_device";
}

void TstSitePickers::pickerIsOnePaintedList() {
  QFETCH(int, pickerNumber);
  const auto picker = Picker(pickerNumber);
  QFETCH(QString, menuName);
  QFETCH(QString, label);
  const ModelReads& model = m_session->conn->model();
  // What the picker must offer: the points of its types, in the point list's order.
  QStringList ids, names;
  for (const QString& id : model.pointIdList()) {
    const auto p = model.pointData(id);
    if (offeredTypes(picker).contains(json::stringOr(*p, "type"))) {
      ids << id;
      names << json::stringOr(*p, "name");
    }
  }
  QVERIFY(ids.size() > 500);

  bj::array conditions;
  bj::object actions;
  RefreshHolder refresh;
  ModifyIaqMonitoringSettingsPage room(refresh);
  ZelmoPage* page = nullptr;
  Observable<QString>* holder = nullptr;
  switch (picker) {
    case Picker::SceneAction: {
      auto* p = new ModifySceneActionPage([](bj::object) {});
      holder = &p->selection;
      page = p;
      break;
    }
    case Picker::InterlockCondition: {
      auto* p = new ModifyInterlockConditionPage(nullptr, conditions);
      holder = &p->point;
      page = p;
      break;
    }
    case Picker::InterlockAction: {
      auto* p = new ModifyInterlockActionPage(nullptr, {}, {}, {}, {}, actions);
      holder = &p->selected;
      page = p;
      break;
    }
    case Picker::IaqDevice: {
      auto* p = new ModifyIaqMonitoringRoomSettings(room, std::nullopt);
      holder = &p->chosen;
      page = p;
      break;
    }
  }
  RootView* root = m_session->root.get();
  Route* route = root->navigator()->pushRoute(page);
  settle();
  auto* menu = waitForChild<ZelmoPopupMenu>(page, menuName);
  QVERIFY(menu);
  // Before a choice the box shows and is read by words of the language, never a word key.
  const auto readAs = [](ZelmoPopupMenu* m) {
    return QAccessible::queryAccessibleInterface(m->button())->text(QAccessible::Name);
  };
  if (!label.isEmpty()) {
    QVERIFY2(!menu->shownText().contains('_'), qPrintable(menu->shownText()));
    QCOMPARE(readAs(menu), holder->value().isEmpty()
                               ? rsys().getWord(label)
                               : rsys().getWord(label) + QStringLiteral(": ") + menu->shownText());
  }

  // Opened by keys: one painted list, the rows the points offered, named by the points.
  menu->button()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(menu->button(), Qt::Key_Space);
  settle();
  Route* opened = root->navigator()->top();
  QVERIFY(opened && opened != route);
  auto* painted = opened->findChild<PaintedMenu*>();
  QVERIFY2(painted, "the menu makes a widget per point");
  QVERIFY2(opened->findChildren<QWidget*>().size() < 20, "a widget per row");
  KitListView* view = painted->view();
  QCOMPARE(view->model()->rowCount(), int(ids.size()));
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
  QVERIFY(list);
  QCOMPARE(list->childCount(), int(ids.size()));
  for (int row : {0, 1, int(ids.size()) / 2, int(ids.size()) - 1}) {
    QCOMPARE(view->model()->index(row, 0).data().toString(), names[row]);
    QCOMPARE(list->child(row)->role(), QAccessible::MenuItem);
    QCOMPARE(list->child(row)->text(QAccessible::Name), names[row]);
  }
  // The keyboard starts on the chosen point (the first offered without one), walks the rows,
  // goes to a name typed and chooses it with Enter.
  QVERIFY(view->hasFocus());
  const int start = holder->value().isEmpty() ? 0 : int(ids.indexOf(holder->value()));
  QCOMPARE(view->currentIndex().row(), start);
  QTest::keyClick(view, Qt::Key_Down);
  QCOMPARE(view->currentIndex().row(), start + 1);
  const int target = int(ids.size()) - 3;
  QTest::keyClicks(view, names[target]);
  QCOMPARE(view->currentIndex().row(), target);
  QTest::keyClick(view, Qt::Key_Return);
  settle();
  QCOMPARE(root->navigator()->top(), route);
  QCOMPARE(holder->value(), ids[target]);
  // Chosen, it is read by what it is and then by the point.
  if (!label.isEmpty()) QCOMPARE(readAs(menu), rsys().getWord(label) + QStringLiteral(": ") + names[target]);
  // Opened again, the chosen point is in sight and checked for screen readers.
  auto* again = waitForChild<ZelmoPopupMenu>(page, menuName);
  QVERIFY(again && again->openMenu());
  settle();
  view = root->navigator()->top()->findChild<PaintedMenu*>()->view();
  QCOMPARE(view->currentIndex().row(), target);
  QVERIFY(view->viewport()->rect().intersects(view->rowRect(target)));
  QVERIFY(QAccessible::queryAccessibleInterface(view)->child(target)->state().checked);
  root->navigator()->top()->close();
  settle();
  if (picker == Picker::InterlockCondition) {
    // The points to compare with are the comparable ones offered but the watched point, which
    // comes back once another is watched.
    auto* cond = static_cast<ModifyInterlockConditionPage*>(page);
    QStringList comparable;
    for (const QString& id : ids)
      if (QStringList{"Ac", "Value", "Level", "LevelSw"}.contains(json::stringOr(*model.pointData(id), "type")))
        comparable << id;
    const QString first = comparable.first(), second = comparable.last();
    holder->set(first);
    settle();
    comparable.removeOne(first);
    QCOMPARE(cond->comparedIds(), comparable);
    holder->set(second);
    settle();
    QVERIFY(cond->comparedIds().contains(first));
    QVERIFY(!cond->comparedIds().contains(second));
    QCOMPARE(cond->comparedIds().size(), comparable.size());
  }
  route->close();
  settle();
}

ZELMO_TEST_MAIN(TstSitePickers)

}  // namespace tst_site_pickers

#include "tst_site_pickers.moc"
