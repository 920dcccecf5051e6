// A gallery of the date, drum and list controls and the QR web view, grabbed to PNG for a
// look by eye: wide and narrow windows, English and Japanese, with a drum sheet and the
// date picker open over the page.
#include "support/test_main.h"
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTest>

#include "ZelmoPage/global_access.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/date_fields.h"
#include "ZelmoWidget/kit/date_pickers.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/list_rows.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/qr_web_view.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "kit_support.h"
#include "support/loopback.h"
#include "support/test_paths.h"
#include "support/test_support.h"
#include "web_pages.h"
#include "a11y_audit.h"

namespace tst_kit_gallery_b {

using namespace zelmo;
using namespace zelmo::test;

namespace {

// The scanner stand-in: one still page.
QByteArray stillPage(const QByteArray&) {
  // The request is ignored, so whatever path the view asks for gets this page. It has no script,
  // animation or outside resource, which keeps the picture the same from run to run.
  return "<html><body style='margin:0;background:#26313a;display:flex;align-items:center;"
         "justify-content:center;height:100vh'><div style='width:180px;height:180px;border:4px solid #26C4FF;"
         "border-radius:12px'></div></body></html>";
}

// Stacks a label over a control and names the control by the label's own text, so the word on
// screen and the word read out cannot drift apart.
QWidget* labelled(const QString& key, QWidget* control) {
  auto* l = ZelmoStyle::text(rsys().getWord(key), ZelmoStyle::message, ZelmoColors::fontGray);
  auto* w = new QWidget;
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(4);
  col->addWidget(l);
  col->addWidget(control);
  nameByLabel(control, l->text());  // read as its label, then its value
  return w;
}

// Takes finished text, not a key, because one title ("QR") is not looked up in the string table.
// The callers translate the others themselves.
QLabel* sectionTitle(const QString& text) {
  auto* l = ZelmoStyle::text(text, ZelmoStyle::titleS, ZelmoColors::fontGray);
  l->setContentsMargins(4, 12, 0, 2);
  return l;
}

// The width comes from the caller, so that all the panels of one layout line up in their column.
Frame* panel(const QList<QWidget*>& children, int width) {
  return new Frame(children, {.margin = QMargins(0, 4, 0, 8), .padding = QMargins(14, 12, 14, 12), .width = width});
}

// Everything the page shows, with the holders the controls write.
struct Gallery {
  Observable<QDate> day{QDate(2026, 3, 7)};
  Observable<QDate> year{QDate(2025, 1, 1)};
  Observable<QString> time{QStringLiteral("10:05")};
  Observable<QString> minutes{QStringLiteral("15")};
  Observable<QString> quarter{QStringLiteral("08:45")};
  Observable<QString> rule{QStringLiteral("one_valid")};
  Observable<SelectionMap> chosen;
  Observable<SelectionMap> hearts;
  Observable<QString> single{QStringLiteral("k2")};
  // Set by build() and empty before it. The test sends its key presses to these two fields, which
  // belong to the page that build() returns.
  DateSelector* dateField = nullptr;
  TimeSelector* timeField = nullptr;

  // Builds the page inside a scroll area and hands it over without a parent, so the caller has to
  // give it an owner. The controls are tied to this object's holders, and the words are fetched
  // during the call, so the language comes first.
  QWidget* build(bool wide) {
    // Wide: two panels of 600, a gap of 24 and margins of 32 make 1256, inside the test's 1280
    // window. Narrow: 520 + 32 = 552, inside 600.
    const int w = wide ? 600 : 520;
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(16, 8, 16, 16);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(0);

    // Pickers.
    dateField = new DateSelector(day, day.value());
    timeField = new TimeSelector(time, time.value(), 5);
    // Shares the holder of the first date field, so the picture shows the same date once enabled
    // and once disabled.
    auto* disabled = new DateSelector(day, day.value());
    disabled->setEnabled(false);
    QList<QWidget*> fields{
        labelled("sel_date", dateField),
        labelled("select", new MonthYearSelector(year, year.value())),
        labelled("hour", timeField),
        labelled("minute", new InputSelector(&minutes, InputSelector::createDataFromNumber(0, 60), 60)),
        labelled("hour", new InputSelector(&quarter, InputSelector::createQuaterlyHourData(), 80, {.looping = true})),
        labelled("interlock", new InputSelector(&rule, {"all_valid", "one_valid", "n_valid"}, 180)),
        labelled("sel_date", disabled)};
    auto* fieldGrid = new QWidget;
    auto* fg = new QGridLayout(fieldGrid);
    fg->setContentsMargins(0, 0, 0, 0);
    fg->setSpacing(12);
    // Four fields to a row: the seven fields fill row 0, and the fifth (i = 4) starts row 1 at
    // column 0.
    for (int i = 0; i < fields.size(); ++i) fg->addWidget(fields[i], i / 4, i % 4, Qt::AlignLeft | Qt::AlignTop);
    QWidget* pickers = panel({fieldGrid}, w);

    // Rows.
    auto* del = new StdIconButton(
        "assets/icons/delete.svg", [] {}, 24, ZelmoColors::alert);
    // The rows are picked to show the edge cases side by side: icons at both ends, a text too long
    // for its line, a switch, a plain button and a delete button. The long text sets isKeyword to
    // false because it is not a key of the string table.
    QWidget* rows = panel(
        {new ListItem("mode",
                      {.icon = ZelmoIcons::icon("assets/icons/cooling.svg", {.color = ZelmoColors::cool, .width = 22}),
                       .iconValue = "assets/icons/fan.svg",
                       .value = "cool"}),
         new ListItem("A very long room name that does not fit on one line of this row at all",
                      {.isKeyword = false, .value = "heat"}),
         new LabeledWidget("fanstep", {.child = new StdSwitch({}, true), .padding = QMargins(5, 5, 5, 5)}),
         new ListButton("check_update", [] {}), new ListItemButton("scene", del),
         new OperatableListItem("interlock", ZelmoColors::fontBlack, new StdSwitch({}, false))},
        w);

    // Lists.
    ChoiceData multi;
    // Counts the keys so that every second one starts selected: cool and fan are on, heat and mode
    // are off. The picture then shows both states of the mark.
    int i = 0;
    for (const char* key : {"cool", "heat", "fan", "mode"})
      multi[key] = boost::json::object{{"label", key}, {"selected", i++ % 2 == 0}};
    ChoiceData favs;
    favs["a"] = boost::json::object{{"label", "no_group"}, {"selected", true}, {"icon", "assets/icons/office.svg"}};
    favs["b"] =
        boost::json::object{{"label", "no_scene"}, {"selected", false}, {"icon", "assets/icons/scene_night.svg"}};
    // "k2" is the starting value of `single`, so the middle entry, "Meeting room 2", is the one
    // chosen at the start.
    ChoiceData singles = choices({{"k1", "Meeting room 1"}, {"k2", "Meeting room 2"}, {"k3", "Lobby"}});
    ChoiceData arranged;
    arranged["Morning"] = boost::json::object{{"icon", "assets/icons/scene_wake_up.svg"}};
    arranged["Lunch"] = boost::json::object{{"icon", "assets/icons/scene_lunch.svg"}};
    // An empty object on purpose: this entry has no icon, so the list is also seen with a row that
    // lacks one.
    arranged["Night"] = boost::json::object{};
    // Each list named as the label a page shows over it would name it.
    auto* checks = new MultiSelection(chosen, multi);
    nameByLabel(checks->view(), rsys().getWord(QStringLiteral("select")));
    // The same control as the list above with hearts for marks. It writes to a holder of its own,
    // so the two lists do not mix their selections.
    auto* favourites = new MultiSelection(hearts, favs, {.heart = true});
    nameByLabel(favourites->view(), rsys().getWord(QStringLiteral("favorite")));
    QWidget* lists1 = panel({checks, favourites}, w);
    auto* choice = new SelectableList(single, single.value(), singles);
    // The name goes on the list view inside the control, not on the control itself. The view is
    // found by type, so it has to exist as soon as the constructor returns.
    nameByLabel(choice->findChild<KitListView*>(), rsys().getWord(QStringLiteral("location")));
    // Both callbacks do nothing, as the test neither moves nor deletes an entry. The delete
    // callback is still passed so that the list is built with deleting turned on.
    auto* order = new ArrangeableList2(arranged, [](const QStringList&) {},
                                       {.deleteCallback = [](int, const QString&, const QStringList&) {}});
    nameByLabel(order->findChild<KitListView*>(), rsys().getWord(QStringLiteral("scene")));
    QWidget* lists2 = panel({choice, order}, w);
    QWidget* qr = panel({new QrWebView(false, "qr_scan_msg")}, w);

    const QList<QPair<QString, QWidget*>> sections = {{rsys().getWord("select"), pickers},
                                                      {rsys().getWord("mode"), rows},
                                                      {rsys().getWord("select"), lists1},
                                                      {rsys().getWord("select"), lists2},
                                                      {QStringLiteral("QR"), qr}};
    // A section takes two grid rows, its title in `row` and its body in the row below. The wide
    // layout fills column 0, then column 1, and only then steps down by two, which puts the five
    // sections at (0,0), (0,1), (2,0), (2,1) and (4,0). The narrow layout steps down after each
    // one and stays in column 0.
    int row = 0, col = 0;
    for (const auto& [title, body] : sections) {
      grid->addWidget(sectionTitle(title), row, col);
      grid->addWidget(body, row + 1, col, Qt::AlignTop);
      if (wide && col == 0) {
        col = 1;
      } else {
        col = 0;
        row += 2;
      }
    }
    // Names a row below the last body so that spare height collects there. Wide: the loop ends at
    // row 4, the last body is in row 5 and the stretch goes to row 6. Narrow: it ends at row 10
    // and the stretch goes to row 12.
    grid->setRowStretch(row + 2, 1);
    auto* scroll = scrollArea({}, Qt::Vertical | Qt::Horizontal);
    scroll->setWidget(page);
    // The child selectors reach the viewport's own child, the page, but not the panels standing on
    // it, so these keep their own background.
    scroll->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: #F1F3F6; }");
    return scroll;
  }
};

}  // namespace

class TstKitGalleryB : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void grab_data();
  void grab();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
  // Serves the scanner page. It is a member because the address set in initTestCase stays in use
  // for every row, so the server has to live as long as the test object.
  std::unique_ptr<LoopbackPages> m_page;
};

void TstKitGalleryB::initTestCase() {
  m_env = isolateEnvironment("kit-gallery-b");
  QVERIFY(await(rsys().load()));
  QApplication::setFont(ZelmoStyle::bodyFont());
  // The server starts before the address is written, since its port is known only once it is
  // listening. The host passed here and the one in the address have to be the same.
  m_page = std::make_unique<LoopbackPages>(loopbackHost(10, 40), stillPage);
  qputenv("ZELMO_QR_SCANNER_URL",
          QStringLiteral("http://%1:%2/QRscan/").arg(loopbackHost(10, 40)).arg(m_page->serverPort()).toUtf8());
}

void TstKitGalleryB::grab_data() {
  QTest::addColumn<QString>("lang");
  QTest::addColumn<bool>("wide");
  QTest::newRow("en wide") << "EN" << true;
  QTest::newRow("en narrow") << "EN" << false;
  QTest::newRow("jp wide") << "JP" << true;
  QTest::newRow("jp narrow") << "JP" << false;
}

void TstKitGalleryB::grab() {
  QFETCH(QString, lang);
  QFETCH(bool, wide);
  // Finished before build() fetches its words. Waiting matters, because a page built while the
  // change was still under way could take words of the previous language.
  await(rsys().setLang(lang));
  QApplication::setFont(ZelmoStyle::bodyFont());
  auto root = shownRoot(wide ? QSize(1280, 1180) : QSize(600, 2100));
  Gallery g;
  root->setScreen(g.build(wide));
  settle();
  // The scanner's page on screen (or the view saying it could not show it).
  auto* scanner = root->findChild<QrWebView*>();
  QVERIFY(scanner);
  // The page loads asynchronously, so this polls until the view reports an outcome. Failure counts
  // as an outcome too: the gallery wants a settled picture and does not require the web page to
  // load.
  QTRY_VERIFY(scanner->isShowingPage() || scanner->hasFailed());
  settle();
  const QString dir = zelmo::test::galleryDir();
  // A stem without extension, shared by the three pictures of a row. "jp narrow" gives
  // kit_b_jp_narrow.png, kit_b_jp_narrow_drum.png and kit_b_jp_narrow_date.png.
  const QString name = QStringLiteral("%1/kit_b_%2_%3").arg(dir, lang.toLower(), wide ? "wide" : "narrow");
  QVERIFY(root->grab().toImage().save(name + ".png"));
  ZELMO_VERIFY_ACCESSIBLE(root);

  // A drum sheet and the date picker over the page.
  QTest::keyClick(g.timeField, Qt::Key_Space);
  settle();
  QTest::qWait(50);
  QVERIFY(root->grab().toImage().save(name + "_drum.png"));
  ZELMO_VERIFY_ACCESSIBLE(root);
  // Closes the drum sheet, the navigator's top entry, so that the date picker opens over the bare
  // page and not over the sheet.
  root->navigator()->top()->close();
  settle();
  // The key is sent straight to the widget, which checks on the way that the field opens from the
  // keyboard as well as by a tap.
  QTest::keyClick(g.dateField, Qt::Key_Space);
  settle();
  QVERIFY(root->grab().toImage().save(name + "_date.png"));
  ZELMO_VERIFY_ACCESSIBLE(root);
  root->navigator()->top()->close();
  settle();
  QVERIFY(QFileInfo(name + ".png").size() > 20000);
}

// Uses the runner for web engine tests in place of the plain test main, because the page holds a
// web view.
ZELMO_TEST_RUNNER(TstKitGalleryB) { return webEngineTestMain<TstKitGalleryB>(argc, argv); }

}  // namespace tst_kit_gallery_b

#include "tst_kit_gallery_b.moc"
