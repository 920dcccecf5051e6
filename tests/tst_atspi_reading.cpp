// What a screen reader on Linux hears: the point sheet of an air conditioner (on and off),
// its tile, the group sheet's set-point slider and the rows of a chart's figures table,
// read over AT-SPI by python3-pyatspi from the accessibility registry of a D-Bus session of
// the test's own (tests/atspi). Roles are the names the bridge gives them after its mapping;
// Qt maps some roles (an indicator) to "unknown", and passes no value text on, only the
// number of a value interface.
#include "support/test_main.h"
#include <QAccessible>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/equipment/point_types.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoPage/equipment/group_pages.h"
#include "ZelmoPage/charts/chart_page_support.h"
#include "ZelmoPage/equipment/point_sheet.h"
#include "ZelmoPage/interlock/modify_interlock_condition_page.h"
#include "ZelmoWidget/equipment/device_screen.h"
#include "ZelmoWidget/kit/switches.h"
#include "equip_rig.h"
#include "frame_support.h"
#include "support/test_key.h"
#include "support/test_paths.h"

namespace tst_atspi_reading {

using namespace zelmo;
using zelmo::test::settle;
namespace bj = boost::json;

namespace {

struct Node {
  int depth = 0;
  QString role;
  QString name;
  QString description;
  std::optional<double> value;
  bool checked = false;
  // A table's row headers, as a reader says them on moving to each row.
  QStringList rowHeaders;
};

QString said(const QList<Node>& tree) {
  QStringList lines;
  for (const Node& n : tree)
    lines << QStringLiteral("%1%2 '%3' '%4'%5%6")
                 .arg(QString(n.depth, QLatin1Char(' ')), n.role, n.name, n.description,
                      n.value ? QStringLiteral(" value %1").arg(*n.value) : QString(),
                      n.checked ? QStringLiteral(" checked") : QString());
  return lines.join(QLatin1Char('\n'));
}

// The showing tree of this process as the registry hands it to a screen reader. The event
// loop runs meanwhile: the bridge answers the reader's calls from it.
QList<Node> readTree(QString& error) {
  QProcess reader;
  reader.start(QStringLiteral("/usr/bin/python3"),
               {zelmo::test::atspiReader(), QString::number(QCoreApplication::applicationPid())});
  test::waitUntil([&] { return reader.state() == QProcess::NotRunning; }, 120000);
  if (reader.state() != QProcess::NotRunning) {
    reader.kill();
    reader.waitForFinished();
    error = QStringLiteral("the reader did not finish");
    return {};
  }
  const QByteArray out = reader.readAllStandardOutput();
  if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
    error = QString::fromUtf8(reader.readAllStandardError());
    return {};
  }
  QList<Node> tree;
  for (const QJsonValue& v : QJsonDocument::fromJson(out).array()) {
    const QJsonObject o = v.toObject();
    Node n{o.value("depth").toInt(),
           o.value("role").toString(),
           o.value("name").toString(),
           o.value("description").toString(),
           std::nullopt,
           o.value("checked").toBool(),
           {}};
    if (o.value("value").isDouble()) n.value = o.value("value").toDouble();
    for (const QJsonValue& h : o.value("row_headers").toArray()) n.rowHeaders << h.toString();
    tree << n;
  }
  if (tree.isEmpty()) error = QStringLiteral("nothing read: ") + QString::fromUtf8(out.left(200));
  return tree;
}

// Reads the tree again until `ready` holds for it (the bridge registers the application and
// sees what was shown in its own time), or the wait runs out; gives the last tree read.
template <class F>
QList<Node> readUntil(F ready, QString& error) {
  QList<Node> tree;
  QElapsedTimer clock;
  clock.start();
  do {
    error.clear();
    tree = readTree(error);
    if (!tree.isEmpty() && ready(tree)) return tree;
  } while (clock.elapsed() < 4 * test::kWaitMs);
  return tree;
}

const Node* findNode(const QList<Node>& tree, const QString& role, const QString& name) {
  for (const Node& n : tree)
    if (n.role == role && n.name == name) return &n;
  return nullptr;
}

const Node* findStarting(const QList<Node>& tree, const QString& role, const QString& start) {
  for (const Node& n : tree)
    if (n.role == role && n.name.startsWith(start)) return &n;
  return nullptr;
}

QString w(const char* key) { return rsys().getWord(QString::fromLatin1(key)); }

}  // namespace

class TstAtspiReading : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void airConditioner_data();
  void airConditioner();
  void groupSlider();
  void figuresRows();
  void comparisonSwitch();
  void conditionSheetNamesWhatItShows();
  void cleanupTestCase();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
  std::unique_ptr<test::EquipRig> m_rig;
};

void TstAtspiReading::cleanupTestCase() { m_rig.reset(); }

void TstAtspiReading::initTestCase() {
  if (QGuiApplication::platformName() != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("ZELMO_ATSPI_INNER"))
    QSKIP("needs the accessibility registry of tests/atspi/with_registry.sh");
  m_env = test::isolateEnvironment("atspi-reading");
  QVERIFY(test::await(rsys().load()));
  rsys().localSettings.privateKey = test::testPrivateKeyPem();
  auto& config = LinkConfig::current();
  config.discoveryAddress = test::equipLoopback(61);
  config.broadcastTarget = test::equipLoopback(62).toString();
  m_rig = std::make_unique<test::EquipRig>(test::equipLoopback(60), QStringLiteral("02:00:00:0e:00:3c"));
  QVERIFY(m_rig->loggedIn);
  // The bridge is up once the accessibility bus answered it.
  QVERIFY(test::waitUntil([] { return QAccessible::isActive(); }));
}

void TstAtspiReading::airConditioner_data() {
  QTest::addColumn<bool>("on");
  QTest::newRow("on") << true;
  QTest::newRow("off") << false;
}

// The sheet says the set point with its unit, on or off, the mode, fan speed and flap; the
// tile says whether the unit is on; no object is of a role the bridge cannot name.
void TstAtspiReading::airConditioner() {
  QFETCH(bool, on);
  const QString id = QStringLiteral("a1");
  m_rig->push(on ? R"({"a1":{"stat":"on"}})" : R"({"a1":{"stat":"off"}})");
  QTRY_COMPARE(json::stringOr(*m_rig->conn->model().getPointStatusProvider(id)->state(), "stat"),
               on ? QStringLiteral("on") : QStringLiteral("off"));
  auto root = test::shownRoot({1280, 720});
  root->setWindowTitle(QStringLiteral("ZelmoOffice"));
  root->setScreen(new DeviceScreen(rsys().current(), QStringList{id}));
  QVERIFY(QTest::qWaitForWindowExposed(root.get()));
  const QString onWord = w(on ? "on" : "off");
  const QString tileStart = QStringLiteral("Meeting room, ") + onWord + QStringLiteral(", ");
  QString error;
  QList<Node> tree = readUntil(
      [&](const QList<Node>& t) { return findStarting(t, QStringLiteral("list item"), tileStart) != nullptr; }, error);
  QVERIFY2(!tree.isEmpty(), qPrintable(error));
  const Node* tile = findStarting(tree, QStringLiteral("list item"), tileStart);
  QVERIFY2(tile, qPrintable(said(tree)));
  QVERIFY2(tile->name.contains(w("mode") + QStringLiteral(": ")), qPrintable(tile->name));

  QVERIFY(openPointSheet(root.get(), id));
  QTRY_VERIFY(root->findChild<QWidget*>(QStringLiteral("ctl:mode")));
  const QString setpoint = w("sp") + QStringLiteral(": 24.0") + w("DEG");
  // The sheet is read once its gauge has reached the reader.
  tree =
      readUntil([&](const QList<Node>& t) { return findNode(t, QStringLiteral("label"), setpoint) != nullptr; }, error);
  QVERIFY2(!tree.isEmpty(), qPrintable(error));
  const QString all = said(tree);
  const Node* gauge = findNode(tree, QStringLiteral("label"), setpoint);
  QVERIFY2(gauge, qPrintable(all));
  QCOMPARE(gauge->description, w("rt") + QStringLiteral(": 25.5") + w("DEG"));
  for (const char* key : {"sp_up", "sp_down"}) {
    const Node* step = findNode(tree, QStringLiteral("push button"), w(key));
    QVERIFY2(step, qPrintable(all));
    QCOMPARE(step->description, setpoint);
  }
  const Node* power = findNode(tree, QStringLiteral("check box"), onWord);
  QVERIFY2(power, qPrintable(all));
  QCOMPARE(power->checked, on);
  QVERIFY2(
      findNode(tree, QStringLiteral("push button"), w("mode") + QStringLiteral(": ") + equip::optionWord("mode", "C")),
      qPrintable(all));
  QVERIFY2(findNode(tree, QStringLiteral("push button"),
                    w("fanstep") + QStringLiteral(": ") + equip::optionWord("fanstep", "L")),
           qPrintable(all));
  QVERIFY2(findStarting(tree, QStringLiteral("push button"), w("flap") + QStringLiteral(": ")), qPrintable(all));
  for (const Node& n : tree) QVERIFY2(n.role != QLatin1String("unknown"), qPrintable(all));
}

// A slider's value reaches the reader as the number of its value interface; the group
// sheet's buttons and picker are read by what they do and show.
void TstAtspiReading::groupSlider() {
  auto root = test::shownRoot({1280, 720});
  root->setScreen(new QWidget);
  settle();
  QVERIFY(test::await(m_rig->conn->equipment().updateGroup()));
  QVERIFY(openGroupOperationSheet(root.get(), QStringLiteral("g1")));
  QTRY_VERIFY(root->findChild<QWidget*>(QStringLiteral("slider:sp")));
  QString error;
  const QList<Node> tree = readUntil(
      [&](const QList<Node>& t) {
        const Node* n = findNode(t, QStringLiteral("slider"), w("sp"));
        return n && n->value;
      },
      error);
  QVERIFY2(!tree.isEmpty(), qPrintable(error));
  const Node* slider = findNode(tree, QStringLiteral("slider"), w("sp"));
  QVERIFY2(slider && slider->value, qPrintable(said(tree)));
  QCOMPARE(*slider->value, 24.0);
  QVERIFY2(findNode(tree, QStringLiteral("push button"), equip::optionWord("mode", "C")), qPrintable(said(tree)));
  // A picker is read as its label and the choice it shows.
  QVERIFY2(findNode(tree, QStringLiteral("combo box"), w("off_timer_duration") + QStringLiteral(": 00:05")),
           qPrintable(said(tree)));
}

// A chart's figures table: moving down, a reader hears each row by its hour (or point),
// not by the row's number.
void TstAtspiReading::figuresRows() {
  auto root = test::shownRoot({1280, 720});
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  QTableWidget* table = chartpages::figuresTable(QStringLiteral("figures"), QStringLiteral("Hourly figures"));
  chartpages::fillFigures(table, {w("hour"), QStringLiteral("Main [kWh]")},
                          {{QStringLiteral("08"), QStringLiteral("1.5")}, {QStringLiteral("09"), QStringLiteral("2")}});
  column->addWidget(table);
  column->addStretch(1);
  root->setScreen(page);
  QVERIFY(QTest::qWaitForWindowExposed(root.get()));
  QString error;
  const QList<Node> tree = readUntil(
      [](const QList<Node>& t) { return findNode(t, QStringLiteral("table"), QStringLiteral("Hourly figures")); },
      error);
  QVERIFY2(!tree.isEmpty(), qPrintable(error));
  const Node* read = findNode(tree, QStringLiteral("table"), QStringLiteral("Hourly figures"));
  QVERIFY2(read, qPrintable(said(tree)));
  QCOMPARE(read->rowHeaders, (QStringList{QStringLiteral("08"), QStringLiteral("09")}));
}

// A switch of signs ("> / <") is read by what it compares, its chosen half by its word.
void TstAtspiReading::comparisonSwitch() {
  auto root = test::shownRoot({1280, 720});
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  auto* sw = new ZelmoSwitch({}, true, QStringLiteral("<"), QStringLiteral(">"));
  sw->readAs(w("cond_comparison"), w("cond_above"), w("cond_below"));
  column->addWidget(sw);
  column->addStretch(1);
  root->setScreen(page);
  QVERIFY(QTest::qWaitForWindowExposed(root.get()));
  const QString name =
      w("cond_comparison") + QStringLiteral(": ") + w("cond_above") + QStringLiteral(" / ") + w("cond_below");
  QString error;
  const QList<Node> tree =
      readUntil([&](const QList<Node>& t) { return findNode(t, QStringLiteral("check box"), name); }, error);
  QVERIFY2(!tree.isEmpty(), qPrintable(error));
  const Node* read = findNode(tree, QStringLiteral("check box"), name);
  QVERIFY2(read, qPrintable(said(tree)));
  QVERIFY(read->checked);
  QCOMPARE(read->description, w("cond_above"));
}

// The interlock condition sheet of a value: each check box is named by the word shown beside
// it, each comparison switch by its row's word (no two alike), and the compared device's box
// asks for that device; no control is named by words the sheet does not show.
void TstAtspiReading::conditionSheetNamesWhatItShows() {
  auto root = test::shownRoot({1280, 720});
  root->setScreen(new QWidget);
  RefreshHolder refresh;
  bj::array conditions;
  auto* page = new ModifyInterlockConditionPage(&refresh, conditions);
  root->navigator()->pushRoute(page);
  QVERIFY(QTest::qWaitForWindowExposed(root.get()));
  QVERIFY(!page->pointIds().isEmpty());
  page->point.set(page->pointIds().first());
  settle();
  page->condType.set(QStringLiteral("rt"));
  settle();
  QVERIFY(test::waitForChild<QWidget>(page, QStringLiteral("cmpMenu")));
  const QString fixed = w("fix");
  const QString device = w("dev");
  const auto signs = [](const QString& row) {
    return row + QStringLiteral(": ") + w("cond_above") + QStringLiteral(" / ") + w("cond_below");
  };
  QString error;
  const QList<Node> tree =
      readUntil([&](const QList<Node>& t) { return findNode(t, QStringLiteral("check box"), signs(device)); }, error);
  QVERIFY2(!tree.isEmpty(), qPrintable(error));
  // Shown words: the labels the sheet shows.
  QStringList shown;
  for (const Node& n : tree)
    if (n.role == QLatin1String("label")) shown << n.name;
  for (const QString& box : {fixed, device}) {
    QVERIFY2(findNode(tree, QStringLiteral("check box"), box), qPrintable(said(tree)));
    QVERIFY2(shown.contains(box), qPrintable(said(tree)));
  }
  QVERIFY2(findNode(tree, QStringLiteral("check box"), signs(fixed)), qPrintable(said(tree)));
  QVERIFY2(!findNode(tree, QStringLiteral("check box"), w("compared_dev")), qPrintable(said(tree)));
  QVERIFY2(!findNode(tree, QStringLiteral("check box"), signs(w("cond_comparison"))), qPrintable(said(tree)));
  // The compared device's box shows what it asks for (not "Select a condition"), and is read
  // by it alone: what it shows is what it is named.
  QVERIFY2(findNode(tree, QStringLiteral("combo box"), w("compared_dev")), qPrintable(said(tree)));
}

ZELMO_TEST_MAIN(TstAtspiReading)

}  // namespace tst_atspi_reading

#include "tst_atspi_reading.moc"
