// Documents and images from the controller: the conversion of old-form layouts and the
// decoding of image text, including what a bad document gives.
#include "support/test_main.h"
#include <QTest>
#include <cmath>

#include "ZelmoLib/api/image_data.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoPage/legacy.h"
#include "support/test_json.h"

namespace tst_documents {

using namespace zelmo;
namespace bj = boost::json;
using zelmo::test::jsonObject;

namespace {

// What the controller's lists hold in these fixtures.
Legacy::Sources sources() {
  // The type decides which elements an entry gets beside "label" and "icon": Ac adds "mode", "sp"
  // and "temp", SMeter adds "meter", Dehumi and Value add "av", and Switch adds none. "nn1" has
  // neither name nor icon, for the row that expects null in their place.
  const bj::object points = jsonObject(R"({
    "ac1": {"name":"AC 1","icon":"ac_icon","type":"Ac"},
    "dh1": {"name":"Dry 1","icon":"dehumi_icon","type":"Dehumi"},
    "sm1": {"name":"Meter 1","icon":"meter_icon","type":"SMeter"},
    "sw1": {"name":"Switch 1","icon":"sw_icon","type":"Switch"},
    "nn1": {"type":"Value"}})");
  // A true "value_mon" gives g1 an "option" element; g2, whose "temp_mon" is false, gets just a
  // label and an icon.
  const bj::object groups = jsonObject(R"({
    "g1": {"name":"Floor 1","icon":"grp","value_mon":true},
    "g2": {"name":"Floor 2","icon":"grp","temp_mon":false}})");
  const bj::object scenes = jsonObject(R"({"s1": {"name":"Morning","icon":"sun"}})");
  // The map is taken by value and moved into the returned function, so each lookup owns its data
  // and stays usable after the locals of sources() are gone.
  auto lookup = [](bj::object all) {
    return [all = std::move(all)](const QString& id) {
      const auto* o = json::getObject(all, json::toStd(id));
      // An id that is not in the map gives an empty object, which the conversion turns into an
      // empty entry, as the "zz9" row expects.
      return o ? *o : bj::object{};
    };
  };
  // Layouts have no lookup here: the names for layout links come from the document being
  // converted.
  return {lookup(points), lookup(groups), lookup(scenes)};
}

// The result is compared as JSON text, so the order of members counts as well as their values.
QString convert(const QString& layouts) {
  return json::writeQ(Legacy::legacyToNewFormat(jsonObject(layouts), sources()));
}

// One old layout "L1" with the given items, converted; only its "target" is compared.
QString targetOf(const QString& items) {
  // The items must be the text of a whole JSON list. The name "Lobby" matters to the "layout
  // links" row, where the layout links to itself.
  const auto converted = Legacy::legacyToNewFormat(
      jsonObject(QStringLiteral(R"({"L1":{"name":"Lobby","target":%1}})").arg(items)), sources());
  return json::writeQ(converted.at("L1").as_object().at("target"));
}

// What an element looks like when no item placed it. Hidden labels and icons also carry
// "additional", so their expected texts are written out in full instead.
const QString kHidden = R"({"pos":[0,0],"size":3,"visible":false})";

}  // namespace

class TstDocuments : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void layoutMembersAndOrder();
  void targets_data();
  void targets();
  void badPositions_data();
  void badPositions();
  void badLayoutValues();
  void imageData_data();
  void imageData();
};

// Each converted layout has the same seven members, whatever the old one held: "extra" is dropped,
// an absent "icon" becomes null, and "L3" still gets an entry, with null members, four empty
// target maps and a zero timestamp. L2 stays ahead of L1, so the ids are not sorted.
void TstDocuments::layoutMembersAndOrder() {
  // Old layouts in their order, one without "icon" and one that is not a map; a new-form
  // layout in the same document is not handed to the conversion by its callers.
  QCOMPARE(
      convert(R"({
      "L2": {"name":"Second","icon":"floor","bgImage":"","sres":["1280","720"],"ires":["800","600"],"target":[]},
      "L1": {"name":"First","bgImage":"plan.png","sres":["1024","768"],"ires":["1024","768"],"target":[],"extra":1},
      "L3": "not a layout"})"),
      QString(R"({"L2":{"name":"Second","icon":"floor","bgImage":"","sres":["1280","720"],"ires":["800","600"],)"
              R"("target":{"points":{},"groups":{},"scenes":{},"layouts":{}},"timestamp":0},)"
              R"("L1":{"name":"First","icon":null,"bgImage":"plan.png","sres":["1024","768"],"ires":["1024","768"],)"
              R"("target":{"points":{},"groups":{},"scenes":{},"layouts":{}},"timestamp":0},)"
              R"("L3":{"name":null,"icon":null,"bgImage":null,"sres":null,"ires":null,)"
              R"("target":{"points":{},"groups":{},"scenes":{},"layouts":{}},"timestamp":0}})"));
}

void TstDocuments::targets_data() {
  QTest::addColumn<QString>("items");
  QTest::addColumn<QString>("target");
  const QString empty = R"({"points":{},"groups":{},"scenes":{},"layouts":{}})";

  // Coordinates lose their fraction, 12.7 giving 12 and 50.9 giving 50. A label's "additional" is
  // the point's name and an icon's is the point's icon, so the text in the item is not used. The
  // two items share one entry, and the elements they leave out stay hidden.
  QTest::newRow("label then icon of an air conditioner")
      << R"([{"x":12.7,"y":40,"type":"mpointsLabel","id":"ac1","size":2},
             {"x":100,"y":50.9,"type":"mpointsIcon","id":"ac1","size":1,"additional":"ignored for icons"}])"
      << QString(R"({"points":{"ac1":{"label":{"pos":[12,40],"size":2,"visible":true,"additional":"AC 1"},)"
                 R"("icon":{"pos":[100,50],"size":1,"visible":true,"additional":"ac_icon"},)"
                 R"("mode":%1,"sp":%1,"temp":%1}},"groups":{},"scenes":{},"layouts":{}})")
             .arg(kHidden);
  // Both items address the same label, so position [1,2] and size 2 are replaced by [30,40] and
  // size 4; nothing is added twice.
  QTest::newRow("later item wins")
      << R"([{"x":1,"y":2,"type":"mpointsLabel","id":"sw1","size":2},{"x":30,"y":40,"type":"mpointsLabel","id":"sw1","size":4}])"
      << R"({"points":{"sw1":{"label":{"pos":[30,40],"size":4,"visible":true,"additional":"Switch 1"},)"
         R"("icon":{"pos":[0,0],"size":3,"visible":false,"additional":"sw_icon"}}},"groups":{},"scenes":{},"layouts":{}})";
  // One negative coordinate is enough to drop an item. The sign has to be tested before the
  // fraction is cut, since -0.5 would become 0 and pass. No entry is made for ac1 or g1 either.
  QTest::newRow("negative coordinate adds nothing")
      << R"([{"x":-1,"y":5,"type":"mpointsLabel","id":"ac1","size":2},{"x":5,"y":-0.5,"type":"groupLabel","id":"g1","size":2}])"
      << empty;
  QTest::newRow("unknown point gets an empty entry") << R"([{"x":1,"y":1,"type":"mpointsLabel","id":"zz9","size":2}])"
                                                     << R"({"points":{"zz9":{}},"groups":{},"scenes":{},"layouts":{}})";
  // Unlike a label, "av" takes its "additional" from the item. The meter item has none, and there
  // the member is left out, not written as null. The multi-argument arg() fills all four places in
  // one pass.
  QTest::newRow("meter and dehumidifier elements")
      << R"([{"x":5,"y":6,"type":"mpointsMeter","id":"sm1","size":2},{"x":7,"y":8,"type":"mpointsAv","id":"dh1","size":1,"additional":"unit"}])"
      << QString(R"({"points":{"sm1":{"label":%1,"icon":%2,"meter":{"pos":[5,6],"size":2,"visible":true}},)"
                 R"("dh1":{"label":%3,"icon":%4,"av":{"pos":[7,8],"size":1,"visible":true,"additional":"unit"}}},)"
                 R"("groups":{},"scenes":{},"layouts":{}})")
             .arg(R"({"pos":[0,0],"size":3,"visible":false,"additional":"Meter 1"})",
                  R"({"pos":[0,0],"size":3,"visible":false,"additional":"meter_icon"})",
                  R"({"pos":[0,0],"size":3,"visible":false,"additional":"Dry 1"})",
                  R"({"pos":[0,0],"size":3,"visible":false,"additional":"dehumi_icon"})");
  // The item still creates the entry for sw1, with label and icon hidden, but its position [5,6]
  // is lost because a Switch has no "mode".
  QTest::newRow("element word outside the point's type is not placed")
      << R"([{"x":5,"y":6,"type":"mpointsMode","id":"sw1","size":2}])"
      << R"({"points":{"sw1":{"label":{"pos":[0,0],"size":3,"visible":false,"additional":"Switch 1"},)"
         R"("icon":{"pos":[0,0],"size":3,"visible":false,"additional":"sw_icon"}}},"groups":{},"scenes":{},"layouts":{}})";
  QTest::newRow("point without name or icon")
      << R"([{"x":5,"y":6,"type":"mpointsLabel","id":"nn1","size":2}])"
      << R"({"points":{"nn1":{"label":{"pos":[5,6],"size":2,"visible":true,"additional":null},)"
         R"("icon":{"pos":[0,0],"size":3,"visible":false,"additional":null},"av":{"pos":[0,0],"size":3,"visible":false}}},)"
         R"("groups":{},"scenes":{},"layouts":{}})";
  QTest::newRow("monitoring group gets an option")
      << R"([{"x":3,"y":4,"type":"groupOption","id":"g1","size":2},{"x":3,"y":4,"type":"groupLabel","id":"g2","size":2}])"
      << R"({"points":{},"groups":{"g1":{"label":{"pos":[0,0],"size":3,"visible":false,"additional":"Floor 1"},)"
         R"("icon":{"pos":[0,0],"size":3,"visible":false,"additional":"grp"},"option":{"pos":[3,4],"size":2,"visible":true}},)"
         R"("g2":{"label":{"pos":[3,4],"size":2,"visible":true,"additional":"Floor 2"},)"
         R"("icon":{"pos":[0,0],"size":3,"visible":false,"additional":"grp"}}},"scenes":{},"layouts":{}})";
  QTest::newRow("scene")
      << R"([{"x":9,"y":9,"type":"sceneIcon","id":"s1","size":1}])"
      << R"({"points":{},"groups":{},"scenes":{"s1":{"label":{"pos":[0,0],"size":3,"visible":false,"additional":"Morning"},)"
         R"("icon":{"pos":[9,9],"size":1,"visible":true,"additional":"sun"}}},"layouts":{}})";
  // L1 finds its own name, and null for the icon it lacks. "NEW" is not a layout of the document
  // and gets an empty entry, as an unknown point does.
  QTest::newRow("layout links")
      << R"([{"x":1,"y":2,"type":"layoutLabel","id":"L1","size":2},{"x":1,"y":2,"type":"layoutIcon","id":"NEW","size":2}])"
      << R"({"points":{},"groups":{},"scenes":{},"layouts":{"L1":{"label":{"pos":[1,2],"size":2,"visible":true,"additional":"Lobby"},)"
         R"("icon":{"pos":[0,0],"size":3,"visible":false,"additional":null}},"NEW":{}}})";
}

void TstDocuments::targets() {
  QFETCH(QString, items);
  QFETCH(QString, target);
  QCOMPARE(targetOf(items), target);
}

// Each row spoils one thing in an item that would otherwise be placed, except the last, which is a
// list in place of a map.
void TstDocuments::badPositions_data() {
  QTest::addColumn<QString>("item");
  QTest::newRow("huge") << R"({"x":1e300,"y":5,"type":"mpointsLabel","id":"ac1","size":2})";
  QTest::newRow("infinite") << R"({"x":5,"y":1e999,"type":"mpointsLabel","id":"ac1","size":2})";
  // This is 2^31, one more than the largest 32-bit int, so it tests the exact upper limit.
  QTest::newRow("beyond int") << R"({"x":2147483648,"y":5,"type":"mpointsLabel","id":"ac1","size":2})";
  // Digits in a string are not converted to a number; likewise the numeric id below is not read as
  // the text "7".
  QTest::newRow("text") << R"({"x":"12","y":5,"type":"mpointsLabel","id":"ac1","size":2})";
  QTest::newRow("missing y") << R"({"x":12,"type":"mpointsLabel","id":"ac1","size":2})";
  QTest::newRow("numeric id") << R"({"x":1,"y":5,"type":"mpointsLabel","id":7,"size":2})";
  QTest::newRow("no type") << R"({"x":1,"y":5,"id":"ac1","size":2})";
  QTest::newRow("not a map") << R"([1,5,"mpointsLabel","ac1"])";
}

// The whole target must stay empty: a malformed item leaves not even the empty entry that an
// unknown id gets.
void TstDocuments::badPositions() {
  QFETCH(QString, item);
  QCOMPARE(targetOf("[" + item + "]"), QString(R"({"points":{},"groups":{},"scenes":{},"layouts":{}})"));
}

// Every comparison with NaN is false, so a check for negative values alone would let the first
// item through. Both items name the label of ac1, and position [2,3] shows which one was used.
void TstDocuments::badLayoutValues() {
  // NaN cannot be written as JSON text, but a document built in memory can hold it.
  bj::object layouts{
      {"L1",
       bj::object{
           {"target",
            bj::array{bj::object{{"x", std::nan("")}, {"y", 1}, {"type", "mpointsLabel"}, {"id", "ac1"}, {"size", 1}},
                      bj::object{{"x", 2}, {"y", 3}, {"type", "mpointsLabel"}, {"id", "ac1"}}}}}}};
  const auto converted = Legacy::legacyToNewFormat(layouts, sources());
  // Only the second item is placed; it has no size, which is copied as null.
  QCOMPARE(json::writeQ(converted.at("L1").as_object().at("target").as_object().at("points")),
           QString(R"({"ac1":{"label":{"pos":[2,3],"size":null,"visible":true,"additional":"AC 1"},)"
                   R"("icon":{"pos":[0,0],"size":3,"visible":false,"additional":"ac_icon"},)"
                   R"("mode":%1,"sp":%1,"temp":%1}})")
               .arg(kHidden));
  // "target" that is not a list converts no items.
  QCOMPARE(json::writeQ(Legacy::legacyToNewFormat(jsonObject(R"({"L":{"target":{"x":1}}})"), sources())
                            .at("L")
                            .as_object()
                            .at("target")),
           QString(R"({"points":{},"groups":{},"scenes":{},"layouts":{}})"));
}

// Only a JSON string can hold an image; null, a number or a map gives no value, and the map's own
// "data" member is not searched.
void TstDocuments::imageData_data() {
  QTest::addColumn<QString>("data");      // JSON text of the reply's "data"
  QTest::addColumn<QByteArray>("bytes");  // empty: not an image
  // The expected bytes contain no zero byte, which matters because QByteArray takes a plain
  // literal only up to the first one. Twelve base64 characters with one pad give 8 bytes.
  QTest::newRow("png data URL") << R"("data:image/png;base64,iVBORw0KGgo=")" << QByteArray("\x89PNG\r\n\x1a\n");
  QTest::newRow("jpeg data URL") << R"("data:image/jpeg;base64,/9j/4A==")" << QByteArray("\xff\xd8\xff\xe0");
  QTest::newRow("plain base64") << R"("aGVsbG8=")" << QByteArray("hello");
  // "@" and the blank lie outside the base64 alphabet. QByteArray::fromBase64 skips such
  // characters by default and would return some bytes, so this row and the next need strict
  // decoding.
  QTest::newRow("not base64") << R"("data:image/png;base64,@@not base64@@")" << QByteArray();
  QTest::newRow("plain text") << R"("<html>error</html>")" << QByteArray();
  // The comma is there but the ";base64" marker is not; the next row has the marker but no comma,
  // and so no payload.
  QTest::newRow("data URL not base64") << R"("data:image/svg+xml,<svg/>")" << QByteArray();
  QTest::newRow("data URL without comma") << R"("data:image/png;base64")" << QByteArray();
  // Empty text gives no value rather than an image of zero bytes.
  QTest::newRow("empty") << R"("")" << QByteArray();
  QTest::newRow("null") << "null" << QByteArray();
  QTest::newRow("number") << "12" << QByteArray();
  QTest::newRow("map") << R"({"data":"aGVsbG8="})" << QByteArray();
}

// The parse result is dereferenced unchecked, so each row's data must be valid JSON. As empty
// bytes mean "no value", a row cannot expect an image that is present but empty.
void TstDocuments::imageData() {
  QFETCH(QString, data);
  QFETCH(QByteArray, bytes);
  const auto decoded = decodeImageData(*json::parse(data));
  QCOMPARE(decoded.has_value(), !bytes.isEmpty());
  if (decoded) QCOMPARE(*decoded, bytes);
}

ZELMO_TEST_GUILESS_MAIN(TstDocuments)

}  // namespace tst_documents

#include "tst_documents.moc"
