// A gallery of the kit's buttons, switches, marks, radio choices, tabs, inputs and popup
// choosers, in the wide and the narrow window and in English, Japanese and Thai, grabbed
// to PNG for a look by eye; plus an open menu and an open drum sheet.
#include "support/test_main.h"
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "ZelmoPage/global_access.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "ZelmoWidget/kit/popup_selector.h"
#include "ZelmoWidget/kit/radio.h"
#include "ZelmoWidget/kit/selection_buttons.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "ZelmoWidget/kit/switches.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "frame_support.h"
#include "support/test_paths.h"
#include "support/test_support.h"
#include "a11y_audit.h"

namespace tst_kit_gallery_a {

using namespace zelmo;
using zelmo::test::settle;

namespace {

// Items keep their own width at the left: the closing stretch takes the spare room, and each one
// is centred vertically, so controls of different heights share a middle line. The row has no
// parent yet. It gets one when a frame's layout takes it in, and its layout in turn makes the
// items its children.
QWidget* row(const QList<QWidget*>& items, int spacing = 12) {
  auto* w = new QWidget;
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(spacing);
  for (QWidget* i : items) l->addWidget(i, 0, Qt::AlignVCenter);
  l->addStretch(1);
  return w;
}

// A sample control named by the word of the label a page would show beside it.
template <class W>
W* named(W* control, const char* labelKey) {
  // The word is looked up once, here, so the language has to be in force before the control is
  // built.
  nameByLabel(control, rsys().getWord(QString::fromLatin1(labelKey)));
  return control;
}

// A section heading. The key goes through the string table at build time, so the heading is in
// whatever language was set before buildGallery ran.
QWidget* caption(const QString& key) {
  auto* l = ZelmoStyle::text(rsys().getWord(key), ZelmoStyle::titleS, ZelmoColors::fontGray);
  l->setContentsMargins(2, 4, 0, 0);
  return l;
}

// The holders the gallery's controls show, as a page would own them.
struct Holders {
  // The controls are built on references and pointers to these holders. Both tests therefore
  // declare their Holders before the root window, so that the window and the controls in it are
  // destroyed first.
  Observable<bool> defrost{true};
  Observable<bool> lock{false};
  Observable<QString> fanStep{"M"};
  // The starting values are picked to match entries built further down, so that the pictures show
  // a choice already made: "C" is a key of kModes, "M" in fanStep is a key of kFanSteps, "B" in
  // controller is the second radio tile and "3" in month is "Mar".
  Observable<QString> mode{"C"};
  Observable<QColor> colour{QColor(0x26, 0xC4, 0xFF)};
  Observable<bool> accept{true};
  Observable<bool> favourite{true};
  Observable<QString> controller{"B"};
  Observable<QString> search{"name"};
  Observable<int> tab{1};
  Observable<int> manyTabs{0};
  Observable<QString> user{""};
  Observable<QString> password{""};
  Observable<QString> name{"Meeting room 3"};
  Observable<QString> level{"22.5"};
  Observable<QString> language{"EN"};
  Observable<QString> site{""};
  Observable<QString> month{"3"};
  Observable<QString> year{"2026"};
};

const IconMap kModes{{"C", "assets/icons/cooling.svg"},
                     {"H", "assets/icons/sun.svg"},
                     {"F", "assets/icons/fan.svg"},
                     {"D", "assets/icons/dry.svg"},
                     {"A", "assets/icons/auto_colour.svg"}};
const IconMap kFanSteps{
    {"L", "assets/icons/fan3_1.svg"}, {"M", "assets/icons/fan3_2.svg"}, {"H", "assets/icons/fan3_3.svg"}};

// The page together with the few controls a test opens by hand. The controls are plain pointers
// into the page's widget tree, so they are good only while the page lives.
struct Gallery {
  QWidget* page = nullptr;
  ZelmoPopupMenu* languageMenu = nullptr;
  PopupSelector* monthDrum = nullptr;
  RgbButton* rgb = nullptr;
};

// Builds the whole page for one layout. Every word is resolved during this call, so set the
// language and the font first. The holders in h must stay alive as long as the page does.
Gallery buildGallery(Holders& h, bool wide) {
  Gallery g;
  g.page = new QWidget;
  auto* grid = new QGridLayout(g.page);
  grid->setContentsMargins(16, 16, 16, 16);
  grid->setHorizontalSpacing(16);
  grid->setVerticalSpacing(16);
  // The widths are fitted to the window sizes the tests ask for. Wide: two frames of 600, a gap of
  // 16 and margins of 2 x 16 make 1248, inside 1280. Narrow: 380 + 32 = 412, inside 420. Change a
  // width here and the window size in grab() has to follow.
  const int frameWidth = wide ? 600 : 380;
  int at = 0;
  // Puts a caption and its items in a frame, then places the frame by the running count `at`. In
  // the wide layout the count fills rows of two: the third section (at = 2) lands in row 1, column
  // 0. In the narrow layout each section gets a row of its own in column 0. The order of the calls
  // is therefore the order on the page.
  auto section = [&](const QString& key, const QList<QWidget*>& items) {
    QList<QWidget*> col{caption(key)};
    col << items;
    auto* f = new Frame(col, {.padding = QMargins(16, 10, 16, 14), .width = frameWidth});
    f->layout()->setSpacing(10);
    // Aligned to the top left so that a short frame keeps its own height beside a taller neighbour
    // instead of being stretched to match it.
    grid->addWidget(f, wide ? at / 2 : at, wide ? at % 2 : 0, Qt::AlignTop | Qt::AlignLeft);
    ++at;
  };

  // Buttons.
  section(
      "save",
      {row({new ZelmoButton("ok", {.callback = [] {}, .width = 100, .height = 40, .margin = QMargins(4, 4, 4, 4)}),
            new ZelmoButton("save", {.callback = [] {},
                                     .color = ZelmoColors::active,
                                     .width = 100,
                                     .height = 40,
                                     .labelStyle = ZelmoStyle::buttonLabel,
                                     .margin = QMargins(4, 4, 4, 4)}),
            new ZelmoButton("delete", {.width = 100, .height = 40, .margin = QMargins(4, 4, 4, 4)})},
           8),
       new ZelmoTextButton("no_fav_group", {.leading = ZelmoIcons::icon("assets/icons/default_group.svg",
                                                                        {.color = ZelmoColors::active, .width = 24}),
                                            .chevron = true,
                                            .onTap = [] {}}),
       new ZelmoTextButton("conf_save", {.onTap = [] {}, .maxLines = 1}),
       row({named(new StdIconButton(
                      "assets/icons/cooling.svg", [] {}, 24, ZelmoColors::fontBlack),
                  "cool"),
            named(new StdIconButton(
                      "assets/icons/sun.svg", [] {}, 24, ZelmoColors::heat),
                  "heat"),
            new StdIconButton(
                "assets/icons/cross.svg", [] {}, 24, ZelmoColors::fontGray)},
           4)});
  // The first button and the small fan button share h.defrost, so one holder drives both and the
  // picture shows the same state in a labelled and an unlabelled form.
  section("mode", {row({new IconStateButton(h.defrost, "assets/icons/cooling.svg", 60,
                                            {.activeLabel = "on", .inactiveLabel = "off"}),
                        new IconStateButton(h.lock, "assets/icons/lock_1.svg", 60,
                                            {.activeLabel = "open", .inactiveLabel = "lock"}),
                        new IconSelectButton(h.fanStep, {}, kFanSteps, {.label = "fanstep", .width = 60}),
                        named(new IconStateButton(h.defrost, "assets/icons/fan.svg", 40), "fan"),
                        g.rgb = new RgbButton(h.colour)},
                       10),
                   new SelectionButtons(h.mode, kModes, h.mode.value())});

  // Switches, marks and choices.
  section("on",
          {row({new ZelmoSwitch({}, true, "off", "on"), new ZelmoSwitch({}, false, "clear", "occur")}, 14),
           row({named(new StdSwitch({}, true), "interlock"), named(new StdSwitch({}, false), "schedule")}, 14),
           row({named(new CheckBox(&h.accept), "conf_terms_conditions"),
                named(new CheckBox(nullptr, false), "schedule"), new HeartBox(true, &h.favourite),
                [] {
                  // This heart has no holder and no label beside it, so it is given its accessible
                  // name by hand. The immediately called lambda lets that extra statement sit
                  // inside the item list.
                  auto* heart = new HeartBox(false);
                  heart->setAccessibleName(rsys().getWord(QStringLiteral("fav_settings")));
                  return heart;
                }()},
               16),
           new RadioSelector({"name", "location"}, h.search), new TabSelection({"cool", "heat", "fan", "mode"}, h.tab),
           new TabSelection({"cool", "heat", "fan", "mode", "fanstep", "location"}, h.manyTabs)});
  // Two lines of text for a radio choice. Both are shown as given, without a look-up in the string
  // table, so they read the same in each language.
  auto tile = [](const QString& title, const QString& sub) {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    l->addWidget(ZelmoStyle::text(title, ZelmoStyle::tileTitle, ZelmoColors::fontBlack));
    l->addWidget(ZelmoStyle::text(sub, ZelmoStyle::message, ZelmoColors::fontGray));
    return w;
  };
  section("location", {new RadioButtons(h.controller, {{"A", tile("Controller 1", "192.168.0.10"), true},
                                                       {"B", tile("Controller 2", "192.168.0.11"), true},
                                                       {"C", tile("Controller 3", "192.168.0.12"), false}})});

  // Inputs.
  auto* pw = new ZelmoTextInput(std::nullopt, &h.password,
                                {.hasElevation = true, .hintText = "passwd", .password = true, .width = 300});
  // The field is built without a starting text and filled through its editor, so the picture shows
  // a password field holding text instead of the hint.
  pw->editor()->setText("secret");
  section("usrname",
          {new ZelmoTextInput(std::nullopt, &h.user, {.hasElevation = true, .hintText = "usrname", .width = 300}), pw,
           named(new ZelmoTextInput(h.name.value(), &h.name, {.counter = true, .hasElevation = true}), "name"),
           named(new ZelmoTextInput(QStringLiteral("Tariff zone A"), nullptr, {.length = 50}), "location"),
           named(new ZelmoTextInput(QStringLiteral("read only"), nullptr, {.hasElevation = true, .readOnly = true}),
                 "ver_info"),
           row({named(new ValueInput(h.level, h.level.value(), 20), "value"),
                named(new ValueInput(h.level, "", 20), "value")},
               12)});

  // Popup choosers.
  const std::vector<PopupMenuEntry> languages{{.key = "title", .label = "Site 7"},
                                              {.key = "sep"},
                                              {.key = "EN", .label = "English"},
                                              {.key = "JP", .label = "日本語"},
                                              {.key = "THAI", .label = "ไทย"}};
  // The 40 taken off keeps the menu inside its frame: the frame's padding uses 16 + 16 = 32, which
  // leaves 568 of 600, and the menu takes 560. In the narrow layout it is 340 of 348.
  g.languageMenu =
      new ZelmoPopupMenu(h.language, h.language.value(), languages, {.isKeyword = false, .width = frameWidth - 40});
  const std::vector<PopupMenuEntry> sites{
      {.key = "A", .label = "no_group", .icon = "assets/icons/building.svg", .iconColor = ZelmoColors::active}};
  // The starting key is empty and matches no entry in sites, so this menu stands for the state
  // before a choice is made, with a hint set for it.
  auto* siteMenu = new ZelmoPopupMenu(h.site, "", sites, {.hintText = "location", .width = frameWidth - 40});
  const PopupSelector::Entries months{{"1", "Jan"}, {"2", "Feb"}, {"3", "Mar"}, {"4", "Apr"}, {"5", "May"}};
  // The starting key repeats the value in h.month. Change one and the other has to change with it,
  // or the drum and its holder start out apart.
  g.monthDrum = new PopupSelector("3", months, {.drum = true, .selectedKey = &h.month, .width = 110});
  auto* modeMenu = new PopupSelector("cool", {{"cool", "cool"}, {"heat", "heat"}, {"fan", "fan"}}, {.width = 140});
  // Each drop-down is read by the label a page gives it, then its choice.
  nameByLabel(modeMenu, rsys().getWord("mode"));
  nameByLabel(g.languageMenu, rsys().getWord("lang"));
  nameByLabel(siteMenu, rsys().getWord("site_location"));
  nameByLabel(g.monthDrum, rsys().getWord("month"));
  section("name", {g.languageMenu, siteMenu, row({modeMenu, g.monthDrum}, 12)});
  // rowCount() is the first row past the last section, 3 in the wide layout and 6 in the narrow.
  // Giving that empty row all the stretch gathers the spare height below the sections. The column
  // stretch on the next line does the same at the right, past two columns or one.
  grid->setRowStretch(grid->rowCount(), 1);
  grid->setColumnStretch(wide ? 2 : 1, 1);
  return g;
}

}  // namespace

class TstKitGalleryA : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void grab_data();
  void grab();
  void openChoosers();

 private:
  // Held for the whole run, because a QTemporaryDir deletes its directory when it is destroyed.
  std::unique_ptr<QTemporaryDir> m_env;
};

// The environment is isolated before rsys().load(), so that nothing is loaded ahead of it. A
// failed load ends the run here, since Qt Test skips the test functions when initTestCase fails,
// and no picture is taken with words missing.
void TstKitGalleryA::initTestCase() {
  m_env = test::isolateEnvironment("kit-gallery-a");
  QVERIFY(test::await(rsys().load()));
  QApplication::setFont(ZelmoStyle::bodyFont());
}

// One row is one picture. The language and the width both go into the file name, so each pair may
// appear only once or a later row would overwrite an earlier picture.
void TstKitGalleryA::grab_data() {
  QTest::addColumn<QString>("language");
  QTest::addColumn<bool>("wide");
  QTest::newRow("EN wide") << "EN" << true;
  QTest::newRow("EN narrow") << "EN" << false;
  QTest::newRow("JP wide") << "JP" << true;
  QTest::newRow("JP narrow") << "JP" << false;
  QTest::newRow("THAI narrow") << "THAI" << false;
}

void TstKitGalleryA::grab() {
  QFETCH(QString, language);
  QFETCH(bool, wide);
  // Has to come before buildGallery, which fetches its words while building and would otherwise
  // use the language of the row before.
  displayLocale().stringTable.setLang(language);
  QApplication::setFont(ZelmoStyle::bodyFont());
  // Declared ahead of root, so it is destroyed after the window and the controls that refer to it.
  Holders h;
  auto root = test::shownRoot(wide ? QSize(1280, 1180) : QSize(420, 2060));
  root->setScreen(buildGallery(h, wide).page);
  settle();
  root->setFocus();   // no focus ring in the picture
  QTest::qWait(200);  // switches slide into place
  const QString dir = zelmo::test::galleryDir();
  // The row "JP narrow" gives kit_a_jp_narrow.png.
  const QString file = QStringLiteral("%1/kit_a_%2_%3.png").arg(dir, language.toLower(), wide ? "wide" : "narrow");
  // save() returns false when the file cannot be written, so a missing or read-only folder fails
  // the test instead of going unnoticed.
  QVERIFY(root->grab().toImage().save(file));
  ZELMO_VERIFY_ACCESSIBLE(root);
  // A rough check that something was drawn: a blank window compresses to a small PNG, while a page
  // full of text and icons takes far more than 20000 bytes.
  QVERIFY(QFileInfo(file).size() > 20000);
  // Put back for openChoosers, which runs after the last row and sets no language of its own.
  displayLocale().stringTable.setLang(QStringLiteral("EN"));
}

// Opens three choosers in turn over one page, with a picture and an accessibility check of each.
// The steps depend on each other: a chooser has to be closed before the next one opens, or the
// next picture would show both.
void TstKitGalleryA::openChoosers() {
  Holders h;
  auto root = test::shownRoot({1280, 1180});
  const Gallery g = buildGallery(h, true);
  root->setScreen(g.page);
  settle();
  QTest::qWait(200);  // switches slide into place
  const QString dir = zelmo::test::galleryRoot();
  QVERIFY(g.languageMenu->openMenu());
  settle();
  QVERIFY(root->grab().toImage().save(dir + "/kit_a_menu_open.png"));
  ZELMO_VERIFY_ACCESSIBLE(root);
  // The chooser just opened is the navigator's top entry, so this closes the chooser and leaves
  // the page under it in place. The settle() after it lets the closing finish before the next one
  // opens.
  root->navigator()->top()->close();
  settle();
  QVERIFY(g.monthDrum->openChooser());
  // The drum gets a short real wait as well as settle(), so that it has come to rest before the
  // grab.
  QTest::qWait(50);
  settle();
  QVERIFY(root->grab().toImage().save(dir + "/kit_a_drum_open.png"));
  ZELMO_VERIFY_ACCESSIBLE(root);
  root->navigator()->top()->close();
  settle();
  QVERIFY(g.rgb->openPicker());
  settle();
  QVERIFY(root->grab().toImage().save(dir + "/kit_a_colour_open.png"));
  ZELMO_VERIFY_ACCESSIBLE(root);
  root->navigator()->top()->close();
  settle();
}

ZELMO_TEST_MAIN(TstKitGalleryA)

}  // namespace tst_kit_gallery_a

#include "tst_kit_gallery_a.moc"
