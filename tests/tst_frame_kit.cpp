// Palette, text styles, RGBW conversions, the icon tables and drawing, panels and the
// expandable switch tile.
#include "support/test_main.h"
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTest>

#include "ZelmoPage/global_access.h"
#include "ZelmoWidget/kit/expand_switch_tile.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "ZelmoWidget/kit/typing_limit.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "a11y_audit.h"
#include "frame_support.h"
#include "support/test_support.h"
#include "text_fit_audit.h"

namespace tst_frame_kit {

using namespace zelmo;
using zelmo::test::settle;

namespace {

// A control whose value is a word key held by the page.
class ModeControl : public ZelmoWidget {
 public:
  // Takes the page's observable by reference, so a test that writes page->mode reaches this
  // control without further wiring.
  explicit ModeControl(Observable<QString>& mode) : m_mode(mode) {}
  QString getSubtitleOutput(StateRef& ref) override { return rsys().getWord(ref.watch(m_mode)); }

 private:
  Observable<QString>& m_mode;
};

class TilePage : public ZelmoPage {
 public:
  // Starts off, which lets the tests see the empty subtitle and the unset switch before they turn
  // it on.
  Observable<bool> include{false};
  Observable<QString> mode{QStringLiteral("cool")};
  // Read in build(), so a test has to clear it before it puts the page on screen.
  bool withContent = true;
  // A QPointer turns null when its tile is destroyed. A test that kept the earlier tile can thus
  // tell by comparing whether it was replaced.
  QPointer<ExpandSwitchTile> tile;

 protected:
  QWidget* build() override {
    ZelmoPage::build();
    // Makes a new tile on each run and stores it, so an unchanged page->tile after a refresh shows
    // that the shown tile was kept.
    auto* t = new ExpandSwitchTile(QStringLiteral("mode"), withContent ? new ModeControl(mode) : nullptr, include);
    tile = t;
    return t;
  }
};

}  // namespace

class TstFrameKit : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();

  void rgbw_data();
  void rgbw();
  void textStylesInPixels();
  void boldAsInLatin_data();
  void boldAsInLatin();
  void getIcon_data();
  void getIcon();
  void iconTables();
  void everyTableAssetIsAnIcon();
  void iconTintAndCache();
  void frameShades_data();
  void frameShades();
  void frameDefaultWidthFollowsWindow();
  void frameWithoutMarginCastsItsShade();
  void emptyScreenWithoutMessage();
  void expandSwitchTileSubtitle();
  void expandSwitchTileSwitchWritesHolder();
  void expandedStateSurvivesPageRebuild();
  void typingLimitLeavesStoredTextAlone();
  void textFitAudit_data();
  void textFitAudit();
  void wordKeyAudit_data();
  void wordKeyAudit();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstFrameKit::initTestCase() {
  // Isolates the environment before the load below, whose word table the later slots read through
  // getWord().
  m_env = test::isolateEnvironment("frame-kit");
  QVERIFY(test::await(rsys().load()));
}

void TstFrameKit::rgbw_data() {
  QTest::addColumn<quint32>("rgbw");
  QTest::addColumn<QColor>("color");
  // The bytes run red, green, blue, white from the top, and white becomes the alpha: 0xFF000080 is
  // full red at alpha 128.
  QTest::newRow("red at 128") << quint32(0xFF000080) << QColor(255, 0, 0, 128);
  QTest::newRow("white full") << quint32(0xFFFFFFFF) << QColor(255, 255, 255, 255);
  // The colour bytes must survive a white level of 0. Were this turned into plain transparent
  // black, the way back would give 0 and not 0x12345600.
  QTest::newRow("white level 0") << quint32(0x12345600) << QColor(0x12, 0x34, 0x56, 0);
  QTest::newRow("mixed") << quint32(0x0A141E28) << QColor(10, 20, 30, 40);
}

void TstFrameKit::rgbw() {
  QFETCH(quint32, rgbw);
  QFETCH(QColor, color);
  const QColor c = ZelmoStyle::convRgbw(rgbw);
  // Compares the packed 8-bit values, because QColor's own comparison also looks at the colour
  // model and at 16-bit channels.
  QCOMPARE(c.rgba(), color.rgba());
  // The way back must restore the very number, so the two conversions are held to be exact
  // inverses for these rows.
  QCOMPARE(ZelmoStyle::reverseRgbw(c), rgbw);
  // None is transparent, not black.
  QCOMPARE(ZelmoStyle::convRgbw(std::nullopt).rgba(), QColor(0, 0, 0, 0).rgba());
}

void TstFrameKit::textStylesInPixels() {
  // pixelSize() is -1 for a font sized in points, so this also proves that the styles are set in
  // pixels.
  QCOMPARE(ZelmoStyle::std.font().pixelSize(), 14);
  QCOMPARE(ZelmoStyle::pageTitle.font().pixelSize(), 24);
  QCOMPARE(ZelmoStyle::pageTitle.font().weight(), QFont::DemiBold);
  QCOMPARE(ZelmoStyle::unit.color, ZelmoColors::fontGray);
  // An invalid colour means that the style brings none of its own, unlike unit above.
  QVERIFY(!ZelmoStyle::std.color.isValid());
  // Order matters here: Qt tries the families from the first on and takes later ones for letters
  // the earlier ones lack.
  QCOMPARE(ZelmoStyle::bodyFamilies().first(), QString("Inter"));
  QVERIFY(ZelmoStyle::bodyFamilies().contains("Zelmo Sans Thai"));
}

// Crosses three languages with six styles into 18 rows. A style travels as two plain ints, size
// and weight, from which boldAsInLatin() builds it again.
void TstFrameKit::boldAsInLatin_data() {
  QTest::addColumn<QString>("language");
  QTest::addColumn<int>("size");
  QTest::addColumn<int>("weight");
  const std::pair<const char*, TextStyle> styles[] = {{"std", ZelmoStyle::std},
                                                      {"title", ZelmoStyle::title},
                                                      {"titleS", ZelmoStyle::titleS},
                                                      {"tileTitle", ZelmoStyle::tileTitle},
                                                      {"buttonLabel", ZelmoStyle::buttonLabel},
                                                      {"pageTitle", ZelmoStyle::pageTitle}};
  for (const char* language : {"THAI", "JP", "TW"})
    for (const auto& [name, style] : styles)
      QTest::addRow("%s %s", language, name) << QString::fromLatin1(language) << style.size << style.weight;
}

// A style draws bold in a language whose faces are regular and bold only exactly when it draws
// bold in English (the history rows' medium titles are not bold in either).
void TstFrameKit::boldAsInLatin() {
  QFETCH(QString, language);
  QFETCH(int, size);
  QFETCH(int, weight);
  const TextStyle style{size, weight};
  // Bold as the eye reads it: the face drawn is semi-bold or heavier (Inter's medium is not).
  const auto drawnBold = [](const QFont& f) { return QFontInfo(f).weight() >= QFont::DemiBold; };
  // QFontInfo describes the face that was really matched, not the one asked for. This is measured
  // before the language changes, since font() depends on the current language.
  const bool boldInEnglish = drawnBold(style.font());
  displayLocale().stringTable.setLang(language);
  const QFont font = style.font();
  const bool bold = drawnBold(font);
  // Goes back to English before the comparisons: a failing QCOMPARE leaves the function at once,
  // and the following rows would then start in the wrong language.
  displayLocale().stringTable.setLang(QStringLiteral("EN"));
  QCOMPARE(bold, boldInEnglish);
  // Here the weight asked for is checked, not the face found: a style of 600 must ask for 700 in
  // these languages, while one of 500 must not.
  QCOMPARE(font.weight() == QFont::Bold, weight >= QFont::DemiBold);
}

void TstFrameKit::getIcon_data() {
  QTest::addColumn<QString>("kind");
  // Values are kept as JSON text so that a row can tell the number 2 from the string "2", or give
  // null.
  QTest::addColumn<QString>("valueJson");
  QTest::addColumn<QString>("expected");  // "" means none
  QTest::newRow("mode T") << "mode"
                          << R"("T")"
                          << "assets/icons/air_conditioning.svg";
  QTest::newRow("mode unknown value") << "mode"
                                      << R"("Z")"
                                      << "";
  // "L" is a value that "vamount" knows, as the last row shows, so this row can fail to find an
  // icon through its kind alone.
  QTest::newRow("unknown kind") << "speed"
                                << R"("L")"
                                << "";
  // The table is keyed by text: the number 2 finds nothing, while the string "2" in the next row
  // finds its icon.
  QTest::newRow("flap number 2") << "flap"
                                 << "2"
                                 << "";
  QTest::newRow("flap text 2") << "flap"
                               << R"("2")"
                               << "assets/icons/flap2_2.svg";
  QTest::newRow("null value") << "mode"
                              << "null"
                              << "";
  QTest::newRow("vamount L") << "vamount"
                             << R"("L")"
                             << "assets/icons/fan2_1.svg";
}

void TstFrameKit::getIcon() {
  QFETCH(QString, kind);
  QFETCH(QString, valueJson);
  QFETCH(QString, expected);
  // parse() throws on malformed text, so each row must hold a complete JSON value, quotes included
  // for a string.
  const auto value = boost::json::parse(valueJson.toStdString());
  const auto icon = ZelmoIcons::getIcon(kind, value);
  // No icon is mapped to an empty string, the form in which the rows state it.
  QCOMPARE(icon.value_or(QString()), expected);
}

void TstFrameKit::iconTables() {
  const auto& list = ZelmoIcons::iconList();
  QCOMPARE(list.size(), size_t(15));
  // Adds up the entries of the 15 tables. A new icon in one of them changes this sum, and a new
  // table changes the count above as well.
  size_t entries = 0;
  for (const auto& [kind, map] : list) entries += map.size();
  QCOMPARE(entries, size_t(66));
  QCOMPARE(list.front().first, QString("mode"));
  QCOMPARE(list.back().first, QString("apu_mode"));
  QVERIFY(ZelmoIcons::getIconMap("fanstep5"));
  // The keys come back in the order they were entered, from low to high with A and Q last; a
  // sorted map would begin with "A".
  QCOMPARE(ZelmoIcons::getIconMap("fanstep5")->keys(), (QStringList{"L", "LM", "M", "MH", "H", "A", "Q"}));
  QVERIFY(!ZelmoIcons::getIconMap("nothing"));

  const auto& point = ZelmoIcons::pointIconMap();
  const auto& group = ZelmoIcons::groupIconMap();
  QCOMPARE(point.size(), size_t(53));
  QCOMPARE(group.size(), size_t(68));
  QCOMPARE(ZelmoIcons::sceneIconMap().size(), size_t(9));
  QCOMPARE(ZelmoIcons::guestRoomIconMap().size(), size_t(5));
  // First and last keys, together with the sizes above, pin the order of the table and not just
  // its content.
  QCOMPARE(point.keys().first(), QString("AC1.png"));
  QCOMPARE(point.keys().last(), QString("Question.png"));
  QCOMPARE(group.keys().first(), QString("DefaultGrp.png"));
  QCOMPARE(group.keys().at(16), QString("AC1.png"));
  // The crossings and the stored spelling are kept.
  QCOMPARE(*point.value("Light1.png"), QString("assets/icons/light_2.svg"));
  // The numbers in key and drawing differ on purpose: "Switch2.png" shows switch_1, so evening
  // them out would change the icon of a stored name.
  QCOMPARE(*point.value("Switch2.png"), QString("assets/icons/switch_1.svg"));
  QCOMPARE(*point.value("Dry.png"), *point.value("Humid.png"));
  // The misspelt name is the one the table must answer to. Correcting the key would leave points
  // stored under it without an icon, hence the check below that the usual spelling is absent.
  QCOMPARE(*point.value("AirPurifire.png"), QString("assets/icons/tobrel_air_purifier.svg"));
  QVERIFY(!point.contains("AirPurifier.png"));
  // Group and guest room differ for "Double.png"; both show the double bed for "Twin.png".
  QCOMPARE(*group.value("Twin.png"), QString("assets/icons/double_bed.svg"));
  QCOMPARE(*ZelmoIcons::guestRoomIconMap().value("Twin.png"), QString("assets/icons/double_bed.svg"));
  QCOMPARE(*ZelmoIcons::guestRoomIconMap().value("Double.png"), QString("assets/icons/twin_bed.svg"));
  QCOMPARE(*group.value("Double.png"), QString("assets/icons/double_bed.svg"));
}

void TstFrameKit::everyTableAssetIsAnIcon() {
  QStringList assets;
  for (const auto& [kind, map] : ZelmoIcons::iconList())
    for (const auto& [k, a] : map) assets << a;
  for (const IconMap* map : {&ZelmoIcons::pointIconMap(), &ZelmoIcons::groupIconMap(), &ZelmoIcons::sceneIconMap(),
                             &ZelmoIcons::guestRoomIconMap()})
    for (const auto& [k, a] : *map) assets << a;
  // The frame's own icons too.
  assets << "assets/icons/cross.svg"
         << "assets/icons/arrow_left.svg"
         << "assets/icons/question.svg"
         << "assets/icons/no_data.svg"
         << "assets/icons/add_to_favorite.svg"
         << "assets/icons/no_group.svg"
         << "assets/icons/no_scene.svg";
  // Several keys share one drawing, as "Dry.png" and "Humid.png" do, so duplicates are dropped and
  // a drawing is rendered once.
  assets.removeDuplicates();
  for (const QString& a : assets) {
    QVERIFY2(a.startsWith("assets/icons/") && a.endsWith(".svg"), qPrintable(a));
    // The tables hold paths without the resource prefix, so ":/" is put in front to open the file
    // directly. The pixmap check after it goes through the icon code with the plain path.
    QSvgRenderer r(":/" + a);
    QVERIFY2(r.isValid(), qPrintable(a));
    QVERIFY2(!ZelmoIcons::pixmap(a, {24, 24}).isNull(), qPrintable(a));
  }
  QVERIFY(!ZelmoIcons::exists("assets/icons/not_there.svg"));
  // An unknown asset gives a null pixmap, not a placeholder, so callers can test for it.
  QVERIFY(ZelmoIcons::pixmap("assets/icons/not_there.svg", {24, 24}).isNull());
}

void TstFrameKit::iconTintAndCache() {
  const QString asset = "assets/icons/ac_1.svg";
  const QPixmap tinted = ZelmoIcons::pixmap(asset, {48, 48}, ZelmoColors::active);
  QCOMPARE(tinted.size(), QSize(48, 48));
  const QImage img = tinted.toImage();
  int opaque = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      // Judges fully opaque pixels alone. On the smoothed edges the alpha is partial, and rounding
      // there can shift the colour a little.
      if (c.alpha() == 255) {
        ++opaque;
        QCOMPARE(c.rgb(), ZelmoColors::active.rgb());
      }
    }
  // Without this an empty drawing would pass, since the loop would then have compared no pixel.
  QVERIFY(opaque > 50);
  // Equal cache keys mean the same pixmap data, so the second call was served from the cache. The
  // next line shows that the tint is part of what the cache tells apart.
  QCOMPARE(ZelmoIcons::pixmap(asset, {48, 48}, ZelmoColors::active).cacheKey(), tinted.cacheKey());
  QVERIFY(ZelmoIcons::pixmap(asset, {48, 48}, ZelmoColors::alert).cacheKey() != tinted.cacheKey());
  // One side given: the other follows the drawing's proportions (the glyphs are square).
  auto icon = std::unique_ptr<IconView>(ZelmoIcons::icon(asset, {.height = 35}));
  // Only the height was given; a square drawing makes the width 35 too.
  QCOMPARE(icon->size(), QSize(35, 35));
}

void TstFrameKit::frameShades_data() {
  QTest::addColumn<QColor>("surface");
  QTest::addColumn<QColor>("light");
  QTest::addColumn<QColor>("dark");
  // The light shade is cut off at 255: 241 scaled up would pass it, so it ends as plain white,
  // while the dark shade stays tinted.
  QTest::newRow("background") << QColor("#F1F3F6") << QColor("#FFFFFF") << QColor("#B2B4B6");
  QTest::newRow("white") << QColor("#FFFFFF") << QColor("#FFFFFF") << QColor("#BCBCBC");
  // Scaling leaves zero at zero, so black has no visible shades.
  QTest::newRow("black") << QColor("#000000") << QColor("#000000") << QColor("#000000");
  // No channel reaches the limit here, so the factors can be read off: 200 becomes 229 and 148,
  // about 1.145 and 0.74 times the surface, and the other two channels follow suit.
  QTest::newRow("mid") << QColor(100, 200, 10) << QColor(114, 229, 11) << QColor(74, 148, 7);
}

void TstFrameKit::frameShades() {
  QFETCH(QColor, surface);
  QFETCH(QColor, light);
  QFETCH(QColor, dark);
  Frame frame({}, {.color = surface});
  QCOMPARE(frame.lightShade(), light);
  QCOMPARE(frame.darkShade(), dark);
}

void TstFrameKit::frameDefaultWidthFollowsWindow() {
  auto root = test::shownRoot({1000, 700});
  auto* page = new ZelmoPage;
  root->setScreen(page);
  settle();
  auto* frame = new Frame({new QLabel("x")}, {.margin = QMargins(10, 10, 10, 10)});
  auto* sized = new Frame({}, {.width = 200});
  // The frames get their parent after construction, and the default width must still be found from
  // the window. setParent() also hides a widget, hence the show() calls.
  frame->setParent(page);
  sized->setParent(page);
  frame->show();
  sized->show();
  settle();
  // Nine tenths of the window's 1000, plus the margins of 10 on either side. After the resize to
  // 600 the same rule gives 540 + 20.
  QCOMPARE(frame->sizeHint().width(), 900 + 20);
  // The face is the frame's actual width less its side margins; the hint plays no part in it.
  QCOMPARE(frame->faceRect().size().width(), frame->width() - 20);
  root->resize(600, 700);
  settle();
  QCOMPARE(frame->sizeHint().width(), 540 + 20);
  // A frame without a margin has none: the face fills it.
  QCOMPARE(sized->sizeHint().width(), 200);
  QCOMPARE(sized->faceRect(), sized->rect());
}

void TstFrameKit::frameWithoutMarginCastsItsShade() {
  // The frame fills its box exactly; its shade falls on the widget around it, also when
  // the frame sits inside a control that it fills.
  QWidget outer;
  // The outer widget paints a known background itself, so that the pixels around the frame can be
  // judged against it.
  outer.setAutoFillBackground(true);
  QPalette pal = outer.palette();
  pal.setColor(QPalette::Window, ZelmoColors::background);
  outer.setPalette(pal);
  outer.resize(200, 100);
  auto* control = new QWidget(&outer);
  // Covers x 50 to 149 and y 30 to 69 of the outer widget. The pixels read further down, (100, 71)
  // and (100, 28), thus lie two rows below and two rows above it, at its middle.
  control->setGeometry(50, 30, 100, 40);
  auto* frame = new Frame({}, {.width = 100});
  frame->setParent(control);
  frame->setGeometry(0, 0, 100, 40);
  outer.show();
  settle();
  // The control is filled by the frame and has no room for a shade, so the host has to be the next
  // widget out.
  QCOMPARE(frame->shadeHost(), &outer);
  const QImage img = outer.grab().toImage();
  const QColor below = img.pixelColor(100, 71);  // just under the face: the dark shade
  const QColor above = img.pixelColor(100, 28);  // just over it: the light one
  const QColor away = img.pixelColor(5, 5);
  QCOMPARE(away.rgb(), ZelmoColors::background.rgb());
  // Compares lightness instead of exact colours, because a shade blends into the background and
  // its value depends on the distance.
  QVERIFY2(below.lightness() < away.lightness(), qPrintable(below.name()));
  QVERIFY2(above.lightness() > away.lightness(), qPrintable(above.name()));
}

void TstFrameKit::emptyScreenWithoutMessage() {
  EmptyScreen empty("assets/icons/no_data.svg", "no_data_found", QString(), 400);
  QCOMPARE(empty.findChild<QLabel*>("emptyTitle")->text(), rsys().getWord("no_data_found"));
  // The message label exists even without a message, with empty text, so code that looks it up by
  // name still finds it.
  QCOMPARE(empty.findChild<QLabel*>("emptyMessage")->text(), QString());
  QCOMPARE(empty.findChild<IconView*>("emptyIcon")->width(), 80);
  QCOMPARE(empty.findChild<IconView*>("emptyIcon")->color(), ZelmoColors::active);
  QCOMPARE(empty.sizeHint().width(), 400);
}

void TstFrameKit::expandSwitchTileSubtitle() {
  auto root = test::shownRoot();
  auto* page = new TilePage;
  root->setScreen(page);
  settle();
  QPointer<ExpandSwitchTile> tile = page->tile;
  auto* label = tile->findChild<QLabel*>("tileSubtitle");
  // The page already holds "cool", so the empty text comes from the switch and not from a missing
  // value.
  QCOMPARE(tile->subtitle(), QString());  // switched off: empty although the content has a value
  page->include.set(true);
  settle();
  QCOMPARE(tile->subtitle(), rsys().getWord("cool"));
  page->mode.set("heat");  // switched on: follows every change of the content's value
  settle();
  QCOMPARE(tile->subtitle(), rsys().getWord("heat"));
  page->include.set(false);
  // Written in the same go as the switch: the tile has to cope with both changes at once, and the
  // word for "fan" must not appear.
  page->mode.set("fan");
  settle();
  QCOMPARE(tile->subtitle(), QString());
  // All in place: the same tile and the same label throughout.
  QCOMPARE(page->tile, tile);
  QCOMPARE(tile->findChild<QLabel*>("tileSubtitle"), label);

  // Without content: empty subtitle whatever the switch says, empty body when expanded.
  auto* bare = new TilePage;
  // Set before the page goes on screen, because build() decides there whether the tile gets
  // content.
  bare->withContent = false;
  bare->include.set(true);
  root->setScreen(bare);
  settle();
  QCOMPARE(bare->tile->subtitle(), QString());
  bare->tile->setExpanded(true);
  settle();
  QVERIFY(!bare->tile->findChild<ModeControl*>());
  // The body widget is still there but stays hidden, so expanding a tile without content opens no
  // empty gap.
  QVERIFY(!bare->tile->findChild<QWidget*>("tileBody")->isVisible());
}

void TstFrameKit::expandSwitchTileSwitchWritesHolder() {
  auto root = test::shownRoot();
  auto* page = new TilePage;
  root->setScreen(page);
  settle();
  auto* sw = page->tile->findChild<StdSwitch*>("tileSwitch");
  QVERIFY(sw && !sw->value());
  QTest::mouseClick(sw, Qt::LeftButton);
  // Checked without a settle() in between: the click must write the holder at once. The switch
  // itself is checked after one, when the change has come back from the holder.
  QVERIFY(page->include.value());
  settle();
  // The write must not replace the switch, or the pointer used for the second click would no
  // longer be the one on screen.
  QCOMPARE(page->tile->findChild<StdSwitch*>("tileSwitch"), sw);
  QVERIFY(sw->value());
  QTest::mouseClick(sw, Qt::LeftButton);
  QVERIFY(!page->include.value());
  // Written from elsewhere, the switch follows.
  page->include.set(true);
  // Here the change runs the other way, from holder to switch, and needs the events to be handled
  // first.
  settle();
  QVERIFY(sw->value());
}

void TstFrameKit::expandedStateSurvivesPageRebuild() {
  auto root = test::shownRoot();
  auto* page = new TilePage;
  root->setScreen(page);
  settle();
  QPointer<ExpandSwitchTile> first = page->tile;
  QVERIFY(!first->isExpanded());  // collapsed when first shown
  auto* row = first->findChild<QWidget*>("tileTitleRow");
  // Aims near the top left corner of the row; without a point mouseClick() would hit its middle.
  QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(10, 10));
  settle();
  QVERIFY(first->isExpanded());
  QVERIFY(first->findChild<ModeControl*>()->isVisible());
  // Asks for a refresh and changes the content's value as well, so the expanded state has to
  // outlast both.
  page->refreshPage();
  page->mode.set("heat");
  settle();
  QCOMPARE(page->tile, first);  // the same tile, still expanded
  QVERIFY(first->isExpanded());
  QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(10, 10));
  // The state flips with the click itself, while the visibility of the content is checked after
  // settle().
  QVERIFY(!first->isExpanded());
  settle();
  // Still found after collapsing: the content is hidden, not destroyed.
  QVERIFY(!first->findChild<ModeControl*>()->isVisible());
}

void TstFrameKit::typingLimitLeavesStoredTextAlone() {
  QLineEdit edit;
  TypingLimit::install(&edit, 30);
  // 45 characters against a limit of 30. QLineEdit's own maxLength would cut such a text when it
  // is set, which the next comparison rules out.
  const QString stored(45, QChar('n'));
  edit.setText(stored);  // a stored longer name is shown whole
  QCOMPARE(edit.text(), stored);
  // A name over the limit must not count as invalid input either, or a form could refuse text the
  // user never touched.
  QVERIFY(edit.hasAcceptableInput());
  QTest::keyClick(&edit, Qt::Key_X);
  QCOMPARE(edit.text(), stored);  // typing cannot make it longer
  QTest::keyClick(&edit, Qt::Key_Backspace);
  // 44 is still over the limit, but a shorter text is accepted. The next key is refused, so an
  // overlong text can shrink and not grow.
  QCOMPARE(edit.text().size(), 44);  // shortening works
  QTest::keyClick(&edit, Qt::Key_X);
  QCOMPARE(edit.text().size(), 44);

  edit.setText("abc");
  // 3 + 27 reaches the limit exactly, and the last of these keys must still be taken; the one
  // after it is the 31st and is refused.
  QTest::keyClicks(&edit, QString(27, QChar('d')));
  QCOMPARE(edit.text().size(), 30);
  QTest::keyClick(&edit, Qt::Key_E);
  QCOMPARE(edit.text().size(), 30);
  // Code points: a Thai letter with its tone mark is two characters.
  QCOMPARE(TypingLimit::characterCount(QString::fromUtf8("ก่า")), 3);
}

namespace {
// Draws its text as a painted control does: optionally cut with an ellipsis, or scaled.
class PaintedText : public QWidget {
 public:
  PaintedText(QString text, bool elide, double scale) : m_text(std::move(text)), m_elide(elide), m_scale(scale) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(ZelmoStyle::std.font());
    p.scale(m_scale, m_scale);
    // The metrics are the painter's, so the font has to be set before this line for the cut to
    // match what is drawn.
    const QString shown = m_elide ? p.fontMetrics().elidedText(m_text, Qt::ElideRight, width()) : m_text;
    // The painter is already scaled, so the rectangle is divided by the same factor to cover the
    // widget again: at 0.7 a width of 200 becomes about 286.
    p.drawText(QRectF(0, 0, width() / m_scale, height() / m_scale), Qt::AlignLeft | Qt::AlignVCenter, shown);
  }

 private:
  QString m_text;
  bool m_elide;
  double m_scale;
};
}  // namespace

void TstFrameKit::textFitAudit_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<int>("width");
  QTest::addColumn<QString>("fault");  // start of the fault line; empty: fits
  QTest::newRow("label that fits") << "label" << 200 << "";
  QTest::newRow("label cut by its width") << "label" << 40 << "outside";
  QTest::newRow("painted text that fits") << "painted" << 200 << "";
  QTest::newRow("painted text cut with an ellipsis") << "elided" << 60 << "cut";
  // This word ends in an ellipsis by itself. With room to spare it must not be taken for a cut
  // text.
  QTest::newRow("painted word that ends in an ellipsis") << "loading" << 200 << "";
  QTest::newRow("painted text squeezed") << "scaled" << 200 << "shrunk";
}

// The gallery check sees text that does not fit its control, and only that.
void TstFrameKit::textFitAudit() {
  QFETCH(QString, kind);
  QFETCH(int, width);
  QFETCH(QString, fault);
  QWidget window;
  window.resize(300, 60);
  const QString text =
      kind == QLatin1String("loading") ? rsys().getWord(QStringLiteral("loading")) : QStringLiteral("Guardar cambios");
  QWidget* control = nullptr;
  if (kind == QLatin1String("label")) {
    auto* label = ZelmoStyle::text(text, ZelmoStyle::std);
    label->setParent(&window);
    control = label;
  } else {
    // "painted" and "loading" take neither option and are drawn in full; elision and scaling are
    // tried separately, so a fault has one cause.
    control = new PaintedText(text, kind == QLatin1String("elided"), kind == QLatin1String("scaled") ? 0.7 : 1.0);
    control->setParent(&window);
  }
  control->setGeometry(10, 10, width, 30);
  window.show();
  settle();
  const QStringList faults = test::textFitFaults(&window);
  // A row that fits allows no fault at all. The others demand exactly one of the named sort, so a
  // second report for the same text fails too.
  if (fault.isEmpty())
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
  else
    QVERIFY2(faults.size() == 1 && faults.first().startsWith(fault), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TstFrameKit::wordKeyAudit_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("refused");
  QTest::newRow("label in words") << "label"
                                  << "Device: Büro Nord" << false;
  // The key stands behind ordinary words, so comparing the whole text with the table would not
  // find it.
  QTest::newRow("label holding a key after its words") << "label"
                                                       << "Device: sel_device" << true;
  QTest::newRow("label that is a key") << "label"
                                       << "sel_device" << true;
  // Looks like a key but is none: an underscore alone must not be enough to refuse a text.
  QTest::newRow("label with an underscore that is no key") << "label"
                                                           << "report_2026.csv" << false;
  QTest::newRow("button described in words") << "description"
                                             << "Set point: 24.0" << false;
  // The key is followed by a comma, so it has to be found apart from the punctuation next to it.
  QTest::newRow("button described by a key") << "description"
                                             << "sp_up, 24.0" << true;
  QTest::newRow("button named with a key inside") << "name"
                                                  << "Comparison: sel_device" << true;
}

// The gallery's accessibility check refuses a snake_case word key wherever a reader would
// hear it: in a name, a text or a description, whole or as a part.
void TstFrameKit::wordKeyAudit() {
  QFETCH(QString, kind);
  QFETCH(QString, text);
  QFETCH(bool, refused);
  // Makes sure that "sel_device" is a key with a word of its own; if it were not, the rows that
  // expect a refusal would prove nothing.
  QVERIFY(rsys().getWord(QStringLiteral("sel_device")) != QLatin1String("sel_device"));
  QWidget window;
  window.resize(300, 60);
  auto* column = new QVBoxLayout(&window);
  if (kind == QLatin1String("label")) {
    column->addWidget(ZelmoStyle::text(text, ZelmoStyle::std));
  } else {
    // Starts with a proper name, so in the description rows the description is the one text that
    // can be at fault.
    auto* button = new QPushButton(QStringLiteral("Save"));
    if (kind == QLatin1String("name")) {
      // A button without an explicit accessible name is announced by its text, so setting the text
      // sets the name.
      button->setText(text);
    } else {
      button->setAccessibleDescription(text);
    }
    column->addWidget(button);
  }
  window.show();
  settle();
  const QStringList faults = test::accessibilityFaults(&window);
  // A refused text needs at least one fault that speaks of a word key, and others may stand beside
  // it; an accepted one must raise no fault of whatever kind.
  if (refused)
    QVERIFY2(!faults.filter(QStringLiteral("word key")).isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
  else
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

ZELMO_TEST_MAIN(TstFrameKit)

}  // namespace tst_frame_kit

#include "tst_frame_kit.moc"
