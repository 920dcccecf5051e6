// Page flows through routes, dialogs and sheets: dialogs one after another, a route or a
// connection that goes while a dialog is open, the PDF copy saved twice, and the back arrow
// of every full-screen page of the system menu; flows whose page or connection goes while
// they wait; picker sheets whose opener or holder goes while they are open. Also run under
// AddressSanitizer.
// Loopback addresses 127.B.51.N and 127.B.63.N.
#include "support/test_main.h"
#include <QApplication>
#include <QBuffer>
#include <QCalendarWidget>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/settings/app_paths.h"
#include "ZelmoPage/billing/pdf_preview_page.h"
#include "ZelmoPage/guest/guest_room_page.h"
#include "ZelmoPage/guest/guest_room_settings_page.h"
#include "ZelmoPage/shell/system_menu_page.h"
#include "ZelmoWidget/guest/guest_room_tiles.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/date_fields.h"
#include "ZelmoWidget/kit/date_pickers.h"
#include "ZelmoWidget/kit/drum_fields.h"
#include "ZelmoLib/page_task.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "ZelmoWidget/kit/popup_selector.h"
#include "ZelmoWidget/kit/selection_buttons.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "ZelmoWidget/kit/zelmo_page_with_side_menu.h"
#include "ZelmoWidget/settings/settings_parts.h"
#include "fixtures/simulated_site.h"
#include "frame_support.h"
#include "settings_support.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace tst_route_flows {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::SimulatedSite;

namespace {

QHostAddress flowAddress(int n) { return zelmo::test::loopbackAddress(51, n); }

// A page whose flow asks, then tells, then writes down what it saw.
class FlowPage : public ZelmoPage {
 public:
  std::optional<bool> asked;
  std::optional<bool> told;
  bool finished = false;

  QCoro::Task<void> askThenTell() {
    asked = co_await alive(ZelmoDialog::confirm(this, QStringLiteral("conf_save")));
    told = co_await alive(asked == true ? ZelmoDialog::message(this, QStringLiteral("succeed"))
                                        : ZelmoDialog::error(this, QStringLiteral("failed")));
    finished = true;
  }

 protected:
  QWidget* build() override {
    ZelmoPage::build();
    QuickBuild([this] { appBar = createAppBar(titleLabel()); }, m_items);
    return body;
  }

 private:
  QList<QWidget*> m_items;
};

int dialogsOpen(RootView* root) {
  int n = 0;
  for (const auto& r : root->navigator()->routes())
    if (r && r->isOpen() && r->kind() == Route::Kind::Modal && r->content() &&
        r->content()->objectName() == QLatin1String("dialogPanel"))
      ++n;
  return n;
}

QByteArray smallPdf() {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  QPainter painter(&writer);
  painter.drawText(QPointF(100, 100), QStringLiteral("Operation time"));
  painter.end();
  return bytes;
}

// The visible back arrow of a page: the page base's own or the one a route gives.
StdIconButton* backArrow(QWidget* in) {
  if (auto* b = visibleChild<StdIconButton>(in, QStringLiteral("backButton"))) return b;
  return visibleChild<StdIconButton>(in, QStringLiteral("routeBackButton"));
}

// The holders a page keeps for its pickers; a rebuilt region or a closed page takes them.
struct PickerHolders : QObject {
  Observable<QString> text;
  Observable<QDate> date;
};

// Turns the open picker by one step and confirms it; false when no picker is open.
bool pickNext(RootView* root) {
  Route* top = root->navigator()->top();
  if (!top) return false;
  if (auto* twin = top->findChild<TwinDrumSelector*>()) {
    twin->leftWheel()->turnBy(1, false);
    QTest::keyClick(twin->leftWheel(), Qt::Key_Return);
    return true;
  }
  if (auto* panel = top->findChild<DatePickerPanel*>()) {
    panel->calendar()->setSelectedDate(panel->calendar()->selectedDate().addDays(1));
    panel->pick();
    return true;
  }
  // A menu: the entry after the chosen one.
  QList<QAbstractButton*> entries;
  for (auto* b : top->findChildren<QAbstractButton*>())
    if (b->isCheckable()) entries << b;
  for (qsizetype i = 0; i + 1 < entries.size(); ++i)
    if (entries[i]->isChecked()) {
      QTest::mouseClick(entries[i + 1], Qt::LeftButton, {}, entries[i + 1]->rect().center());
      return true;
    }
  DrumPicker* wheel = nullptr;
  if (auto* drum = top->findChild<DrumSelector*>()) wheel = drum->wheel();
  if (auto* drum = top->findChild<InputDrumSelector*>()) wheel = drum->wheel();
  if (!wheel) return false;
  wheel->turnBy(1, false);
  QTest::keyClick(wheel, Qt::Key_Return);
  return true;
}

}  // namespace

class TstRouteFlows : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanup();

  void twoDialogsInARow_data();
  void twoDialogsInARow();
  void routeClosedUnderOpenDialog_data();
  void routeClosedUnderOpenDialog();
  void connectionDropWithDialogOpen();
  void pdfSavedTwice();
  void printDialogOutlivesItsPage();
  void connectionGoneUnderQuestion_data();
  void connectionGoneUnderQuestion();
  void systemMenuPagesLeftByBackArrow_data();
  void systemMenuPagesLeftByBackArrow();
  void pickerOutlivesItsOpener_data();
  void pickerOutlivesItsOpener();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstRouteFlows::initTestCase() {
  settingsSubnet() = 51;
  m_env = SimulatedSite::prepareProcess(QStringLiteral("route-flows"), flowAddress(1));
  QVERIFY(test::await(rsys().load()));
}

void TstRouteFlows::cleanup() {
  rsys().clearPages();
  settle();
  rsys().setCurrent(nullptr);
}

void TstRouteFlows::twoDialogsInARow_data() {
  QTest::addColumn<QString>("first");
  QTest::addColumn<QString>("secondText");
  QTest::addColumn<bool>("asked");
  QTest::newRow("ok, then the notice") << "ok"
                                       << "succeed" << true;
  QTest::newRow("cancel, then the failure") << "cancel"
                                            << "failed" << false;
}

void TstRouteFlows::twoDialogsInARow() {
  QFETCH(QString, first);
  QFETCH(QString, secondText);
  QFETCH(bool, asked);
  auto root = shownRoot();
  auto* page = new FlowPage;
  root->setScreen(page);
  settle();
  launch(page->askThenTell());
  settle();
  QVERIFY(dialogShows(root.get(), "conf_save"));
  QVERIFY(answerDialog(root.get(), first));
  QTRY_VERIFY(dialogShows(root.get(), secondText));
  QCOMPARE(dialogsOpen(root.get()), 1);
  QVERIFY(answerDialog(root.get()));
  QTRY_VERIFY(page->finished);
  QCOMPARE(page->asked, std::optional<bool>(asked));
  QCOMPARE(page->told, std::optional<bool>(true));
  QCOMPARE(dialogsOpen(root.get()), 0);
}

void TstRouteFlows::routeClosedUnderOpenDialog_data() {
  QTest::addColumn<bool>("replaceAll");
  QTest::newRow("its own route closed") << false;
  QTest::newRow("every route replaced") << true;
}

// The page's route goes while its dialog is open: the flow stops there, the answer reaches
// nothing that is gone, and no second dialog comes up.
void TstRouteFlows::routeClosedUnderOpenDialog() {
  QFETCH(bool, replaceAll);
  auto root = shownRoot();
  root->setScreen(new FlowPage);
  settle();
  QPointer<FlowPage> page = new FlowPage;
  Route* route = root->navigator()->pushRoute(page);
  settle();
  launch(page->askThenTell());
  settle();
  QCOMPARE(dialogsOpen(root.get()), 1);
  if (replaceAll)
    root->setScreen(new FlowPage);
  else
    route->close();
  settle();
  QVERIFY(!page);
  if (dialogsOpen(root.get()) > 0) QVERIFY(answerDialog(root.get()));
  settle();
  QCOMPARE(dialogsOpen(root.get()), 0);
}

// The connection drops while the save question is open: the answer goes on to a request
// whose stored document can no longer be read, so nothing is sent: the page tells so, and
// stays usable.
void TstRouteFlows::connectionDropWithDialogOpen() {
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* page = new GuestRoomSettingsPage;
  rig.root->setScreen(page);
  QTRY_VERIFY(page->load.value() == settings::LoadState::Done);
  launch(page->save());
  QTRY_VERIFY(dialogShows(rig.root.get(), "conf_save"));
  rig.site.sim().server().setAccepting(false);
  rig.site.sim().server().endAll(true);
  QTRY_VERIFY(rig.conn->loginStatus().value() != QLatin1String("login"));
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY_WITH_TIMEOUT(dialogShows(rig.root.get(), "not_sent_unreadable"), 20000);
  QVERIFY(answerDialog(rig.root.get()));
  settle();
  QCOMPARE(dialogsOpen(rig.root.get()), 0);
  QVERIFY(page->isVisible());
  QVERIFY(page->list());
}

// "Save a copy" twice: two files, one notice each, and the page stays.
void TstRouteFlows::pdfSavedTwice() {
  const QString downloads = paths::downloadsDir();
  QVERIFY(test::emptyDownloads());
  auto root = shownRoot({1280, 720});
  root->setScreen(new FlowPage);
  settle();
  QPointer<PdfPreviewPage> preview =
      new PdfPreviewPage([]() -> QCoro::Task<QByteArray> { co_return smallPdf(); }, QStringLiteral("op"));
  root->navigator()->pushRoute(preview);
  QTRY_VERIFY(preview->shown.value() == PdfPreviewPage::Shown::Pages);
  for (const char* name : {"document.pdf", "document (2).pdf"}) {
    auto* share = visibleChild<StdIconButton>(preview, QStringLiteral("shareButton"));
    QVERIFY(share);
    QTest::mouseClick(share, Qt::LeftButton);
    // A document without a title keeps the plain name; the notice names the copy.
    QTRY_VERIFY(dialogText(root.get()).contains(QLatin1String(name)));
    QVERIFY2(QFile::exists(downloads + QLatin1Char('/') + QLatin1String(name)), name);
    QVERIFY(answerDialog(root.get()));
    settle();
    QCOMPARE(dialogsOpen(root.get()), 0);
    QVERIFY(preview && preview->isVisible());
  }
}

// The print dialog runs its own event loop; the preview's route closes meanwhile. Printing
// after that touches nothing of the page.
void TstRouteFlows::printDialogOutlivesItsPage() {
  auto root = shownRoot({1280, 720});
  root->setScreen(new FlowPage);
  settle();
  QPointer<PdfPreviewPage> preview =
      new PdfPreviewPage([]() -> QCoro::Task<QByteArray> { co_return smallPdf(); }, QStringLiteral("op"));
  Route* route = root->navigator()->pushRoute(preview);
  QTRY_VERIFY(preview->shown.value() == PdfPreviewPage::Shown::Pages);
  auto* print = visibleChild<StdIconButton>(preview, QStringLiteral("printButton"));
  QVERIFY(print);
  QTemporaryDir out;
  bool dialogSeen = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    dialogSeen = true;
    dialog->printer()->setOutputFileName(out.filePath(QStringLiteral("printed.pdf")));
    route->close();
    // The route's page goes on the next turn of the dialog's own loop; then it is printed.
    QTimer::singleShot(0, dialog, [dialog] { dialog->accept(); });
  });
  QTest::mouseClick(print, Qt::LeftButton);
  QVERIFY(dialogSeen);
  QVERIFY(!preview);
  settle();
  QCOMPARE(dialogsOpen(root.get()), 0);
  QVERIFY(!QApplication::activeModalWidget());
}

void TstRouteFlows::connectionGoneUnderQuestion_data() {
  QTest::addColumn<QString>("flow");
  QTest::addColumn<QString>("question");
  QTest::newRow("guest room settings saved") << "guestSave"
                                             << "conf_save";
  QTest::newRow("guest room checked in") << "checkIn"
                                         << "check_in";
}

// The connection the page asked with is given up while the page's question is open; the
// answer goes on with that connection, never with one that has gone.
void TstRouteFlows::connectionGoneUnderQuestion() {
  QFETCH(QString, flow);
  QFETCH(QString, question);
  const int subnet = std::exchange(settingsSubnet(), 63);
  auto restore = qScopeGuard([subnet] { settingsSubnet() = subnet; });
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  if (flow == QLatin1String("guestSave")) {
    auto* page = new GuestRoomSettingsPage;
    rig.root->setScreen(page);
    QTRY_VERIFY(page->load.value() == settings::LoadState::Done);
    launch(page->save());
  } else {
    auto* page = new GuestRoomPage;
    rig.root->setScreen(page);
    QTRY_VERIFY(page->load.value() == settings::LoadState::Done);
    settle();
    guest::GuestRoomTileView* view = page->tiles();
    QString unit;
    for (const QString& id : rig.conn->model().unitNameList())
      if (!view->buttonRect(id).isEmpty()) unit = id;
    if (unit.isEmpty()) QSKIP("no room with a check-in button on the demo site");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->buttonRect(unit).center());
  }
  QTRY_VERIFY(dialogShows(rig.root.get(), question));
  std::weak_ptr<ZelmoController> given = rig.conn;
  rsys().setCurrent(nullptr);
  rig.conn.reset();
  QVERIFY(answerDialog(rig.root.get()));
  // The flow runs to its end, a notice of its outcome answered, and lets the connection go.
  QVERIFY(QTest::qWaitFor(
      [&] {
        if (dialogsOpen(rig.root.get()) > 0) answerDialog(rig.root.get());
        return given.expired();
      },
      20000));
}

void TstRouteFlows::systemMenuPagesLeftByBackArrow_data() {
  QTest::addColumn<QString>("entry");
  for (const char* key : {"schedule", "interlock", "change_over", "em_stop", "scene", "fav_settings", "grp_settings",
                          "dev_settings", "iaq_room_set", "hotel_gr_man", "history", "user_admin", "passwd", "lang",
                          "qr_code_gen", "term_cond", "ver_info"})
    QTest::newRow(key) << QString::fromLatin1(key);
}

// Every full-screen page the system menu opens is left by its back arrow.
void TstRouteFlows::systemMenuPagesLeftByBackArrow() {
  QFETCH(QString, entry);
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  Observable<int> tab{0};
  Observable<QString> language{QStringLiteral("EN")};
  auto* menu = new SystemPage(tab, language);
  rig.root->setScreen(menu);
  settle();
  auto* row = menu->findChild<QAbstractButton*>(entry);
  if (!row) QSKIP("not offered on the demo site");
  QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
  QTRY_COMPARE(rig.root->navigator()->routes().size(), size_t(2));
  Route* route = rig.root->navigator()->top();
  QVERIFY(route && route->kind() == Route::Kind::Page);
  QPointer<QWidget> page = route->content();
  settle();
  StdIconButton* back = nullptr;
  QTRY_VERIFY((back = backArrow(page)) != nullptr);
  QTest::mouseClick(back, Qt::LeftButton);
  settle();
  QTRY_VERIFY(!page);
  QCOMPARE(rig.root->navigator()->routes().size(), size_t(1));
  QVERIFY(menu->isVisible());
}

void TstRouteFlows::pickerOutlivesItsOpener_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("gone");
  QTest::addColumn<QString>("written");
  const int year = QDate::currentDate().year();
  const QDate day = QDate::currentDate().addDays(-10);
  const QStringList pointIcons = ZelmoIcons::pointIconMap().keys();
  const QStringList sceneIcons = ZelmoIcons::sceneIconMap().keys();
  const struct {
    const char* kind;
    QString written;
    bool ownHolder;
  } kinds[] = {{"icon sheet", pointIcons.value(1), false},
               {"icon row sheet", sceneIcons.value(1), false},
               {"drum", "c", false},
               {"twin drum", "11:00", false},
               {"input drum", "4", false},
               {"popup selector, own holder", "c", true},
               {"popup selector, page holder", "c", false},
               {"popup selector menu, page holder", "c", false},
               {"popup menu", "c", false},
               {"month and year", QDate(year, 1, 1).toString(Qt::ISODate), false},
               {"date", day.addDays(1).toString(Qt::ISODate), false}};
  for (const auto& k : kinds) {
    QTest::addRow("%s: kept", k.kind) << k.kind << "none" << k.written;
    QTest::addRow("%s: opener gone", k.kind) << k.kind << "opener" << QString();
    if (!k.ownHolder) QTest::addRow("%s: holder gone", k.kind) << k.kind << "holder" << QString();
  }
}

// A picker sheet stays open while a region rebuild or a closed page takes the control that
// opened it, or the holder it writes. Confirming it then writes nothing that has gone and
// closes the sheet; with both still there it writes the choice as usual.
void TstRouteFlows::pickerOutlivesItsOpener() {
  QFETCH(QString, kind);
  QFETCH(QString, gone);
  QFETCH(QString, written);
  auto root = shownRoot();
  auto* screen = new QWidget;
  auto* col = new QVBoxLayout(screen);
  root->setScreen(screen);
  QPointer<QWidget> opener = new QWidget;
  col->addWidget(opener);
  auto* row = new QVBoxLayout(opener);
  QPointer<PickerHolders> holders = new PickerHolders;
  const QDate day = QDate::currentDate().addDays(-10);
  const PopupSelector::Entries entries{{"a", "A"}, {"b", "B"}, {"c", "C"}};
  QAbstractButton* field = nullptr;
  QPointer<PopupSelector> popup;
  if (kind == "icon sheet") {
    holders->text.set(ZelmoIcons::pointIconMap().keys().value(0));
    settings::openIconSheet(opener, holders->text, ZelmoIcons::pointIconMap());
  } else if (kind == "icon row sheet") {
    holders->text.set(ZelmoIcons::sceneIconMap().keys().value(0));
    auto* icons = new SelectionButtons(holders->text, ZelmoIcons::sceneIconMap(), holders->text.value());
    launch([](QCoro::Task<RouteResult> sheet) -> QCoro::Task<void> {
      co_await std::move(sheet);
    }(ZelmoBottomSheet::show(opener, {.content = icons, .heightFactor = 0.35})));
  } else if (kind == "drum") {
    holders->text.set(QStringLiteral("b"));
    ChoiceData data;
    for (const auto& [key, label] : entries)
      data[key.toStdString()] = boost::json::object{{"label", label.toStdString()}};
    launch([](QCoro::Task<std::optional<QString>> sheet) -> QCoro::Task<void> {
      co_await std::move(sheet);
    }(DrumSelector::open(opener, QStringLiteral("b"), data, &holders->text)));
  } else if (kind == "twin drum") {
    holders->text.set(QStringLiteral("10:00"));
    field = new TimeSelector(holders->text, QStringLiteral("10:00"), 5);
  } else if (kind == "input drum") {
    holders->text.set(QStringLiteral("3"));
    field = new InputSelector(&holders->text, InputSelector::createDataFromNumber(0, 10), 60);
  } else if (kind == "popup selector, own holder") {
    field = popup = new PopupSelector(QStringLiteral("b"), entries, {.drum = true});
  } else if (kind == "popup selector, page holder") {
    holders->text.set(QStringLiteral("b"));
    field = popup = new PopupSelector(QStringLiteral("b"), entries, {.drum = true, .selectedKey = &holders->text});
  } else if (kind == "popup selector menu, page holder") {
    holders->text.set(QStringLiteral("b"));
    field = new PopupSelector(QStringLiteral("b"), entries, {.selectedKey = &holders->text});
  } else if (kind == "popup menu") {
    holders->text.set(QStringLiteral("b"));
    auto* menu = new ZelmoPopupMenu(holders->text, QStringLiteral("b"), {{"a", "A"}, {"b", "B"}, {"c", "C"}});
    row->addWidget(menu);
    field = menu->button();
  } else if (kind == "month and year") {
    field = new MonthYearSelector(holders->date, QDate(QDate::currentDate().year() - 1, 1, 1));
  } else if (kind == "date") {
    holders->date.set(day);
    field = new DateSelector(holders->date, day);
  }
  if (field) {
    if (!field->parent()) row->addWidget(field);
    settle();
    QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
  }
  settle();
  QCOMPARE(root->navigator()->routes().size(), size_t(2));
  if (gone == "opener") {
    delete opener;
    delete holders;
  } else if (gone == "holder") {
    delete holders;
  }
  settle();
  QVERIFY(pickNext(root.get()));
  settle();
  // An icon sheet stays open after a choice; with its holder gone the tap only closes it.
  const bool staysOpen = kind.startsWith("icon") && gone == "none";
  QCOMPARE(root->navigator()->routes().size(), size_t(staysOpen ? 2 : 1));
  // A selector that stays shows the last key its holder had.
  if (popup) QCOMPARE(popup->shownText(), QString(gone == "none" ? "C" : "B"));
  if (gone == "none") {
    const QString now = kind == "popup selector, own holder"         ? popup->drumKey()
                        : kind == "month and year" || kind == "date" ? holders->date.value().toString(Qt::ISODate)
                                                                     : holders->text.value();
    QCOMPARE(now, written);
  }
  delete holders;
}

ZELMO_TEST_MAIN(TstRouteFlows)

}  // namespace tst_route_flows

#include "tst_route_flows.moc"
