#pragma once
// The QOR page tests' rigs: a scripted controller (fixed rows, refusals, silence) and the
// simulated site, each logged in as the current connection of `rsys` and shown in a root
// view. Loopback addresses: tst_qor_pages 127.B.28.1-98 (discovery .1), tst_qor_tariff_sheet
// 127.B.28.99-199 (discovery .99), tst_qor_gallery 127.B.29.N (discovery .1).
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <memory>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/qor/qor_analysis.h"
#include "ZelmoLib/timing.h"
#include "fixtures/scripted_rig.h"
#include "fixtures/simulated_session.h"
#include "frame_support.h"
#include "kit_support.h"
#include "support/loopback.h"
#include "support/test_json.h"
#include "support/test_support.h"

namespace zelmo::test {

namespace bj = boost::json;

inline QHostAddress qorAddress(int range, int n) { return zelmo::test::loopbackAddress(range, n); }

// Prepares the test process once: environment, key pair, discovery on `range`.`discovery`
// (nobody answers there), downloads in the temporary folder, the word table.
inline std::unique_ptr<QTemporaryDir> prepareQorProcess(const QString& tag, int range, int discovery = 1) {
  auto env = fixtures::SimulatedSite::prepareProcess(tag, qorAddress(range, discovery));
  qputenv("ZELMO_DOWNLOADS_DIR", env->filePath(QStringLiteral("downloads")).toUtf8());
  if (!await(rsys().load())) qFatal("settings not loaded");
  displayLocale().language = QStringLiteral("EN");
  return env;
}

// A scripted controller with the "qor" feature (or the `functions` given) and a point list
// ({id: point}), logged in as the current connection; the case shows its own root view.
class QorFakeRig : public fixtures::ScriptedRig {
 public:
  QorFakeRig(int range, int n) : ScriptedRig(qorAddress(range, n)) {
    // A controller of its own per case: the preferences kept by controller do not carry over.
    ctrl.identity().mac =
        QStringLiteral("02:00:00:1c:%1:%2").arg(range, 2, 10, QLatin1Char('0')).arg(n, 2, 10, QLatin1Char('0'));
  }
  bool start(const bj::object& points, const bj::object& functions = bj::object{{"qor", true}}) {
    fixtures::ControllerLists lists;
    lists.points = points;
    serve(lists, functions);
    return logIn(QStringLiteral("Rig-Passw0rd"), QSize());
  }

  // ["data", [sub, payload]] from now on.
  void answer(const char* sub, bj::value payload) { ScriptedRig::answer("data", sub, std::move(payload)); }
  void answerRows(const bj::object& rows) { answer("get_qor", bj::object{{"result", "OK"}, {"data", rows}}); }

  // The arguments of the "get_qor" requests received, as JSON text, since the last take.
  QStringList qorRequests() const {
    QStringList out;
    for (const auto& r : ctrl.received()) {
      const auto* arr = r.message.size() > 1 ? r.message[1].if_array() : nullptr;
      if (r.word() == QLatin1String("data") && arr && arr->size() > 1 && (*arr)[0] == "get_qor")
        out << json::writeQ((*arr)[1]);
    }
    return out;
  }
  QStringList takeQorRequests() {
    const QStringList out = qorRequests();
    ctrl.clearReceived();
    return out;
  }
};

// The simulated demo site, logged in as its administrator (`logIn`); the case shows its own
// root view.
struct QorSimRig : fixtures::SimulatedSession {
  using SimulatedSession::SimulatedSession;
  bj::object& qor() { return model().section("qor"); }
};

// A point list of `n` air-conditioning units "ac1" ... named "Unit 1" ...
inline bj::object acPoints(int n) {
  bj::object points;
  for (int i = 1; i <= n; ++i)
    points[json::toStd(QStringLiteral("ac%1").arg(i))] =
        bj::object{{"type", "Ac"}, {"name", json::fromQ(QStringLiteral("Unit %1").arg(i))}, {"stat", "on"}};
  return points;
}

// ---- input helpers of the QOR page tests ----

template <class W = QWidget>
W* named(QWidget* in, const char* name) {
  return visibleChild<W>(in, QString::fromLatin1(name));
}

// Chooses row `row` on the drum sheet that a click on `field` opens.
template <class Drum>
void chooseOnDrum(RootView* root, QWidget* field, int row) {
  click(field);
  auto* drum = onTop<Drum>(root);
  QVERIFY(drum);
  drum->wheel()->turnTo(row, false);
  QTRY_VERIFY(!drum->wheel()->isMoving());
  QTest::mouseClick(drum->wheel(), Qt::LeftButton, {}, drum->wheel()->rect().center());
  settle();
}

// Closes the sheet on top with its close cross.
inline void closeTopSheet(RootView* root) {
  Route* top = root->navigator()->top();
  QVERIFY(top);
  click(top->findChild<QAbstractButton*>(QStringLiteral("sheetClose")));
}

}  // namespace zelmo::test
