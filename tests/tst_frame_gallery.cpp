// A gallery of the frame's controls on one screen, grabbed to PNG for a look by eye:
// the side-menu frame with a page in its pane, panels, tiles, buttons, icons, dialogs,
// a bottom sheet, the waiting indicator and the words of all ten languages.
#include "support/test_main.h"
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include "a11y_audit.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/expand_switch_tile.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_page_with_side_menu.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "frame_support.h"
#include "support/test_paths.h"
#include "support/test_support.h"

namespace tst_frame_gallery {

using namespace zelmo;
using zelmo::test::settle;

namespace {

// Adds the items with stretch 0 and ends with a stretch of 1, so that spare width collects at the
// right and the items keep to the left at their own widths. The layout makes them children of the
// returned widget, which has no parent yet: the caller has to place it somewhere.
QWidget* row(const QList<QWidget*>& items, int spacing = 12, Qt::Alignment align = Qt::AlignVCenter) {
  auto* w = new QWidget;
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(spacing);
  for (QWidget* i : items) l->addWidget(i, 0, align);
  l->addStretch(1);
  return w;
}

// Has no closing stretch, unlike row(): spare height is shared out among the items instead of
// collecting at the end.
QWidget* column(const QList<QWidget*>& items, int spacing = 8) {
  auto* w = new QWidget;
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(spacing);
  for (QWidget* i : items) l->addWidget(i);
  return w;
}

// The mode chooser of the expanded tile: three icons, the chosen one in the accent colour.
class ModeChooser : public ZelmoWidget {
 public:
  // Keeps a reference to the page's observable, so a click here writes the value the page owns and
  // no copy has to be kept in step.
  explicit ModeChooser(Observable<QString>& mode) : m_mode(mode) {}
  // The stored value doubles as a word key. It is read through ref.watch, not once, so that the
  // tile's subtitle can follow later writes.
  QString getSubtitleOutput(StateRef& ref) override { return rsys().getWord(ref.watch(m_mode)); }

 protected:
  QWidget* build() override {
    ZelmoWidget::build();
    // With no value the key becomes an empty string, which equals none of the three below, so no
    // icon is drawn as chosen.
    const QString current = read(m_mode).value_or(QString());
    QList<QWidget*> buttons;
    for (const QString key : {"cool", "heat", "fan"}) {
      // Fan is the fallback of this choice: "heat" gives "H", but a fourth key added to the loop
      // would get "F" as well.
      const QString code = key == "cool" ? "C" : key == "heat" ? "H" : "F";
      const QColor c = key == current ? ZelmoColors::active : ZelmoColors::fontGray;
      // getIcon() returns an optional that is dereferenced unchecked, so the code must be present
      // in the "mode" table. The key is captured by value because the callback runs long after the
      // loop variable is gone.
      auto* b = new StdIconButton(*ZelmoIcons::getIcon("mode", code), [this, key] { write(m_mode, key); },
                                  {.size = 28, .color = c});
      // The button shows an icon and no text, and the word under it is a separate label, so the
      // button needs a name of its own for the accessibility check.
      b->setAccessibleName(rsys().getWord(key));
      auto* label = ZelmoStyle::text(rsys().getWord(key), ZelmoStyle::iconLabel, c, Qt::AlignCenter);
      buttons << column({b, label}, 0);
    }
    return row(buttons, 18);
  }

 private:
  Observable<QString>& m_mode;
};

// A side-menu entry: icon, word, chevron on a raised panel.
QWidget* menuEntry(const QString& icon, const QString& key, bool selected) {
  auto* inner =
      row({ZelmoIcons::icon(icon, {.color = selected ? ZelmoColors::active : ZelmoColors::fontGray, .width = 24}),
           ZelmoStyle::text(rsys().getWord(key), ZelmoStyle::tileTitle,
                            selected ? ZelmoColors::active : ZelmoColors::fontBlack)},
          12);
  // The cast relies on row() building a QHBoxLayout. Adding the chevron after row() has closed
  // with its stretch puts it at the right edge, while icon and word stay at the left.
  static_cast<QHBoxLayout*>(inner->layout())
      ->addWidget(ZelmoIcons::icon("assets/icons/chevron_right.svg", {.color = ZelmoColors::inactive, .width = 20}));
  return new Frame({inner}, {.margin = QMargins(6, 6, 6, 6), .padding = QMargins(14, 12, 10, 12), .width = 264});
}

class GalleryHub : public ZelmoPageWithSideMenu {
 public:
  GalleryHub() { title = "mode"; }

 protected:
  QList<QWidget*> contentPages() override {
    // "fanstep" is marked as selected because GalleryPage, pushed beside this menu, carries the
    // same title key. The flag is fixed here and does not follow the navigation.
    return {menuEntry("assets/icons/cooling.svg", "mode", false), menuEntry("assets/icons/fan.svg", "fanstep", true),
            menuEntry("assets/icons/default_group.svg", "no_group", false),
            menuEntry("assets/icons/default_scene.svg", "no_scene", false)};
  }
};

QWidget* sectionTitle(const QString& key) {
  auto* l = ZelmoStyle::text(rsys().getWord(key), ZelmoStyle::titleS, ZelmoColors::fontGray);
  l->setContentsMargins(6, 14, 0, 4);
  // Set by hand and not derived from the panel width w in GalleryPage::build(), which is 820; a
  // new w leaves the titles at 828.
  l->setFixedWidth(828);
  return l;
}

// The page in the right pane: every panel, tile and button of the kit.
class GalleryPage : public ZelmoPage {
 public:
  // The two switches start in opposite states so that one picture shows both: the first tile has
  // the word for "cool" as its subtitle, the second has an empty one although fan holds a value.
  Observable<bool> includeMode{true};
  Observable<bool> includeFan{false};
  Observable<QString> mode{QStringLiteral("cool")};
  // Holds a key that ModeChooser offers, since the second tile uses that chooser too; another key
  // would leave its three icons grey.
  Observable<QString> fan{QStringLiteral("heat")};
  QList<QWidget*> items;
  // Sample text by language code. build() reads it while making the labels, so grabGallery() fills
  // it before pushing the page; an entry added afterwards would not reach labels that already
  // exist.
  QHash<QString, QString> tenLanguages;

  GalleryPage() {
    title = "fanstep";
    setBackButton();
  }

 protected:
  QWidget* build() override {
    ZelmoPage::build();
    QuickBuild(
        [this] {
          appBar = createAppBar(titleLabel(), {.leading = leading});
          // Emptied first because the list is a member: a second run of this step would otherwise
          // append to the widgets of the first.
          items.clear();
          const int w = 820;

          // Panels: raised, sunken, round faces and wells.
          auto* raised = new Frame(
              {ZelmoStyle::text(rsys().getWord("conf_save"), ZelmoStyle::std, ZelmoColors::fontBlack, Qt::AlignCenter)},
              {.padding = QMargins(16, 18, 16, 18), .width = 250});
          auto* sunken = new Frame(
              {ZelmoStyle::text(rsys().getWord("nodata"), ZelmoStyle::std, ZelmoColors::fontGray, Qt::AlignCenter)},
              {.concave = true, .padding = QMargins(16, 18, 16, 18), .width = 250});
          QList<QWidget*> circles;
          // Writing std::pair out lets the braces form an initializer list whose element type can
          // be deduced. The literals differ in length, but decay to const char*, so the three
          // pairs have one type.
          for (const auto& [icon, word] :
               {std::pair{"assets/icons/cross.svg", "close"}, std::pair{"assets/icons/check.svg", "ok"},
                std::pair{"assets/icons/chevron_up.svg", "back"}}) {
            auto* b = new StdIconButton(icon, {},
                                        {.size = 20, .color = ZelmoColors::fontBlack, .padding = QMargins(5, 5, 5, 5)});
            b->setAccessibleName(rsys().getWord(word));
            circles << new FrameCircle(b, QMargins(6, 6, 6, 6));
          }
          QList<QWidget*> wells;
          const QList<QPair<QString, QColor>> wellIcons = {{"assets/icons/office.svg", ZelmoColors::active},
                                                           {"assets/icons/living_room.svg", ZelmoColors::heat},
                                                           {"assets/icons/scene_night.svg", ZelmoColors::cool},
                                                           {"assets/icons/fan.svg", ZelmoColors::fan}};
          for (const auto& [icon, color] : wellIcons) wells << new IndentCircle(icon, 30, color);
          items << sectionTitle("mode");
          // From the inside out: the round faces and the wells are two rows stacked 6 apart, set
          // beside the two panels. Of the 820, padding takes 36, the panels 500 and the two gaps
          // 36, which leaves 248 for that column.
          items << new Frame({row({raised, sunken, column({row(circles, 4), row(wells, 0)}, 6)}, 18)},
                             {.margin = QMargins(0, 4, 0, 8), .padding = QMargins(18, 18, 18, 18), .width = w});

          // Expandable switch tiles: included with its value, and expanded.
          auto* tileA = new ExpandSwitchTile("mode", new ModeChooser(mode), includeMode, QMargins(0, 4, 0, 4));
          // A tile starts collapsed, and its chooser would not be in the picture. The second tile
          // is left that way to show the closed form.
          tileA->setExpanded(true);
          auto* tileB = new ExpandSwitchTile("fanstep", new ModeChooser(fan), includeFan, QMargins(0, 4, 0, 4));
          for (auto* t : {tileA, tileB}) t->setFixedWidth(w);
          items << tileA << tileB;

          // Buttons, icon buttons and switches.
          auto* ok =
              new ZelmoButton("ok", {.callback = [] {},
                                     .width = 100,
                                     .height = 40,
                                     .labelStyle = ZelmoStyle::std.withWeight(700).withColor(ZelmoColors::active),
                                     .padding = QMargins(10, 2, 10, 2)});
          auto* cancel = new ZelmoButton(
              "cancel", {.callback = [] {}, .width = 100, .height = 40, .padding = QMargins(10, 2, 10, 2)});
          auto* save = new ZelmoButton("save", {.callback = [] {},
                                                .color = ZelmoColors::active,
                                                .width = 120,
                                                .height = 40,
                                                .labelStyle = ZelmoStyle::buttonLabel});
          // Gets no callback, while the other three get one that does nothing, so the row holds
          // both cases.
          auto* inert = new ZelmoButton("delete", {.width = 100, .height = 40});
          QList<QWidget*> icons;
          for (const QString code : {"C", "H", "F", "D", "A"}) {
            // As in ModeChooser the optional is dereferenced unchecked, so a letter added to this
            // loop needs an entry in the "mode" table. "F", "D" and "A" share the grey.
            icons << new StdIconButton(*ZelmoIcons::getIcon("mode", code), [] {},
                                       {.size = 24,
                                        .color = code == "C"   ? ZelmoColors::cool
                                                 : code == "H" ? ZelmoColors::heat
                                                               : ZelmoColors::fontGray});
            icons.last()->setAccessibleName(rsys().getWord(code));
          }
          auto* switchOn = new StdSwitch({}, true);
          auto* switchOff = new StdSwitch({}, false);
          switchOn->setAccessibleName(rsys().getWord("on"));
          switchOff->setAccessibleName(rsys().getWord("off"));
          items << new Frame({row({ok, cancel, save, inert, row(icons, 0), switchOn, switchOff}, 8)},
                             {.margin = QMargins(0, 8, 0, 8), .padding = QMargins(10, 6, 10, 6), .width = w});

          // Device icons of the point table, as a picker shows them.
          auto* grid = new QWidget;
          auto* g = new QGridLayout(grid);
          g->setSpacing(6);
          g->setContentsMargins(0, 0, 0, 0);
          int i = 0;
          for (const auto& [stored, asset] : ZelmoIcons::pointIconMap()) {
            // Fills rows of 18: entry 20 lands in row 1, column 2. Every ninth entry is tinted,
            // which colours columns 0 and 9 and shows both tints in the same grid.
            g->addWidget(ZelmoIcons::icon(
                             asset, {.color = i % 9 == 0 ? ZelmoColors::active : ZelmoColors::fontBlack, .width = 26}),
                         i / 18, i % 18, Qt::AlignCenter);
            ++i;
          }
          items << sectionTitle("fanstep");
          items << new Frame({grid}, {.margin = QMargins(0, 4, 0, 8), .padding = QMargins(16, 14, 16, 14), .width = w});

          // The empty state and the ten languages side by side.
          auto* empty = new EmptyScreen("assets/icons/no_data.svg", "no_device", "no_data_found", 300);
          QList<QWidget*> words;
          for (const auto& [code, name] : GlobalAccess::supportedLanguages()) {
            auto* code_ = ZelmoStyle::text(code, ZelmoStyle::message.withWeight(600), ZelmoColors::active);
            // One width for the codes, whatever their length, makes the sentences beside them
            // start at the same x.
            code_->setFixedWidth(44);
            words << row({code_, ZelmoStyle::text(tenLanguages.value(code), ZelmoStyle::std, ZelmoColors::fontBlack)},
                         6);
          }
          items << new Frame({row({empty, column(words, 3)}, 24)},
                             {.margin = QMargins(0, 8, 0, 8), .padding = QMargins(18, 16, 18, 16), .width = w});
        },
        items);
    return body;
  }
};

}  // namespace

class TstFrameGallery : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void fontsForAllScriptsAreThere();
  void grabGallery();

 private:
  // A member, so that the directory outlasts the test slots: QTemporaryDir removes it on
  // destruction.
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstFrameGallery::initTestCase() {
  // Comes before the load, which then already runs in the isolated environment. If a check in this
  // slot fails, Qt Test does not run the other slots.
  m_env = test::isolateEnvironment("frame-gallery");
  QVERIFY(test::await(rsys().load()));
  QApplication::setFont(ZelmoStyle::bodyFont());
}

void TstFrameGallery::fontsForAllScriptsAreThere() {
  // Qt replaces a missing family by another face without an error, so the pictures would still be
  // written, in the wrong letters. The names must match the installed families exactly.
  const QStringList families = QFontDatabase::families();
  for (const QString f : {"Inter", "Zelmo Sans Thai", "Zelmo Sans CJK JP", "Zelmo Sans CJK SC", "Zelmo Sans CJK TC"})
    QVERIFY2(families.contains(f), qPrintable(f));
}

void TstFrameGallery::grabGallery() {
  // One sample sentence per language, straight from the word table.
  QFile f(":/assets/StringTable.json");
  QVERIFY(f.open(QIODevice::ReadOnly));
  const auto table = json::parseObject(f.readAll().toStdString());
  QVERIFY(table);

  auto root = test::shownRoot({1280, 1010});
  auto* page = new GalleryPage;
  for (const auto& [code, name] : GlobalAccess::supportedLanguages()) {
    // Points into table, which has to stay alive while the loop reads from it. A supported
    // language without an entry ends the test here.
    const auto* words = json::getObject(*table, code.toStdString());
    QVERIFY(words);
    // Joins two words of the table with a double space. A missing one gives an empty part and not
    // a failure, so a gap shows in the picture alone.
    page->tenLanguages.insert(code, json::getString(*words, "conf_save").value_or("") + "  " +
                                        json::getString(*words, "no_fav_scene").value_or(""));
  }
  auto* hub = new GalleryHub;
  // The hub goes on screen first, so that the page is then pushed beside its menu.
  root->setScreen(hub);
  rsys().pushPage(page);
  settle();

  const QString dir = zelmo::test::galleryDir();
  const QImage frame = root->grab().toImage();
  ZELMO_VERIFY_ACCESSIBLE(root);
  QVERIFY(frame.save(dir + "/frame_gallery.png"));

  // The narrow window: the page alone, the same widgets laid out anew.
  root->resize(760, 1010);
  settle();
  QVERIFY(root->grab().toImage().save(dir + "/frame_gallery_narrow.png"));
  ZELMO_VERIFY_ACCESSIBLE(root);
  // Back to the wide size, so that the dialog and the sheet are grabbed over menu and page
  // together.
  root->resize(1280, 1010);
  settle();

  // Layers over the frame: a dialog, then a bottom sheet with the waiting indicator.
  auto dialog = ZelmoDialog::confirm(page, "conf_save");
  settle();
  QVERIFY(root->grab().toImage().save(dir + "/frame_gallery_dialog.png"));
  ZELMO_VERIFY_ACCESSIBLE(root);
  // The dialog must be gone, and the events settled, before the sheet opens, or it could show up
  // in the next picture.
  root->navigator()->top()->close();
  settle();

  auto* sheetContent =
      column({new EmptyScreen("assets/icons/add_to_favorite.svg", "no_fav_dev", "no_data_found", 400)});
  auto sheet = ZelmoBottomSheet::show(
      page, {.content = sheetContent,
             .heightFactor = 0.45,
             .middleTitle = ZelmoStyle::text(rsys().getWord("fanstep"), ZelmoStyle::title, ZelmoColors::fontBlack)});
  settle();
  // The waiting indicator is laid over the open sheet, so one picture holds both.
  page->showWaitingScreen();
  settle();
  QVERIFY(root->grab().toImage().save(dir + "/frame_gallery_sheet.png"));
  ZELMO_VERIFY_ACCESSIBLE(root);
  // The layers come off in the reverse of the order they went on: indicator, sheet, then the
  // pushed page.
  page->closeWaitingScreen();
  root->navigator()->top()->close();
  settle();
  rsys().clearPages();
  settle();
  // Catches a picture that was saved but holds next to nothing. QFileInfo gives size 0 for a
  // missing file, so that fails too.
  QVERIFY(QFileInfo(dir + "/frame_gallery.png").size() > 20000);
}

ZELMO_TEST_MAIN(TstFrameGallery)

}  // namespace tst_frame_gallery

#include "tst_frame_gallery.moc"
