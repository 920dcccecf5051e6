// Layout screens and items without a controller: broken layout documents draw what they
// can, the drawing extents, and what an item shows for its element, target and live status
// (sizes, badges, an alert in its colour on the plan and on the tile, set point by mode, lost
// communication, the "Refrige" rules).
#include "support/test_main.h"
#include <QTest>

#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoPage/layout/layout_viewer_page.h"
#include "ZelmoWidget/equipment/device_tile.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/layout/layout_document.h"
#include "ZelmoWidget/layout/layout_items.h"
#include "support/test_json.h"
#include "support/test_support.h"

namespace tst_layout_items {

using namespace zelmo;
using namespace zelmo::layout;
namespace bj = boost::json;
using zelmo::test::jsonObject;

namespace {

// Feeds hand-written JSON to the layout parser, the extents function and the item looks, and
// compares the values they return, with no session or login involved. Most tests go through this
// helper, which wraps a kind, an element name, a target and an optional status into one visible
// element and returns the look computed for it. The element's "additional" text is fixed to
// "Lift.png", which the link test relies on. A null status stands for targets that are given none.
// The tests share no state beyond the isolated environment, so their order does not matter.
LayoutItemLook lookOf(const char* kind, const char* name, const bj::object& target, const bj::object* status,
                      double size = 3, double zoom = 1, bool sheet = true) {
  Element e{.kind = QString::fromLatin1(kind),
            .targetId = QStringLiteral("x"),
            .name = QString::fromLatin1(name),
            .pos = {0, 0},
            .size = size,
            .visible = true,
            .additional = QStringLiteral("Lift.png")};
  return LayoutItemLooks::of(
      {.element = &e, .target = &target, .status = status, .zoom = zoom, .opensPointSheet = sheet});
}
}  // namespace

}  // namespace tst_layout_items
// The macro has to stand at global scope, so the namespace is closed before it and opened again
// after it. It lets a list of points serve as a test data column.
Q_DECLARE_METATYPE(QList<QPointF>)
namespace tst_layout_items {

class TstLayoutItems : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { m_env = test::isolateEnvironment(QStringLiteral("layout-items")); }

  void brokenDocumentsDrawWhatTheyCan_data();
  void brokenDocumentsDrawWhatTheyCan();
  void extents_data();
  void extents();
  void sizesFollowSizeAndZoom_data();
  void sizesFollowSizeAndZoom();
  void badgesErrorAboveAlert();
  void alertStateFillsTheDisc_data();
  void alertStateFillsTheDisc();
  void alertStateColoursTheTile_data();
  void alertStateColoursTheTile();
  void lostCommunicationGreysAndHides();
  void setPointByMode_data();
  void setPointByMode();
  void refrigeCountsAsCoolingWithoutTouchingTheStatus();
  void sheetTypes_data();
  void sheetTypes();
  void sceneAndLinkFallbacks();
  void groupWithoutMembersDrawsNothing();
  void zoomSteps();

 private:
  // Holds the temporary directory for as long as the test object lives; releasing it earlier would
  // delete the directory under the running tests.
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstLayoutItems::brokenDocumentsDrawWhatTheyCan_data() {
  QTest::addColumn<QString>("doc");
  QTest::addColumn<QList<QPointF>>("drawn");  // positions of the elements kept, in order
  QTest::addColumn<int>("skipped");
  // The one good record, put in at %1. A row that expects (10, 20) shows that this record survived
  // next to the broken part.
  const QString ok = QStringLiteral(R"({"pos":[10,20],"size":3,"visible":true})");
  QTest::newRow("fine") << QStringLiteral(R"({"target":{"points":{"a":{"label":%1}}}})").arg(ok)
                        << QList<QPointF>{{10, 20}} << 0;
  // A document that is no map counts as one skipped entry, whatever it holds.
  QTest::newRow("not a map") << QStringLiteral("[1,2]") << QList<QPointF>{} << 1;
  // A missing "target" is an empty screen and not an error, so nothing is counted as skipped.
  QTest::newRow("no target") << QStringLiteral(R"({"name":"x"})") << QList<QPointF>{} << 0;
  // The list counts once as a whole, not once for each of its two members.
  QTest::newRow("old form target list") << QStringLiteral(R"({"target":[1,2]})") << QList<QPointF>{} << 1;
  // The broken "points" costs one skip and does not stop the parser from reading "scenes" after
  // it.
  QTest::newRow("kind not a map") << QStringLiteral(R"({"target":{"points":7,"scenes":{"s":{"label":%1}}}})").arg(ok)
                                  << QList<QPointF>{{10, 20}} << 1;
  QTest::newRow("target not a map") << QStringLiteral(R"({"target":{"points":{"a":"x","b":{"icon":%1}}}})").arg(ok)
                                    << QList<QPointF>{{10, 20}} << 1;
  QTest::newRow("record not a map") << QStringLiteral(R"({"target":{"points":{"a":{"label":null,"icon":%1}}}})").arg(ok)
                                    << QList<QPointF>{{10, 20}} << 1;
  // Four records fail: l1 has no position, l2 has text, l3 has one number and l4 is far out of
  // range. Only l5 is kept, which shows that a negative coordinate is allowed.
  QTest::newRow("pos missing, text, short, huge, NaN-free")
      << QStringLiteral(R"({"target":{"points":{"a":{"l1":{"size":3,"visible":true},"l2":{"pos":["1","2"],"size":3},
          "l3":{"pos":[1],"size":3},"l4":{"pos":[1e300,5],"size":3},"l5":{"pos":[-5,7],"size":1,"visible":true}}}}})")
      << QList<QPointF>{{-5, 7}} << 4;
  // Records a to d fail for a missing size, a text size, -1 and 1e9. Size 0 is still accepted, and
  // e is kept although it has no "visible" key.
  QTest::newRow("size missing, text, negative, huge")
      << QStringLiteral(R"({"target":{"groups":{"g":{"a":{"pos":[1,1]},"b":{"pos":[1,1],"size":"3"},
          "c":{"pos":[1,1],"size":-1},"d":{"pos":[1,1],"size":1e9},"e":{"pos":[2,3],"size":0}}}}})")
      << QList<QPointF>{{2, 3}} << 4;
  // The parser does not judge kinds: the element is kept and not counted as skipped. That it draws
  // nothing is decided later by the item look, as sceneAndLinkFallbacks() checks for the same
  // kind.
  QTest::newRow("unknown kind is kept and draws nothing")
      << QStringLiteral(R"({"target":{"robots":{"r":{"label":%1}}}})").arg(ok) << QList<QPointF>{{10, 20}} << 0;
  // Each bad size pair counts as one skip: "sres" holds text and "ires" has a zero width.
  QTest::newRow("bad sizes") << QStringLiteral(R"({"sres":["a","b"],"ires":[0,5],"target":{}})") << QList<QPointF>{}
                             << 2;
}

void TstLayoutItems::brokenDocumentsDrawWhatTheyCan() {
  QFETCH(QString, doc);
  QFETCH(QList<QPointF>, drawn);
  QFETCH(int, skipped);
  const auto v = json::parse(doc);
  // The text itself must be valid JSON in every row; what is broken is the structure, which is the
  // concern of parseScreen() and not of the JSON reader.
  QVERIFY(v);
  const Screen s = parseScreen(QStringLiteral("bad"), *v);
  QList<QPointF> got;
  for (const Element& e : s.elements) got << e.pos;
  // Compares the order as well as the positions, so the parser has to keep the elements in
  // document order.
  QCOMPARE(got, drawn);
  QCOMPARE(s.skipped.size(), skipped);
  // The screen size is optional: it is either absent or has a positive width, so a bad one never
  // reaches later code as a number.
  QVERIFY(!s.sres || s.sres->width() > 0);

  // The canvas builds the kept items and never fails on the rest.
  Observable<QString> screen(QStringLiteral("bad"));
  LayoutCanvas canvas(&screen);
  // A null image with an explicit size of 1280 by 720 is the case of a screen without a
  // background; at zoom 1 the canvas must be at least that wide.
  canvas.setScreen(s, QImage(), QSizeF(1280, 720), 1.0);
  QVERIFY(canvas.width() >= 1280);
  logSkipped(s);
  logSkipped(s);  // once per screen: the second call is quiet
}

void TstLayoutItems::extents_data() {
  QTest::addColumn<QList<QPointF>>("positions");
  QTest::addColumn<QSizeF>("bg");
  QTest::addColumn<QSizeF>("expected");
  // Without elements the result is zero and not the background size, so a caller has to handle the
  // empty case itself.
  QTest::newRow("none") << QList<QPointF>{} << QSizeF(1280, 720) << QSizeF(0, 0);
  // The numbers fit a margin of 200 to the right and 100 below: the first element gives 100 + 200
  // = 300 and 10 + 100 = 110. The second, at 250, already lies within 300 and adds nothing; a
  // plain maximum over both would give 450.
  QTest::newRow("100 then 250 on 200") << QList<QPointF>{{100, 10}, {250, 10}} << QSizeF(200, 50) << QSizeF(300, 110);
  // The width follows the element, 3000 + 200 = 3200, while the height stays at the background's
  // 720 because 10 + 100 is less.
  QTest::newRow("far element") << QList<QPointF>{{3000, 10}} << QSizeF(1280, 720) << QSizeF(3200, 720);
}

void TstLayoutItems::extents() {
  QFETCH(QList<QPointF>, positions);
  QFETCH(QSizeF, bg);
  QFETCH(QSizeF, expected);
  std::vector<Element> els;
  // Only the position is set; the other fields keep their defaults, as the extents are expected to
  // depend on positions and background alone.
  for (QPointF p : positions) els.push_back({.pos = p});
  QCOMPARE(layout::extents(els, bg), expected);
}

void TstLayoutItems::sizesFollowSizeAndZoom_data() {
  QTest::addColumn<double>("zoom");
  QTest::newRow("1") << 1.0;
  QTest::newRow("2") << 2.0;
}

// The rows vary the zoom only; the element size stays at 3. The factors are linear, so at zoom 2
// the label is 25, the icon box 96 and the mode box 60.
void TstLayoutItems::sizesFollowSizeAndZoom() {
  QFETCH(double, zoom);
  const bj::object point = jsonObject(R"({"name":"P","type":"Ac","icon":"AC1.png","sp_cap":true,"csp":24})");
  const bj::object status = jsonObject(R"({"comm_stat":true,"stat":"on","mode":"C","csp":24.0,"temp":25})");
  QCOMPARE(lookOf("points", "label", point, &status, 3, zoom).textPx, 12.5 * zoom);
  QCOMPARE(lookOf("points", "icon", point, &status, 3, zoom).box, 48 * zoom);
  QCOMPARE(lookOf("points", "mode", point, &status, 3, zoom).box, 30 * zoom);
  const LayoutItemLook chip = lookOf("points", "temp", point, &status, 3, zoom);
  QCOMPARE(chip.textPx, 11 * zoom);
  QCOMPARE(chip.chipIconPx, 13 * zoom);
  const bj::object scene = jsonObject(R"({"name":"S","icon":"Night.png"})");
  // A scene's label is larger than a point's at the same size, 14 against 12.5, so the two kinds
  // must not share one text size.
  QCOMPARE(lookOf("scenes", "label", scene, nullptr, 3, zoom).textPx, 14 * zoom);
}

void TstLayoutItems::badgesErrorAboveAlert() {
  const bj::object point = jsonObject(R"({"name":"P","type":"Switch"})");
  // "e1" is false and must not count. One true entry in each map is enough for a badge, and there
  // is one badge per map, not one per entry.
  const bj::object status = jsonObject(R"({"comm_stat":true,"error":{"e1":false,"e2":true},"alert":{"a1":true}})");
  const LayoutItemLook l = lookOf("points", "icon", point, &status);
  // A failed comparison returns from the test, so the two indexed reads below are reached only
  // when both badges exist.
  QCOMPARE(l.badges.size(), size_t(2));
  // Mind the names: ZelmoColors::alert is the colour of the error badge, and the alert badge is
  // the orange one after it. The same pairing holds for the disc and the tile in the tests below.
  QCOMPARE(l.badges[0].foreground, ZelmoColors::alert);
  QCOMPARE(l.badges[1].foreground, QColor(0xFF, 0x59, 0x00));
}

void TstLayoutItems::alertStateFillsTheDisc_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("target");
  QTest::addColumn<QString>("status");
  QTest::addColumn<QColor>("fill");
  const QString point = R"({"name":"P","type":"Alert"})";
  const QString group = R"({"name":"G","mp":["a"]})";
  const QColor alertFg(0xFF, 0x59, 0x00);
  QTest::newRow("point running") << "points" << point << R"({"comm_stat":true,"stat":"on"})" << ZelmoColors::onColor;
  QTest::newRow("point leaking, running")
      << "points" << point << R"({"comm_stat":true,"stat":"on","alert":{"leak":true}})" << alertFg;
  // An alert wins over the off state too: a leak has to show even when the point is not running.
  QTest::newRow("point leaking, off") << "points" << point << R"({"comm_stat":true,"stat":"off","alert":{"leak":true}})"
                                      << alertFg;
  // With both set, the error takes the disc, in the same order as the badges.
  QTest::newRow("point in error") << "points" << point
                                  << R"({"comm_stat":true,"stat":"on","error":{"e1":true},"alert":{"a":true}})"
                                  << ZelmoColors::alert;
  // The "alert" key is present but its only entry is false, so the disc falls back to the colour
  // of a running point. Testing for the key alone would be wrong.
  QTest::newRow("point, alert cleared") << "points" << point
                                        << R"({"comm_stat":true,"stat":"on","alert":{"leak":false}})"
                                        << ZelmoColors::onColor;
  // A group reports "alert" and "error" as plain booleans, where a point has a map of named
  // entries; the look has to accept both forms.
  QTest::newRow("group alert") << "groups" << group << R"({"comm_stat":true,"stat":"on","alert":true})" << alertFg;
  QTest::newRow("group error") << "groups" << group << R"({"comm_stat":true,"stat":"on","error":true})"
                               << ZelmoColors::alert;
}

void TstLayoutItems::alertStateFillsTheDisc() {
  QFETCH(QString, kind);
  QFETCH(QString, target);
  QFETCH(QString, status);
  QFETCH(QColor, fill);
  const bj::object t = jsonObject(target.toUtf8().constData());
  const bj::object s = jsonObject(status.toUtf8().constData());
  const LayoutItemLook l = lookOf(kind.toLatin1().constData(), "icon", t, &s);
  QCOMPARE(l.shape, LayoutItemLook::Shape::IconBox);
  // Going through rgb() drops the alpha on both sides, so only the colour is compared and a
  // translucent fill still matches.
  QCOMPARE(QColor(l.fill.rgb()), QColor(fill.rgb()));
}

void TstLayoutItems::alertStateColoursTheTile_data() {
  QTest::addColumn<QString>("status");
  QTest::addColumn<QColor>("icon");
  QTest::newRow("running") << R"({"comm_stat":true,"stat":"on"})" << ZelmoColors::active;
  // The tile test takes the alert colour from chipcolors, while the disc test spells it out as a
  // number. A change of the alert colour has to be followed in both places.
  QTest::newRow("leaking, running") << R"({"comm_stat":true,"stat":"on","alert":{"leak":true}})" << chipcolors::alertFg;
  QTest::newRow("leaking, off") << R"({"comm_stat":true,"stat":"off","alert":{"leak":true}})" << chipcolors::alertFg;
  QTest::newRow("in error") << R"({"comm_stat":true,"stat":"on","error":{"e1":true},"alert":{"a":true}})"
                            << ZelmoColors::alert;
}

void TstLayoutItems::alertStateColoursTheTile() {
  // The same point as an equipment tile: the icon takes the alert colour.
  QFETCH(QString, status);
  QFETCH(QColor, icon);
  // The tile takes its status as a shared pointer to a constant object, unlike the layout items,
  // which get a plain pointer.
  const StateMap map = std::make_shared<const bj::object>(jsonObject(status.toUtf8().constData()));
  const DeviceTileLook look =
      DeviceTileLooks::of(jsonObject(R"({"name":"Leak 1","type":"Alert","icon":"Leak.png"})"), map, true);
  QCOMPARE(look.iconColor, icon);
}

void TstLayoutItems::lostCommunicationGreysAndHides() {
  const bj::object point = jsonObject(R"({"name":"P","type":"Ac","sp_cap":true,"csp":24})");
  for (const char* s : {R"({"comm_stat":false,"stat":"on","mode":"C","error":{"e":true},"temp":20})",
                        R"({"stat":"on","mode":"C","error":{"e":true},"temp":20})"}) {
    const bj::object status = jsonObject(s);  // a status without "comm_stat" counts as not communicating
    const LayoutItemLook icon = lookOf("points", "icon", point, &status);
    QCOMPARE(icon.iconColor, QColor(0xA7, 0xA3, 0xA3));
    // The status still reports an error, yet no badge may show: after a loss of communication the
    // last values are no longer to be relied on.
    QVERIFY(icon.badges.empty());
    // Neither the icon nor the label may open a sheet while the point cannot be reached.
    QCOMPARE(icon.tap, Tap::None);
    QCOMPARE(lookOf("points", "label", point, &status).tap, Tap::None);
    // The status still has a temperature of 20 and mode C, so it is the lost communication and not
    // a missing value that hides them.
    for (const char* el : {"temp", "sp", "mode", "av"})
      QCOMPARE(lookOf("points", el, point, &status).shape, LayoutItemLook::Shape::Nothing);
  }
}

void TstLayoutItems::setPointByMode_data() {
  QTest::addColumn<QString>("status");
  QTest::addColumn<QString>("text");  // empty: nothing drawn
  QTest::addColumn<QColor>("background");
  QTest::newRow("C on") << R"({"comm_stat":true,"stat":"on","mode":"C","csp":24})"
                        << "24.0°C" << ZelmoColors::cool;
  // Switching off keeps the text and changes only the background.
  QTest::newRow("C off") << R"({"comm_stat":true,"stat":"off","mode":"C","csp":24})"
                         << "24.0°C" << ZelmoColors::inputArea;
  // A missing "hsp" in heating mode is drawn as 0.0. The point's own "hsp" of 20, set in the test
  // below, is not used in its place.
  QTest::newRow("H no hsp") << R"({"comm_stat":true,"stat":"on","mode":"H"})"
                            << "0.0°C" << ZelmoColors::heat;
  // In automatic mode "actual_mode" decides which set point and colour apply: H reads "hsp", here
  // 21, on the heating colour.
  QTest::newRow("A heating") << R"({"comm_stat":true,"stat":"on","mode":"A","actual_mode":"H","hsp":21})"
                             << "21.0°C" << ZelmoColors::heat;
  // Automatic mode running as fan still shows a set point, 21.0 from "hsp" on green, although the
  // plain fan mode F hides it.
  QTest::newRow("A fan") << R"({"comm_stat":true,"stat":"on","mode":"A","actual_mode":"F","hsp":21})"
                         << "21.0°C" << ZelmoColors::green;
  // Unlike heating mode above, a missing value here draws nothing, even though the point itself
  // has a "csp" of 24.
  QTest::newRow("A cooling no csp") << R"({"comm_stat":true,"stat":"on","mode":"A","actual_mode":"C"})"
                                    << "" << QColor();
  // The set point is hidden although "csp" is present: in modes D and F the mode alone decides.
  QTest::newRow("D hidden") << R"({"comm_stat":true,"stat":"on","mode":"D","csp":24})"
                            << "" << QColor();
  QTest::newRow("F hidden") << R"({"comm_stat":true,"stat":"on","mode":"F","csp":24})"
                            << "" << QColor();
}

void TstLayoutItems::setPointByMode() {
  QFETCH(QString, status);
  QFETCH(QString, text);
  QFETCH(QColor, background);
  // The point's own set points, 24 and 20, differ from the rows' 21 and 0, so a look that read the
  // point in place of the status would fail.
  const bj::object point = jsonObject(R"({"name":"P","type":"Ac","sp_cap":true,"csp":24,"hsp":20})");
  const bj::object s = *json::parseObject(status.toStdString());
  const LayoutItemLook l = lookOf("points", "sp", point, &s);
  if (text.isEmpty()) {
    QCOMPARE(l.shape, LayoutItemLook::Shape::Nothing);
    return;
  }
  QCOMPARE(l.chips.size(), size_t(1));
  QCOMPARE(l.chips[0].text, text);
  QCOMPARE(l.chips[0].background, background);
  // The mode icon still shows in dry and fan modes.
  QCOMPARE(lookOf("points", "mode", point, &s).shape, LayoutItemLook::Shape::BareIcon);
}

void TstLayoutItems::refrigeCountsAsCoolingWithoutTouchingTheStatus() {
  const bj::object point = jsonObject(R"({"name":"F","type":"Refrige","sp_cap":true,"csp":-20})");
  // There is no "mode" in this status, so the cooling icon and colour below can come only from the
  // point's type.
  const bj::object status = jsonObject(R"({"comm_stat":true,"stat":"on","csp":-20.0})");
  const LayoutItemLook l = lookOf("points", "sp", point, &status);
  QCOMPARE(l.chips.size(), size_t(1));
  QCOMPARE(l.chips[0].text, QStringLiteral("-20.0°C"));
  QCOMPARE(l.chips[0].icon, QStringLiteral("assets/icons/cooling.svg"));
  QCOMPARE(l.chips[0].background, ZelmoColors::cool);
  // The cooling mode is assumed for drawing only. The same status object serves other readers, so
  // it must not gain a "mode" on the way.
  QVERIFY(!status.contains("mode"));
  // Its humidity set point without a live "av".
  const bj::object hum = jsonObject(R"({"name":"F","type":"Refrige","hum_sp":60})");
  // The status has no "av", so the text comes from the point's own "hum_sp" of 60, written without
  // decimals.
  const LayoutItemLook h = lookOf("points", "av", hum, &status);
  QCOMPARE(h.chips.size(), size_t(1));
  QCOMPARE(h.chips[0].text, QStringLiteral("60%"));
}

void TstLayoutItems::sheetTypes_data() {
  QTest::addColumn<QString>("info");
  QTest::addColumn<bool>("admin");
  QTest::addColumn<bool>("refrige");
  // "Refrige" needs both the admin flag and "op_cap"; each of the next two rows takes one of them
  // away and loses the type.
  QTest::newRow("admin op_cap") << R"({"op_cap":true})" << true << true;
  // An absent "op_cap" counts as not set.
  QTest::newRow("admin no op_cap") << R"({})" << true << false;
  QTest::newRow("user op_cap") << R"({"op_cap":true})" << false << false;
}

void TstLayoutItems::sheetTypes() {
  QFETCH(QString, info);
  QFETCH(bool, admin);
  QFETCH(bool, refrige);
  const QStringList t =
      LayoutItemLooks::sheetTypes(QStringLiteral("points"), *json::parseObject(info.toStdString()), admin);
  QCOMPARE(t.contains(QStringLiteral("Refrige")), refrige);
  // Checked in every row, so "Chiller" depends on neither the user nor "op_cap", and "Value" is
  // not offered in any of these cases.
  QVERIFY(t.contains(QStringLiteral("Chiller")));
  QVERIFY(!t.contains(QStringLiteral("Value")));
}

void TstLayoutItems::sceneAndLinkFallbacks() {
  const bj::object none;
  // The target is empty, as for a link whose screen has no record, so the label has no name to
  // show and falls back on the element's own text.
  const LayoutItemLook link = lookOf("layouts", "label", none, nullptr);
  QCOMPARE(link.text, QStringLiteral("Lift.png"));  // the "additional" text
  QCOMPARE(link.tap, Tap::SelectScreen);
  const LayoutItemLook icon = lookOf("layouts", "icon", none, nullptr);
  QCOMPARE(icon.tap, Tap::SelectScreen);
  // Unknown scene: nothing; value elements under scenes: nothing.
  QCOMPARE(lookOf("scenes", "label", none, nullptr).shape, LayoutItemLook::Shape::Nothing);
  const bj::object scene = jsonObject(R"({"name":"S","icon":"Night.png"})");
  // The scene exists here and would draw its label or icon; the value element alone makes the look
  // empty.
  QCOMPARE(lookOf("scenes", "temp", scene, nullptr).shape, LayoutItemLook::Shape::Nothing);
  // A scene's icon runs the scene at once, where points and groups open a sheet.
  QCOMPARE(lookOf("scenes", "icon", scene, nullptr).tap, Tap::RunScene);
  // A kind the items do not know.
  QCOMPARE(lookOf("robots", "label", scene, nullptr).shape, LayoutItemLook::Shape::Nothing);
}

void TstLayoutItems::groupWithoutMembersDrawsNothing() {
  // This status is communicating and has values, so an empty look in the loop below can come only
  // from the missing members.
  const bj::object status = jsonObject(R"({"comm_stat":true,"stat":"on","temp":21})");
  // Three ways to have no members: an empty list, no "mp" at all, and an "mp" that is text. The
  // last must be treated as empty and not read as one member.
  for (const char* g : {R"({"name":"G","mp":[]})", R"({"name":"G"})", R"({"name":"G","mp":"a"})"})
    for (const char* el : {"label", "icon", "option"})
      QCOMPARE(lookOf("groups", el, jsonObject(g), &status).shape, LayoutItemLook::Shape::Nothing);
  // One member is enough for the group to draw its name and to open its sheet.
  const LayoutItemLook l = lookOf("groups", "label", jsonObject(R"({"name":"G","mp":["a"]})"), &status);
  QCOMPARE(l.text, QStringLiteral("G"));
  QCOMPARE(l.tap, Tap::GroupSheet);
}

void TstLayoutItems::zoomSteps() {
  double z = 1.0;
  // The third step would lead from 0.8 to 0.7 but stops at the lower limit of 0.75, so the last
  // step is shorter than the others.
  for (double expected : {0.9, 0.8, 0.75}) {
    z = LayoutViewerPage::zoomOut(z);
    // Steps of 0.1 are not exact in binary, so the values are compared with a tolerance.
    QVERIFY(qFuzzyCompare(z, expected));
  }
  z = 1.0;
  // Thirty steps of 0.1 lead from 1.0 to 4.0, the upper limit. The comparison below allows for the
  // rounding that the sum gathers.
  for (int i = 0; i < 30; ++i) z = LayoutViewerPage::zoomIn(z);
  QCOMPARE(z, 4.0);
}

ZELMO_TEST_MAIN(TstLayoutItems)

}  // namespace tst_layout_items

#include "tst_layout_items.moc"
