// The navigator: routes and modal layers, dialogs, bottom sheets and the waiting screen.
#include "support/test_main.h"
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "ZelmoPage/global_access.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "frame_support.h"
#include "support/test_support.h"

namespace tst_frame_nav {

using namespace zelmo;
using zelmo::test::openModals;
using zelmo::test::settle;

namespace {

// A page without content of its own, so the layers and focus seen in the tests come from what each
// test adds.
class PlainPage : public ZelmoPage {};

// Starts a task and keeps its result once it completes. The state is shared with the
// coroutine, which may finish after the test function has returned.
template <class T>
class Pending {
 public:
  // The coroutine gets the task and a shared pointer to the state, never a pointer to this object,
  // so a Pending may be destroyed while its task still waits.
  explicit Pending(QCoro::Task<T>&& task) { run(std::move(task), m_state); }
  bool done() const { return m_state->done; }
  // Empty until the task completes. When T is itself an optional there are two levels: outer empty
  // means still waiting, inner empty means finished without an answer.
  const std::optional<T>& result() const { return m_state->result; }

 private:
  struct State {
    std::optional<T> result;
    bool done = false;
  };
  // Both parameters are taken by value because they must live in the coroutine's frame; references
  // could dangle once the constructor has returned.
  static QCoro::Task<void> run(QCoro::Task<T> task, std::shared_ptr<State> state) {
    T value = co_await std::move(task);
    state->result = std::move(value);
    // Set after the result, so whoever sees done can also read a value.
    state->done = true;
  }
  std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Returns null when the navigator is empty or its top route is not modal, so a test can tell a
// missing dialog from a page on top.
Route* topModal(Navigator* nav) {
  Route* r = nav->top();
  return r && r->kind() == Route::Kind::Modal ? r : nullptr;
}

}  // namespace

// Each test runs on a fresh window with one page: init() builds them and cleanup() destroys them,
// so layers left open by one test do not reach the next. A slot with a _data partner runs once per
// row, with init() and cleanup() around each row.
class TstFrameNav : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();

  void dialogAnswers_data();
  void dialogAnswers();
  void noContextAnswersNoneAtOnce();
  void errorWithMissingKey();
  void dialogWords();
  void questionsNameTheirItem_data();
  void questionsNameTheirItem();
  void dialogKeepsItsWidth_data();
  void dialogKeepsItsWidth();
  void waitingScreenClosesOnlyItsOwn();
  void closeWithoutShowClosesNothing();
  void oneWaitingScreenPerPage();
  void pageGoneClosesItsWaitingScreen();
  void sheetResults_data();
  void sheetResults();
  void sheetHeaderIndent();
  void sheetBoxFollowsWindowHeight();
  void safeSheetLimitedToWindow();
  void firstFramePaintedOnce();
  void tabStaysInsideModal();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
  std::unique_ptr<RootView> m_root;
  // Set anew by init() for each run and handed to the root as its screen; it is not to be used
  // after cleanup().
  PlainPage* m_page = nullptr;
};

void TstFrameNav::initTestCase() {
  m_env = test::isolateEnvironment("frame-nav");
  // The words have to be loaded before the tests, several of which compare dialog texts with
  // rsys().getWord().
  QVERIFY(test::await(rsys().load()));
}

void TstFrameNav::init() {
  // Later tests count on this size: half of the 700 pixel height is the 350 expected in
  // sheetBoxFollowsWindowHeight().
  m_root = test::shownRoot({1000, 700});
  m_page = new PlainPage;
  m_root->setScreen(m_page);
  settle();
}

void TstFrameNav::cleanup() {
  // Destroying the root also ends dialogs that a test left open on purpose. settle() then lets the
  // coroutines waiting for them finish.
  m_root.reset();
  settle();
}

// One int column holds three outcomes. Cancel is an explicit no (0), while the barrier and Escape
// leave the question unanswered (-1), and the two must not be mixed up.
void TstFrameNav::dialogAnswers_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("action");
  QTest::addColumn<int>("expected");  // -1 none, 0 false, 1 true
  QTest::newRow("confirm ok") << "confirm"
                              << "ok" << 1;
  QTest::newRow("confirm cancel") << "confirm"
                                  << "cancel" << 0;
  QTest::newRow("confirm barrier") << "confirm"
                                   << "barrier" << -1;
  QTest::newRow("confirm escape") << "confirm"
                                  << "escape" << -1;
  QTest::newRow("delete delete") << "delete"
                                 << "delete" << 1;
  QTest::newRow("delete cancel") << "delete"
                                 << "cancel" << 0;
  QTest::newRow("delete barrier") << "delete"
                                  << "barrier" << -1;
  QTest::newRow("message ok") << "message"
                              << "ok" << 1;
  QTest::newRow("error barrier") << "error"
                                 << "barrier" << -1;
}

void TstFrameNav::dialogAnswers() {
  QFETCH(QString, kind);
  QFETCH(QString, action);
  QFETCH(int, expected);
  // Kinds other than the three named here fall through to error(), which is how the "error" row
  // gets its dialog.
  auto task = kind == "confirm"   ? ZelmoDialog::confirm(m_page, "conf_save")
              : kind == "delete"  ? ZelmoDialog::confirmDelete(m_page)
              : kind == "message" ? ZelmoDialog::message(m_page, "succeed")
                                  : ZelmoDialog::error(m_page, "set_fail");
  Pending<std::optional<bool>> pending(std::move(task));
  settle();
  Route* dialog = topModal(m_root->navigator());
  QVERIFY(dialog);
  // The task must still be open here; a dialog that answered by itself would make the action below
  // meaningless.
  QVERIFY(!pending.done());
  if (action == "barrier") {
    // The point is in the window's top left corner, outside the dialog panel, so the tap meets the
    // barrier.
    test::tapAt(m_root.get(), QPoint(5, 5));
  } else if (action == "escape") {
    // Escape is sent to the widget with the focus, as a real key press would be, so the row also
    // depends on the dialog having taken the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  } else {
    // The action words in the table are also the object names of the buttons, so one line serves
    // ok, cancel and delete.
    auto* button = dialog->findChild<ZelmoButton*>(action);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  }
  // A tap on the panel itself closes nothing; only its buttons and the barrier do.
  settle();
  QVERIFY(pending.done());
  QVERIFY(pending.result().has_value());
  const std::optional<bool> answer = *pending.result();
  // Whether there is an answer is compared before its value, because reading an empty optional is
  // undefined.
  QCOMPARE(answer.has_value(), expected >= 0);
  if (expected >= 0) QCOMPARE(*answer, expected == 1);
  QCOMPARE(openModals(m_root->navigator()), 0);
}

void TstFrameNav::noContextAnswersNoneAtOnce() {
  // Elements of a braced list are const and a task cannot be copied, so the list holds pointers to
  // tasks, which can then be moved out and deleted.
  for (auto* task : {new QCoro::Task<std::optional<bool>>(ZelmoDialog::message(nullptr, "succeed")),
                     new QCoro::Task<std::optional<bool>>(ZelmoDialog::error(nullptr, "set_fail")),
                     new QCoro::Task<std::optional<bool>>(ZelmoDialog::confirm(nullptr, "conf_save"))}) {
    // Checked before any event is processed: without a context the task must be complete on
    // return, with no dialog opened to wait for.
    QVERIFY(task->isReady());
    QCOMPARE(QCoro::waitFor(std::move(*task)), std::optional<bool>());
    delete task;
  }
  QCOMPARE(openModals(m_root->navigator()), 0);
}

void TstFrameNav::errorWithMissingKey() {
  Pending<std::optional<bool>> pending(ZelmoDialog::error(m_page, "no_such_key_here"));
  settle();
  auto* text = topModal(m_root->navigator())->findChild<QLabel*>("dialogText");
  QVERIFY(text);
  // A key with no word behind it is not shown bare. The dialog puts the general error word before
  // it, so the user sees an error and the key can still be found.
  QCOMPARE(text->text(), rsys().getWord("error") + ": no_such_key_here");
  QCOMPARE(text->palette().color(QPalette::WindowText), ZelmoColors::alert);
}

void TstFrameNav::dialogWords() {
  Pending<std::optional<bool>> pending(ZelmoDialog::confirmDelete(m_page));
  settle();
  Route* dialog = topModal(m_root->navigator());
  QCOMPARE(dialog->findChild<QLabel*>("dialogText")->text(), rsys().getWord("conf_del"));
  auto* del = dialog->findChild<ZelmoButton*>("delete");
  auto* cancel = dialog->findChild<ZelmoButton*>("cancel");
  QVERIFY(del && cancel);
  QCOMPARE(del->text(), rsys().getWord("delete"));
  // Positions are compared by their centres, so the order of the buttons is fixed, cancel left of
  // delete, without tying the test to exact distances.
  QVERIFY(cancel->geometry().center().x() < del->geometry().center().x());
  QCOMPARE(del->size(), QSize(120, 60));  // 100 x 40 face inside a 10-pixel margin
  dialog->close();
}

void TstFrameNav::questionsNameTheirItem_data() {
  QTest::addColumn<QString>("language");
  QTest::addColumn<bool>("asDelete");  // asked through `confirmDelete`, otherwise `confirm`
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("item");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("deletes");
  QTest::newRow("scene") << "EN" << true << "conf_del_scene"
                         << "Morning"
                         << "Delete scene “Morning”?" << true;
  QTest::newRow("guest room") << "EN" << true << "conf_del_room"
                              << "203"
                              << "Delete room 203?" << true;
  QTest::newRow("account, JP") << "JP" << true << "conf_del_account"
                               << "User"
                               << "アカウント「User」を削除しますか？" << true;
  // A name made of blanks counts as no name. The specific question is dropped for the general one,
  // so the user does not see an empty pair of quotation marks.
  QTest::newRow("a nameless item asks the plain question") << "EN" << true << "conf_del_schedule"
                                                           << " "
                                                           << "Delete this item?" << true;
  // The name contains something that looks like a placeholder. Filling the text in several passes
  // could replace it, so the row demands that it comes out unchanged.
  QTest::newRow("a name holding %2 stays as typed") << "EN" << true << "conf_del_tenant"
                                                    << "Shop %2"
                                                    << "Delete tenant “Shop %2”?" << true;
  QTest::newRow("check in") << "EN" << false << "check_in"
                            << "203"
                            << "Check in room 203?" << false;
  QTest::newRow("check out, ES") << "ES" << false << "check_out"
                                 << "203"
                                 << "¿Registrar la salida de la habitación 203?" << false;
  // Whether a question is a delete follows from its key, not from the method called: confirm()
  // with this key must still offer "delete" and default to "cancel".
  QTest::newRow("a delete asked through confirm") << "EN" << false << "conf_del_group"
                                                  << "Floor 1"
                                                  << "Delete group “Floor 1”?" << true;
}

// The question names its item, in the page's language; a delete, however it is asked, answers
// Enter with "cancel" and says "delete" on its yes.
void TstFrameNav::questionsNameTheirItem() {
  QFETCH(QString, language);
  QFETCH(bool, asDelete);
  QFETCH(QString, key);
  QFETCH(QString, item);
  QFETCH(QString, text);
  QFETCH(bool, deletes);
  // The language is switched before the dialog is made, because the question is worded when it
  // opens.
  displayLocale().stringTable.setLang(language);
  Pending<std::optional<bool>> pending(asDelete ? ZelmoDialog::confirmDelete(m_page, key, item)
                                                : ZelmoDialog::confirm(m_page, key, item));
  settle();
  Route* dialog = topModal(m_root->navigator());
  QVERIFY(dialog);
  const QString shown = dialog->findChild<QLabel*>("dialogText")->text();
  // The string table is shared by all tests. It goes back to English before the comparisons below,
  // since a failing QCOMPARE leaves the function at once.
  displayLocale().stringTable.setLang(QStringLiteral("EN"));
  QCOMPARE(shown, text);
  QCOMPARE(ZelmoDialog::deletes(key), deletes);
  auto* yes = dialog->findChild<ZelmoButton*>(deletes ? "delete" : "ok");
  QVERIFY(yes && yes->isVisible());
  // The default button is the one Enter presses. For a delete it is "cancel", so a hasty Enter
  // destroys nothing; for other questions it is "ok".
  QCOMPARE(dialog->defaultButton()->objectName(), QStringLiteral("%1").arg(deletes ? "cancel" : "ok"));
  dialog->close();
}

void TstFrameNav::dialogKeepsItsWidth_data() {
  QTest::addColumn<QString>("text");
  QTest::newRow("short message") << "The scene was run.";
  QTest::newRow("another") << "Completed successfully.";
  QTest::newRow("one word") << "OK";
}

// A message dialog is never narrower than 320 pixels, and a short text stays on one line.
void TstFrameNav::dialogKeepsItsWidth() {
  QFETCH(QString, text);
  Pending<std::optional<bool>> pending(ZelmoDialog::message(m_page, text));
  settle();
  Route* dialog = topModal(m_root->navigator());
  QVERIFY(dialog);
  auto* label = dialog->findChild<QLabel*>("dialogText");
  QVERIFY(label);
  // The label's parent is the dialog's panel; the route itself spans more than that and its width
  // would say nothing about the dialog.
  QWidget* panel = label->parentWidget();
  QVERIFY2(panel->width() >= 320, qPrintable(QString::number(panel->width())));
  // A label wrapped onto a second line needs at least two line spacings: with a spacing of 20
  // pixels, a height of 40 or more fails, while one line with a small margin passes.
  QVERIFY2(label->height() < 2 * label->fontMetrics().lineSpacing(), qPrintable(QString::number(label->height())));
  dialog->close();
}

void TstFrameNav::waitingScreenClosesOnlyItsOwn() {
  Navigator* nav = m_root->navigator();
  m_page->showWaitingScreen();
  // The flag is set as soon as the call returns, before any event is processed.
  QVERIFY(m_page->isWaiting);
  settle();
  Route* waiting = topModal(nav);
  QVERIFY(waiting && waiting->findChild<ProgressSpinner*>());
  // A dismissible route would close on a barrier tap; the waiting screen has to stay until the
  // page closes it.
  QVERIFY(!waiting->options().dismissible);
  test::tapAt(m_root.get(), QPoint(5, 5));  // the barrier does not close it
  settle();
  QCOMPARE(openModals(nav), 1);

  Pending<std::optional<bool>> pending(ZelmoDialog::confirm(m_page, "conf_save"));
  settle();
  Route* dialog = topModal(nav);
  QVERIFY(dialog != waiting);
  // The dialog now lies above the waiting screen, so this call must take away the lower layer.
  // Popping the top route instead would close the dialog and answer its question.
  m_page->closeWaitingScreen();
  settle();
  QVERIFY(!m_page->isWaiting);
  // Two modal layers become one, and the next check makes sure that the one left is the dialog.
  QCOMPARE(openModals(nav), 1);
  QCOMPARE(nav->top(), dialog);
  QVERIFY(!pending.done());
  dialog->close(true);
  settle();
  // The answer given after the waiting screen went still arrives, so the dialog's task was not
  // disturbed.
  QCOMPARE(pending.result(), std::optional<std::optional<bool>>(true));
}

void TstFrameNav::closeWithoutShowClosesNothing() {
  Navigator* nav = m_root->navigator();
  Pending<std::optional<bool>> pending(ZelmoDialog::message(m_page, "succeed"));
  settle();
  // No waiting screen was shown, so the call must do nothing and, above all, must not close the
  // message that happens to be on top. That message stays open until cleanup().
  m_page->closeWaitingScreen();
  settle();
  QCOMPARE(openModals(nav), 1);
  QVERIFY(!pending.done());
}

void TstFrameNav::oneWaitingScreenPerPage() {
  Navigator* nav = m_root->navigator();
  m_page->showWaitingScreen();
  // A second show adds no second layer and is not counted either: the single close below is enough
  // to clear the screen.
  m_page->showWaitingScreen();
  settle();
  QCOMPARE(openModals(nav), 1);
  m_page->closeWaitingScreen();
  settle();
  QCOMPARE(openModals(nav), 0);
}

void TstFrameNav::pageGoneClosesItsWaitingScreen() {
  Navigator* nav = m_root->navigator();
  auto* other = new PlainPage;
  Pending<RouteResult> pushed(nav->push(other));
  settle();
  // The waiting screen lies above the page's own route, so closing that route removes something
  // from beneath it; the screen must not be left blocking the window.
  other->showWaitingScreen();
  settle();
  QCOMPARE(openModals(nav), 1);
  Route::of(other)->close();  // the page's route goes, and the page with it
  settle();
  QVERIFY(pushed.done());
  QCOMPARE(openModals(nav), 0);
}

void TstFrameNav::sheetResults_data() {
  QTest::addColumn<QString>("action");
  QTest::addColumn<QVariant>("expected");
  // An invalid QVariant stands for a sheet closed without a result.
  QTest::newRow("close button") << "close" << QVariant();
  QTest::newRow("barrier") << "barrier" << QVariant();
  QTest::newRow("drag down") << "drag" << QVariant();
  // The short drag must not close the sheet, so this row goes on to press the answer button and
  // ends with "B".
  QTest::newRow("short drag keeps it") << "nudge" << QVariant(QStringLiteral("B"));
  QTest::newRow("content answers") << "pick" << QVariant(QStringLiteral("B"));
}

void TstFrameNav::sheetResults() {
  QFETCH(QString, action);
  QFETCH(QVariant, expected);
  QWidget* content = new QWidget;
  // The callback finds the sheet through the content widget and closes it with "B". It refers to
  // the local variable content, which lives until the test has finished with the sheet.
  auto* answer =
      new ZelmoButton("ok", {.callback = [&content] { Navigator::pop(content, QStringLiteral("B")); }}, content);
  answer->setObjectName("pick");
  answer->move(20, 20);
  content->setMinimumHeight(200);

  Pending<RouteResult> pending(ZelmoBottomSheet::show(m_page, {.content = content, .heightFactor = 0.6}));
  settle();
  Route* sheet = topModal(m_root->navigator());
  QVERIFY(sheet);
  QWidget* panel = sheet->content();
  // QRect::bottom() is top plus height minus 1, so a sheet resting on the edge of a 700 pixel
  // window gives 699.
  QCOMPARE(panel->geometry().bottom(), m_root->height() - 1);
  if (action == "close") {
    auto* close = sheet->findChild<StdIconButton*>("sheetClose");
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
  } else if (action == "barrier") {
    // At factor 0.6 the sheet takes about 420 of 700 pixels and starts near y = 280, so a tap at y
    // = 10 is clearly on the barrier.
    test::tapAt(m_root.get(), QPoint(500, 10));
  } else if (action == "drag" || action == "nudge") {
    // Half the panel's height, about 210 pixels, is far enough to close it; 20 pixels is not.
    const int distance = action == "drag" ? panel->height() / 2 : 20;
    // The drag starts in the middle of the panel, 70 pixels below its top edge. The point is in
    // the sheet's coordinates, since the events are sent to the sheet and not to the panel.
    const QPoint start = panel->geometry().topLeft() + QPoint(panel->width() / 2, 70);
    QTest::mousePress(sheet, Qt::LeftButton, {}, start);
    QTest::mouseMove(sheet, start + QPoint(0, distance));
    // This move says explicitly that the left button is held, through the buttons argument, which
    // is what makes it a drag. The button argument is NoButton, as a move event has no button of
    // its own.
    QMouseEvent move(QEvent::MouseMove, start + QPoint(0, distance), sheet->mapToGlobal(start + QPoint(0, distance)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(sheet, &move);
    QTest::mouseRelease(sheet, Qt::LeftButton, {}, start + QPoint(0, distance));
    if (action == "nudge") {
      settle();
      QVERIFY(!pending.done());
      QCOMPARE(panel->geometry().bottom(), m_root->height() - 1);  // back in place
      // The button must still work after the drag has been taken back, so the sheet was moved back
      // into place and not merely left half closed.
      QTest::mouseClick(answer, Qt::LeftButton, {}, answer->rect().center());
    }
  } else {
    QTest::mouseClick(answer, Qt::LeftButton, {}, answer->rect().center());
  }
  settle();
  QVERIFY(pending.done());
  // A sheet closed without a result gives an empty inner value; value_or() turns it into the
  // invalid QVariant used in the table.
  QCOMPARE(pending.result()->value_or(QVariant()), expected);
}

void TstFrameNav::sheetHeaderIndent() {
  // Without a left title the middle title starts 32 pixels in from the header's edge
  // (16 pixels in from the sheet's side).
  auto* middle = new QLabel("middle");
  // The box is used here on its own, without a navigator, so the test shows it and deletes it
  // itself. The labels given to it go with it as its children.
  QWidget* box = ZelmoBottomSheet::makeBox({.middleTitle = middle});
  box->resize(600, 300);
  box->show();
  settle();
  QCOMPARE(middle->x(), 16 + 32);
  delete box;

  auto* left = new QLabel("left");
  middle = new QLabel("middle");
  box = ZelmoBottomSheet::makeBox({.leftTitle = left, .middleTitle = middle});
  box->resize(600, 300);
  box->show();
  settle();
  // With a left title the extra 32 pixels are gone and that title starts at the 16 pixel margin.
  QCOMPARE(left->x(), 16);
  // QRect::right() is the last pixel inside, so adding 1 gives the next free one: the two titles
  // stand side by side without a gap.
  QCOMPARE(middle->x(), left->geometry().right() + 1);
  delete box;
}

void TstFrameNav::sheetBoxFollowsWindowHeight() {
  Pending<RouteResult> pending(ZelmoBottomSheet::show(m_page, {.heightFactor = 0.5}));
  settle();
  Route* sheet = topModal(m_root->navigator());
  auto* box = sheet->findChild<QWidget*>("bottomSheetBox");
  QVERIFY(box);
  QCOMPARE(box->height(), 350);
  QCOMPARE(sheet->content()->height(), 350);
  // The sheet must recompute its height from the factor, not keep the pixels it opened with: 0.5
  // of 800 is 400, and its lower edge moves to 799.
  m_root->resize(1000, 800);
  settle();
  QCOMPARE(box->height(), 400);
  QCOMPARE(sheet->content()->geometry().bottom(), 799);
  sheet->close();
}

void TstFrameNav::safeSheetLimitedToWindow() {
  Pending<RouteResult> pending(showSafeModalBottomSheet({.context = m_page, .builder = [](QWidget*) {
                                                           auto* tall = new QWidget;
                                                           // Far taller than the 700 pixel window, so the sheet
                                                           // has to be cut down to exactly the window's
                                                           // rectangle, neither sticking out above nor leaving
                                                           // a gap.
                                                           tall->setMinimumHeight(3000);
                                                           return tall;
                                                         }}));
  settle();
  Route* sheet = topModal(m_root->navigator());
  QCOMPARE(sheet->content()->geometry(), m_root->rect());
  sheet->close();
}

void TstFrameNav::firstFramePaintedOnce() {
  // A root of its own is needed, because the one made by init() has already been shown and may
  // have painted its first frame.
  RootView root;
  root.resize(400, 300);
  auto* page = new PlainPage;
  page->setAutoFillBackground(true);  // an opaque screen covering the root
  root.setScreen(page);
  // The spy must be in place before the first grab(), which paints the root without showing it and
  // already counts as the first frame.
  QSignalSpy spy(&root, &RootView::firstFramePainted);
  root.grab();
  settle();
  QCOMPARE(spy.count(), 1);
  // Painting again and really showing the window are both later frames, so the count has to stay
  // at 1.
  root.grab();
  root.show();
  settle();
  QCOMPARE(spy.count(), 1);
}

void TstFrameNav::tabStaysInsideModal() {
  auto* below = new QLineEdit(m_page);
  below->show();
  // The field gets the focus before the dialog opens; this is the place to which the focus must
  // return in the last check.
  below->setFocus();
  Pending<std::optional<bool>> pending(ZelmoDialog::confirm(m_page, "conf_save"));
  settle();
  Route* dialog = topModal(m_root->navigator());
  QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
  // Five steps are more than the dialog's two buttons, so Tab has to wrap round inside it more
  // than once. isAncestorOf() is false for null too, so losing the focus altogether also fails.
  for (int i = 0; i < 5; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
  }
  dialog->close();
  settle();
  QCOMPARE(QApplication::focusWidget(), below);  // focus goes back where it was
}

ZELMO_TEST_MAIN(TstFrameNav)

}  // namespace tst_frame_nav

#include "tst_frame_nav.moc"
