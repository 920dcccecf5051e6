// Every full-screen page and every kind of kit button, used by the keyboard alone: Escape
// leaves a page as its back arrow does, wherever the keyboard is on it, and Return and keypad
// Enter on that arrow leave it too; Return, keypad Enter and Space press each kind of button,
// but only Space toggles a switch or a check box; the language page starts on the language
// in use and its skip link follows the language; F6 meets a page's parts in Tab order.
#include "support/test_main.h"
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "ZelmoPage/global_access.h"
#include "ZelmoPage/shell/main_page.h"
#include "ZelmoPage/shell/page_table.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/page_regions.h"
#include "ZelmoWidget/kit/radio.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "ZelmoWidget/kit/switches.h"
#include "ZelmoWidget/msm/msm_tile.h"
#include "fixtures/simulated_session.h"
#include "frame_support.h"
#include "support/loopback.h"
#include "support/test_support.h"
#include "tst_msm_rig.h"

namespace tst_keyboard_pages {

using namespace zelmo;
using fixtures::SimulatedSite;
using zelmo::test::press;
using zelmo::test::settle;
using zelmo::test::tabTo;
namespace bj = boost::json;

namespace {

// The region a control stands in: the innermost widget marked as a part of its page.
const QWidget* partOf(const QWidget* w, const QWidget* scope) {
  for (const QWidget* p = w; p && p != scope; p = p->parentWidget())
    if (p->property("zelmoPageRegion").isValid()) return p;
  return nullptr;
}

// 127.B.243.n for the site (1 for discovery), 127.B.247.n for the manager.
int g_next = 2;
QHostAddress nextAddress() { return zelmo::test::loopbackAddress(243, g_next++); }
constexpr int kManagerNet = 247;

// A logged-in window on the manager demo or on the site demo; empty when the log-in failed.
std::unique_ptr<fixtures::SimulatedSession> loggedIn(bool manager) {
  if (manager) {
    auto rig = std::make_unique<test::MsmRig>(kManagerNet);
    if (!rig->start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword, {1280, 800})) return nullptr;
    return rig;
  }
  auto s = std::make_unique<fixtures::SimulatedSession>(nextAddress());
  if (!s->start({1280, 800})) return nullptr;
  return s;
}

// The back arrow of the page on `route`: the button that leads its bar.
QAbstractButton* backArrow(Route* route) {
  if (!route) return nullptr;
  for (auto* b : route->findChildren<QAbstractButton*>())
    if ((b->objectName() == QLatin1String("backButton") || b->objectName() == QLatin1String("routeBackButton")) &&
        b->isVisible() && Route::of(b) == route)
      return b;
  return nullptr;
}

}  // namespace

class TstKeyboardPages : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanup();
  void pagesLeftByKeys_data();
  void pagesLeftByKeys();
  void buttonKindsByKeys_data();
  void buttonKindsByKeys();
  void languagePageByKeysAndReader();
  void f6FollowsTabOrder_data();
  void f6FollowsTabOrder();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstKeyboardPages::initTestCase() {
  m_env = SimulatedSite::prepareProcess(QStringLiteral("keyboard-pages"), zelmo::test::loopbackAddress(243, 1));
  QVERIFY(test::await(rsys().load()));
}

void TstKeyboardPages::cleanup() {
  rsys().clearPages();
  test::await(rsys().setLang(QStringLiteral("EN")));
}

void TstKeyboardPages::pagesLeftByKeys_data() {
  QTest::addColumn<QString>("page");
  QTest::addColumn<bool>("manager");
  for (const char* page :
       {"ScheduleSettingsPage", "InterlockPage", "AutomaticChangeoverPage", "EmergencyStopPage", "SceneSettingsPage",
        "FavouriteSettingsPage", "GroupSettingsPage", "DeviceSettingsPage", "IaqMonitoringSettingsPage",
        "GuestRoomManagementPage", "HistoryPage", "UserAdminPage", "PasswordPage", "LanguageSelectionPage",
        "QrCodePage", "TermsConditionPage", "VersionInfoPage", "ReportSettingsPage"})
    QTest::newRow(page) << QString::fromLatin1(page) << false;
  for (const char* page : {"MSMSettingsPage", "MsmReportSettingsPage", "LanguageSelectionPage"})
    QTest::addRow("manager: %s", page) << QString::fromLatin1(page) << true;
}

// Each page of the system menu, opened full screen over the main page, is left by Escape
// with the keyboard on its back arrow, on the first control of its content and on its "skip
// to content" link, and by Return and keypad Enter on the arrow.
void TstKeyboardPages::pagesLeftByKeys() {
  QFETCH(QString, page);
  QFETCH(bool, manager);
  auto s = loggedIn(manager);
  QVERIFY(s);
  s->root->setScreen(new MainPage(bj::object{}, -1));
  settle();
  s->root->activateWindow();
  QWidget* root = s->root.get();
  Navigator* nav = s->root->navigator();
  struct Way {
    const char* from;
    int key;
    Qt::KeyboardModifiers mods;
  };
  for (const Way& way :
       {Way{"back", Qt::Key_Escape, {}}, Way{"content", Qt::Key_Escape, {}}, Way{"skip link", Qt::Key_Escape, {}},
        Way{"back", Qt::Key_Return, {}}, Way{"back", Qt::Key_Enter, Qt::KeypadModifier}}) {
    const QString what = QStringLiteral("%1 from %2").arg(QKeySequence(way.key).toString(), way.from);
    QPointer<Route> route = nav->pushRoute(PageTable::make(page, {.titleKey = QStringLiteral("ver_info")}));
    // Once what the page reads first is in and no waiting screen covers it.
    QVERIFY2(test::waitUntil([&] { return route && nav->top() == route.data() && backArrow(route); }),
             qPrintable(what));
    settle();
    QVERIFY2(test::waitUntil([&] { return nav->top() == route.data(); }), qPrintable(what));
    const QString from = QString::fromLatin1(way.from);
    QWidget* target = from == QLatin1String("back")        ? backArrow(route)
                      : from == QLatin1String("skip link") ? route->findChild<SkipLink*>()
                                                           : contentStart(route);
    QVERIFY2(target, qPrintable(what));
    QVERIFY2(tabTo(root, [&](QWidget* f) { return f == target; }), qPrintable(what));
    press(root, way.key, way.mods);
    QVERIFY2(test::waitUntil([&] { return !route || !route->isOpen(); }), qPrintable(what));
    settle();
  }
  QCOMPARE(int(nav->routes().size()), 1);
}

void TstKeyboardPages::buttonKindsByKeys_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<bool>("toggle");  // a switch or check box: Space alone toggles it
  for (const char* kind : {"button", "text button", "icon button", "checkable icon button", "icon state button",
                           "radio tile", "switch", "check box"})
    QTest::newRow(kind) << QString::fromLatin1(kind)
                        << (QByteArray(kind) == "switch" || QByteArray(kind) == "check box" ||
                            QByteArray(kind) == "icon state button");
}

// Every kind of kit button on a page is pressed by Return, keypad Enter and Space, as a
// screen reader's press action does; a switch or a check box, which may run equipment or a
// program, only by Space (and its toggle action). A checkable icon button (a view switch of
// the home bar) is read as a toggle button, not as a check box.
void TstKeyboardPages::buttonKindsByKeys() {
  QFETCH(QString, kind);
  QFETCH(bool, toggle);
  auto root = test::shownRoot({1000, 700});
  auto* screen = new QWidget;
  auto* col = new QVBoxLayout(screen);
  int pressed = 0;
  const auto count = [&pressed] { ++pressed; };
  Observable<bool> on{false};
  QAbstractButton* button = nullptr;
  if (kind == "button") button = new ZelmoButton(QStringLiteral("next"), {.callback = count});
  if (kind == "text button") button = new ZelmoTextButton(QStringLiteral("next"), {.onTap = count});
  if (kind == "icon button" || kind == "checkable icon button")
    button = new StdIconButton(QStringLiteral("assets/icons/arrow_left.svg"), count);
  if (kind == "checkable icon button") {
    button->setCheckable(true);
    button->setAccessibleName(QStringLiteral("view"));
  }
  if (kind == "icon state button")
    button = new IconStateButton(on, QStringLiteral("assets/icons/arrow_left.svg"), 60, {.activeLabel = "on"});
  Observable<QString> choice{QStringLiteral("a")};
  if (kind == "radio tile") {
    button = new RadioTile(new QLabel(QStringLiteral("b")), QStringLiteral("b"), true, choice);
    QObject::connect(button, &QAbstractButton::clicked, screen, count);
  }
  if (kind == "switch") button = new StdSwitch([](bool) {}, false);
  if (kind == "check box") button = new CheckBox(&on, false);
  QVERIFY(button);
  if (toggle) QObject::connect(button, &QAbstractButton::clicked, screen, count);
  col->addWidget(button);
  col->addWidget(new ZelmoButton(QStringLiteral("login"), {.callback = [] {}}));
  root->setScreen(screen);
  settle();
  root->activateWindow();
  QVERIFY(tabTo(root.get(), [button](QWidget* w) { return w == button; }));
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button);
  QCOMPARE(a->role() == QAccessible::CheckBox, toggle);
  press(root.get(), Qt::Key_Return);
  press(root.get(), Qt::Key_Enter, Qt::KeypadModifier);
  QCOMPARE(pressed, toggle ? 0 : 2);
  press(root.get(), Qt::Key_Space);
  QCOMPARE(pressed, toggle ? 1 : 3);
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(button));
  if (kind == "checkable icon button") {
    QCOMPARE(a->role(), QAccessible::Button);
    QVERIFY(a->state().checkable);
  }
}

// The language page in Indonesian: its list starts on the language in use, and the page's
// "skip to content" link speaks the language chosen, also after a change of language; a
// screen reader meets the link only while it has the keyboard, so a page read from the top
// starts with its back arrow.
void TstKeyboardPages::languagePageByKeysAndReader() {
  fixtures::SimulatedSession s(nextAddress());
  QVERIFY(s.start({1280, 800}));
  test::await(rsys().setLang(QStringLiteral("BAH")));
  s.root->setScreen(new MainPage(bj::object{}, -1));
  settle();
  s.root->activateWindow();
  QWidget* root = s.root.get();
  Route* route = s.root->navigator()->pushRoute(PageTable::make(QStringLiteral("LanguageSelectionPage")));
  auto* list = test::waitForChild<QAbstractItemView>(route, QStringLiteral("selectableList"));
  QVERIFY(list);
  settle();
  QVERIFY(tabTo(root, [list](QWidget* f) { return f == list; }));
  QString indonesian;
  for (const auto& [code, name] : GlobalAccess::supportedLanguages())
    if (code == QLatin1String("BAH")) indonesian = name;
  QCOMPARE(list->currentIndex().data(Qt::DisplayRole).toString(), indonesian);
  auto* skip = route->findChild<SkipLink*>();
  QVERIFY(skip);
  const auto read = [skip] { return QAccessible::queryAccessibleInterface(skip); };
  QCOMPARE(read()->text(QAccessible::Name), QStringLiteral("Lewati ke konten"));
  QVERIFY(read()->state().invisible);
  test::await(rsys().setLang(QStringLiteral("JP")));
  QTRY_COMPARE(read()->text(QAccessible::Name), QStringLiteral("コンテンツへスキップ"));
  QVERIFY(tabTo(root, [skip](QWidget* f) { return f == skip; }));
  QVERIFY(!read()->state().invisible);
  QCOMPARE(read()->role(), QAccessible::Link);
  QVERIFY(skip->width() >= skip->sizeHint().width());
  press(root, Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(backArrow(route)));
  QVERIFY(read()->state().invisible);
}

void TstKeyboardPages::f6FollowsTabOrder_data() {
  QTest::addColumn<QString>("page");
  QTest::addColumn<bool>("manager");
  QTest::newRow("home") << "home" << false;
  QTest::newRow("report just opened") << "report" << false;
  QTest::newRow("device settings") << "DeviceSettingsPage" << false;
  QTest::newRow("schedules") << "ScheduleSettingsPage" << false;
  QTest::newRow("manager's home") << "home" << true;
}

// F6 goes from part to part of a page in the order Tab meets them, from the first control
// on, whatever order the parts were made in (a report opened from its menu, the site cards
// of a manager made once the sites are read).
void TstKeyboardPages::f6FollowsTabOrder() {
  QFETCH(QString, page);
  QFETCH(bool, manager);
  auto s = loggedIn(manager);
  QVERIFY(s);
  auto* main = new MainPage(bj::object{}, -1);
  s->root->setScreen(main);
  settle();
  s->root->activateWindow();
  QWidget* root = s->root.get();
  Navigator* nav = s->root->navigator();
  if (manager) QVERIFY(test::waitForChild<MSMTile>(root));
  if (page == "report") {
    QVERIFY(tabTo(root, [](QWidget* f) { return f->objectName() == "nav:report"; }));
    press(root, Qt::Key_Return);
    QVERIFY(tabTo(root, [](QWidget* f) { return f->objectName() == "entry:err_report"; }));
    press(root, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(
        !rsys().pageController.pages().empty() && rsys().pageController.pages().back()->isVisible(), test::kWaitMs);
    QTRY_VERIFY(nav->top()->kind() == Route::Kind::Page);
  } else if (page != "home") {
    nav->pushRoute(PageTable::make(page));
    QVERIFY(test::waitUntil([&] { return nav->top()->kind() == Route::Kind::Page && backArrow(nav->top()); }));
  }
  // What the page reads first is in: no waiting screen covers it.
  QVERIFY(test::waitUntil([&] { return test::openModals(nav) == 0; }));
  if (page == "DeviceSettingsPage") QVERIFY(test::waitForChild<KitListView>(nav->top()));
  settle();
  Route* route = nav->top();
  // The Tab order from the route's first control, once round, and the parts in it.
  const auto isStop = [&](QWidget* f) { return f && route->isAncestorOf(f) && !qobject_cast<SkipLink*>(f); };
  QWidget* first = contentStart(route);
  QVERIFY(first);
  first->setFocus(Qt::TabFocusReason);
  QList<const QWidget*> tabParts;
  QList<QWidget*> tabStarts;
  QWidget* f = first;
  for (int i = 0; i < 400; ++i) {
    if (isStop(f) && (tabParts.isEmpty() || partOf(f, route) != tabParts.last())) {
      tabParts << partOf(f, route);
      tabStarts << f;
    }
    press(root, Qt::Key_Tab);
    f = QApplication::focusWidget();
    if (f == first) break;
  }
  QCOMPARE(f, first);
  // A part met again at the end of the round is the one the round began in.
  if (tabParts.size() > 1 && tabParts.last() == tabParts.first()) {
    tabParts.removeLast();
    tabStarts.removeLast();
  }
  QVERIFY2(tabParts.size() >= 2, qPrintable(page));
  QStringList byTab, byF6;
  const auto name = [&](const QWidget* part, QWidget* stop) {
    return QStringLiteral("%1/%2").arg(part ? part->metaObject()->className() : "page", stop->objectName());
  };
  for (int i = 0; i < tabParts.size(); ++i) byTab << name(tabParts[i], tabStarts[i]);
  first->setFocus(Qt::TabFocusReason);
  byF6 << name(partOf(first, route), first);
  for (int i = 1; i < tabParts.size(); ++i) {
    press(root, Qt::Key_F6);
    QWidget* at = QApplication::focusWidget();
    byF6 << name(partOf(at, route), at);
  }
  QCOMPARE(byF6, byTab);
  press(root, Qt::Key_F6);
  QCOMPARE(QApplication::focusWidget(), first);
}

ZELMO_TEST_MAIN(TstKeyboardPages)

}  // namespace tst_keyboard_pages

#include "tst_keyboard_pages.moc"
