// The layout background cache against a fake controller on 127.B.12.50-69: what the pass
// stores, under which files, what it keeps when an image is broken, and the version file.
#include "support/test_main.h"
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/layout_cache/layout_bg_cache.h"
#include "tst_shell_rig.h"

namespace tst_shell_cache {

using namespace zelmo;
using namespace zelmo::test;
namespace bj = boost::json;
using fixtures::FakeController;
using fixtures::Step;
using fixtures::Steps;

namespace {

// Paints an 8 by 6 picture in one colour and encodes it in memory. The tests lean on both facts:
// the size is compared after decoding, and a single colour lets pixel (0, 0) stand for the
// picture. PNG keeps the colour exactly; the JPEG bytes are compared as a file and not by pixel.
QByteArray imageBytes(const char* format, QColor colour) {
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// The MIME part is filled in before the base64 text is appended, so the payload itself is not
// searched for place markers. For "png" the result starts with "data:image/png;base64,".
QString dataUrl(const char* mime, const QByteArray& bytes) {
  return QStringLiteral("data:image/%1;base64,").arg(QLatin1String(mime)) + QString::fromLatin1(bytes.toBase64());
}

// One layout entry as getBgImage receives it. The text in bgImage is the name the fake controller
// later looks up in its load_image handler. The version is a JSON value because the tests pass
// both numbers (1, 2) and a string ("v3").
bj::object layout(const QString& bg, bj::value version = 1) {
  return bj::object{{"name", "floor"}, {"bgImage", json::fromQ(bg)}, {"version", version}, {"target", bj::object{}}};
}

QByteArray readVersionFile() {
  QFile f(LayoutBgCache::versionFilePath());
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// A logged-in connection to a fake controller whose images are `images` (name -> text).
struct Site {
  // Declared before the connection and therefore destroyed after it, so the connection goes away
  // while its controller still exists.
  std::unique_ptr<FakeController> ctrl;
  std::unique_ptr<ZelmoController> conn;
};

// Starts the controller, then logs a connection in to it. When listening or the login fails, conn
// stays null, so a caller has to check conn before using it. The images are copied into the
// handler, which runs long after this function has returned. The sites of this file have different
// numbers n, and thus different addresses.
Site loggedIn(int n, const QString& mac, std::map<QString, QString> images) {
  Site s;
  s.ctrl = std::make_unique<FakeController>(shellLoopback(n));
  s.ctrl->identity().mac = mac;
  serveLogin(*s.ctrl);
  s.ctrl->script().on("load_image", [images](const fixtures::Received& r) {
    // A request without an object as payload leaves the name null. Like a name missing from the
    // map, it is answered "NG", which is how a test gets a refused image: it leaves the name out.
    const auto* p = r.payload() ? r.payload()->if_object() : nullptr;
    const QString name = p ? json::stringOr(*p, "name") : QString();
    const auto it = images.find(name);
    if (it == images.end()) return Steps{Step::reply({"load_image", bj::object{{"result", "NG"}}})};
    return Steps{Step::reply({"load_image", bj::object{{"result", "OK"}, {"data", json::fromQ(it->second)}}})};
  });
  if (!s.ctrl->listen()) return s;
  ZelmoController::Identity id;
  // The same MAC as the fake controller's. The tests build their cache keys from it, so two sites
  // given one MAC share their cached backgrounds.
  id.macaddr = mac;
  id.ipaddr = s.ctrl->ip();
  id.model = s.ctrl->identity().model;
  s.conn = std::make_unique<ZelmoController>(id, rsys().logoutReason, rsys().dateTimeInfo, rsys().localSettings);
  // Dropping the connection after a failed login makes one check of conn cover both the listening
  // and the login.
  if (!test::await(s.conn->login(QStringLiteral("owner"), QStringLiteral("pw")))) s.conn.reset();
  return s;
}

}  // namespace

// Qt runs init() before each case and each data row, so a case starts with no cache folder. A case
// then typically builds a Site, runs one or more getBgImage passes over a layouts object and looks
// at the outcome from three sides: the stored bytes, the decoded background and the files on disk.
class TstShellCache : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void init();

  void dataUrlsEndAsImageBytes_data();
  void dataUrlsEndAsImageBytes();
  void brokenImageKeepsTheOldBackground_data();
  void brokenImageKeepsTheOldBackground();
  void controllersWithTheSameLayoutsKeepApart();
  void everyPassFetchesAgainAndResetsTheVersions();
  void filesAreNamedByHash();
  void linksInTheCacheAreReplacedNotFollowed();
  void anUnwritableCacheIsToldOnce();

 private:
  // Owns the temporary folder of the run; the folder is removed when this object is destroyed, so
  // it has to outlive the cases.
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstShellCache::initTestCase() {
  m_env = shellEnvironment(QStringLiteral("shell-cache"), 51);
  // Numbers 50 and 51 go to the environment, so the sites of the cases start at 52.
  LinkConfig::current().discoveryAddress = shellLoopback(50);
  loadSettings();
}

// Removing the folder is not enough, because a background that was looked up also stays in memory.
// The evicted key is the one that several cases share; without this, one case could be answered
// with the picture of another. A case that puts its own files into the cache has to create the
// folder first.
void TstShellCache::init() {
  QDir(qEnvironmentVariable("ZELMO_CACHE_DIR")).removeRecursively();
  LayoutBgCache::evict(LayoutBgCache::cacheKey("02:00:00:12:00:34", "L1"));
}

// The expected bytes are the encoded image file itself, so the JPEG row does not suffer from lossy
// compression. The last row has no "data:" prefix and has to give the same bytes as the first.
void TstShellCache::dataUrlsEndAsImageBytes_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QByteArray>("bytes");
  const QByteArray png = imageBytes("PNG", Qt::red);
  const QByteArray jpeg = imageBytes("JPEG", Qt::blue);
  QTest::newRow("PNG data URL") << dataUrl("png", png) << png;
  QTest::newRow("JPEG data URL") << dataUrl("jpeg", jpeg) << jpeg;
  QTest::newRow("bare base64") << QString::fromLatin1(png.toBase64()) << png;
}

void TstShellCache::dataUrlsEndAsImageBytes() {
  QFETCH(QString, text);
  QFETCH(QByteArray, bytes);
  Site s = loggedIn(52, "02:00:00:12:00:34", {{"plan.img", text}});
  QVERIFY(s.conn);
  QVERIFY(test::await(LayoutBgCache::getBgImage(s.conn.get(), bj::object{{"L1", layout("plan.img")}})));
  const QString key = LayoutBgCache::cacheKey("02:00:00:12:00:34", "L1");
  QCOMPARE(key, QString("app://images/02:00:00:12:00:34-L1"));
  // A missing entry becomes an empty array here, so it fails the comparison instead of being
  // dereferenced.
  QCOMPARE(LayoutBgCache::bytes(key).value_or(QByteArray()), bytes);
  QCOMPARE(LayoutBgCache::background(key).size(), QSize(8, 6));
}

// The rows break at different depths: text that is no base64, valid base64 that decodes to
// something other than an image, an empty text, and a refusal. "<NG>" is not sent; it tells the
// test to leave the image out of the controller's map.
void TstShellCache::brokenImageKeepsTheOldBackground_data() {
  QTest::addColumn<QString>("broken");
  QTest::newRow("not base64") << "data:image/png;base64,@@not base64@@";
  QTest::newRow("base64 of no image") << dataUrl("png", "just some text");
  QTest::newRow("empty") << "";
  QTest::newRow("refused") << "<NG>";
}

// The first site stores a good image and is torn down at the end of its block. The second has
// another address but the same MAC, so its broken image is aimed at the same key. The good picture
// has to survive both as stored bytes and as the decoded background.
void TstShellCache::brokenImageKeepsTheOldBackground() {
  QFETCH(QString, broken);
  const QByteArray good = imageBytes("PNG", Qt::green);
  const QString key = LayoutBgCache::cacheKey("02:00:00:12:00:34", "L1");
  {
    Site s = loggedIn(53, "02:00:00:12:00:34", {{"plan.img", dataUrl("png", good)}});
    QVERIFY(s.conn);
    test::await(LayoutBgCache::getBgImage(s.conn.get(), bj::object{{"L1", layout("plan.img")}}));
    QCOMPARE(LayoutBgCache::bytes(key).value_or(QByteArray()), good);
    QVERIFY(!LayoutBgCache::background(key).isNull());  // now in memory too
  }
  std::map<QString, QString> images;
  if (broken != "<NG>") images["plan.img"] = broken;
  Site s = loggedIn(54, "02:00:00:12:00:34", images);
  QVERIFY(s.conn);
  // The pass still reports success with a broken image, and the newer version number does not make
  // it drop the old picture.
  QVERIFY(test::await(LayoutBgCache::getBgImage(s.conn.get(), bj::object{{"L1", layout("plan.img", 2)}})));
  // Counts the second controller's requests alone: the image was asked for once and not tried
  // again.
  QCOMPARE(s.ctrl->count("load_image"), 1);
  QCOMPARE(LayoutBgCache::bytes(key).value_or(QByteArray()), good);
  QCOMPARE(LayoutBgCache::background(key).pixelColor(0, 0), QColor(Qt::green));
  QCOMPARE(readVersionFile(), QByteArray("{}"));
}

// Both sites use layout "L1" and image name "plan.img", so the MAC in the key is the one thing
// that keeps red and blue apart. Both passes run before anything is read, so a shared file would
// show up as blue under both keys.
void TstShellCache::controllersWithTheSameLayoutsKeepApart() {
  const QByteArray red = imageBytes("PNG", Qt::red);
  const QByteArray blue = imageBytes("PNG", Qt::blue);
  const bj::object layouts{{"L1", layout("plan.img")}};
  Site a = loggedIn(55, "02:00:00:12:00:aa", {{"plan.img", dataUrl("png", red)}});
  Site b = loggedIn(56, "02:00:00:12:00:bb", {{"plan.img", dataUrl("png", blue)}});
  QVERIFY(a.conn && b.conn);
  test::await(LayoutBgCache::getBgImage(a.conn.get(), layouts));
  test::await(LayoutBgCache::getBgImage(b.conn.get(), layouts));
  const QString ka = LayoutBgCache::cacheKey("02:00:00:12:00:aa", "L1");
  const QString kb = LayoutBgCache::cacheKey("02:00:00:12:00:bb", "L1");
  QVERIFY(LayoutBgCache::filePath(ka) != LayoutBgCache::filePath(kb));
  QCOMPARE(LayoutBgCache::bytes(ka).value_or(QByteArray()), red);
  QCOMPARE(LayoutBgCache::bytes(kb).value_or(QByteArray()), blue);
}

// Two of the three layouts name an image, so the count is 2 after the first pass and 4 after the
// second, although no version has changed in between. The string version "v3" is accepted like the
// numbers.
void TstShellCache::everyPassFetchesAgainAndResetsTheVersions() {
  const QString png = dataUrl("png", imageBytes("PNG", Qt::red));
  Site s = loggedIn(57, "02:00:00:12:00:57", {{"a.img", png}, {"b.img", png}});
  QVERIFY(s.conn);
  const bj::object layouts{{"L1", layout("a.img")}, {"L2", layout("")}, {"L3", layout("b.img", "v3")}};
  // A version file that is no JSON object counts as empty.
  QDir().mkpath(qEnvironmentVariable("ZELMO_CACHE_DIR"));
  QFile garbage(LayoutBgCache::versionFilePath());
  QVERIFY(garbage.open(QIODevice::WriteOnly));
  garbage.write("[not an object");
  // Closed before the pass so that the text has left the write buffer and the pass meets it on
  // disk.
  garbage.close();
  for (int pass = 1; pass <= 2; ++pass) {
    QVERIFY(test::await(LayoutBgCache::getBgImage(s.conn.get(), layouts)));
    QCOMPARE(s.ctrl->count("load_image"), 2 * pass);  // the empty name sends nothing
    QCOMPARE(readVersionFile(), QByteArray("{}"));
  }
  QVERIFY(!LayoutBgCache::bytes(LayoutBgCache::cacheKey("02:00:00:12:00:57", "L2")));
}

// A layout id comes from the controller's JSON and may contain path parts. The file name has to be
// 64 lower-case hex digits and nothing else, so "../" in the id cannot move the file out of the
// cache folder.
void TstShellCache::filesAreNamedByHash() {
  const QString png = dataUrl("png", imageBytes("PNG", Qt::red));
  Site s = loggedIn(58, "02:00:00:12:00:58", {{"a.img", png}});
  QVERIFY(s.conn);
  const QString hostile = QStringLiteral("../../outside/x");
  QVERIFY(test::await(LayoutBgCache::getBgImage(s.conn.get(), bj::object{{json::toStd(hostile), layout("a.img")}})));
  const QString path = LayoutBgCache::filePath(LayoutBgCache::cacheKey("02:00:00:12:00:58", hostile));
  const QDir cache(qEnvironmentVariable("ZELMO_CACHE_DIR"));
  // The added "/" matters: without it a neighbour folder whose name merely begins like the cache
  // folder's would match too.
  QVERIFY(QFileInfo(path).absoluteFilePath().startsWith(cache.absolutePath() + "/"));
  QVERIFY(QFileInfo(path).fileName().contains(QRegularExpression("^[0-9a-f]{64}$")));
  QVERIFY(QFile::exists(path));
  QVERIFY(!QDir(cache.absoluteFilePath("../outside")).exists());
}

// A link put where a cache file goes is replaced by the file; what it points to stays as it was.
void TstShellCache::linksInTheCacheAreReplacedNotFollowed() {
  QTemporaryDir outside;
  QVERIFY(outside.isValid());
  const QString target = outside.filePath(QStringLiteral("precious.txt"));
  // The file closes when the lambda returns, so the text is on disk before the links are made. 7
  // is the length of "keep me".
  const auto writeTarget = [&] {
    QFile f(target);
    return f.open(QIODevice::WriteOnly) && f.write("keep me") == 7;
  };
  QVERIFY(writeTarget());
  const QString key = LayoutBgCache::cacheKey("02:00:00:12:00:34", "L1");
  // init() has removed the cache folder, and a link cannot be made in a folder that does not
  // exist.
  QVERIFY(QDir().mkpath(QFileInfo(LayoutBgCache::filePath(key)).absolutePath()));
  // Both links lead to the same outside file, so writing through either of them would change the
  // text checked below.
  QVERIFY(QFile::link(target, LayoutBgCache::filePath(key)));
  QVERIFY(QFile::link(target, LayoutBgCache::versionFilePath()));
  // Stored directly, and by a pass that writes the version file.
  const QByteArray png = imageBytes("PNG", Qt::red);
  QVERIFY(LayoutBgCache::store(key, png));
  Site s = loggedIn(60, "02:00:00:12:00:34", {{"plan.img", dataUrl("png", png)}});
  QVERIFY(s.conn);
  QVERIFY(test::await(LayoutBgCache::getBgImage(s.conn.get(), bj::object{{"L1", layout("plan.img")}})));
  QFile kept(target);
  QVERIFY(kept.open(QIODevice::ReadOnly));
  QCOMPARE(kept.readAll(), QByteArray("keep me"));
  // The link test is needed beside isFile(), because QFileInfo follows links and calls a link to a
  // regular file a file as well.
  for (const QString& path : {LayoutBgCache::filePath(key), LayoutBgCache::versionFilePath()}) {
    QVERIFY2(!QFileInfo(path).isSymLink(), qPrintable(path));
    QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
  }
  QCOMPARE(LayoutBgCache::bytes(key).value_or(QByteArray()), png);
  QCOMPARE(readVersionFile(), QByteArray("{}"));
  // No half-written file is left beside them.
  QCOMPARE(QDir(QFileInfo(LayoutBgCache::filePath(key)).absolutePath()).entryList({"*.part"}, QDir::Files),
           QStringList());
}

// A file where the cache folder should be: backgrounds cannot be kept, which is reported once
// in a run, however many passes fail.
void TstShellCache::anUnwritableCacheIsToldOnce() {
  QTemporaryDir outside;
  QVERIFY(outside.isValid());
  const QString blocked = outside.filePath(QStringLiteral("cache-is-a-file"));
  QFile file(blocked);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.close();
  const QByteArray before = qgetenv("ZELMO_CACHE_DIR");
  qputenv("ZELMO_CACHE_DIR", blocked.toLocal8Bit());
  // Runs on the early return of a failed check too, so the blocked path does not stay behind in
  // the process, where init() reads this variable.
  const auto restore = qScopeGuard([&] { qputenv("ZELMO_CACHE_DIR", before); });
  QCOMPARE(LayoutBgCache::folder(), blocked);
  Site s = loggedIn(61, "02:00:00:12:00:34", {{"plan.img", dataUrl("png", imageBytes("PNG", Qt::red))}});
  QVERIFY(s.conn);
  // The pass succeeds although nothing can be kept; the trouble is told through takeWriteFailure()
  // instead.
  QVERIFY(test::await(LayoutBgCache::getBgImage(s.conn.get(), bj::object{{"L1", layout("plan.img")}})));
  QVERIFY(LayoutBgCache::takeWriteFailure());
  QVERIFY(test::await(LayoutBgCache::getBgImage(s.conn.get(), bj::object{{"L1", layout("plan.img", 2)}})));
  // The second pass failed to write just like the first, but the report has been taken once and
  // does not come again.
  QVERIFY(!LayoutBgCache::takeWriteFailure());
  // The file in the way is left alone and not replaced by a folder.
  QVERIFY(QFileInfo(blocked).isFile());
}

ZELMO_TEST_MAIN(TstShellCache)

}  // namespace tst_shell_cache

#include "tst_shell_cache.moc"
