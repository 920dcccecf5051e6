#pragma once
// The page base: every screen of the application derives from it.
//
// A page is built once. `build()` makes its widgets when the page is first shown and never
// again; what changes later changes in place:
// - a value (a text, a colour, enabled, checked, visible) follows its holder through a
//   binding: `bind(holder, [label](const T& v) { label->setText(...); })` runs now and
//   again once per event-loop turn after the holder changed, for as long as the page lives;
// - a structure (which rows, an administrator's section, the wide/narrow layout switch) is a
//   keyed region (`region(...)`): it rebuilds only itself and keeps every child whose key
//   survives, the same widget with its focus, cursor, undo and scroll;
// - `refreshPage()` rebuilds the page's regions (their surviving children stay);
// - `watch(holder)` inside a region's builder subscribes that region; inside `build()`
//   itself it subscribes the page's regions as a whole (prefer `bind` or a region).
// Controller calls run as coroutines: `co_await alive(...)` stops the coroutine once the
// page is gone, and `waitingScreen()` gives a guard that closes the waiting screen on
// every path out of the coroutine, an exception included.
//
//   class GroupNamePage : public ZelmoPage {
//    public:
//     Observable<QString> name;
//     Observable<QStringList> members;
//     GroupNamePage() { title = "group_name"; setBackButton(); }
//    protected:
//     QWidget* build() override {
//       ZelmoPage::build();
//       auto* edit = new QLineEdit;
//       connect(edit, &QLineEdit::textEdited, this, [this](const QString& t) { name.set(t); });
//       bind(name, [edit](const QString& v) { if (edit->text() != v) edit->setText(v); });
//       auto* echo = new QLabel;
//       bind(name, [echo](const QString& v) { echo->setText(v); });
//       auto* rows = region([this](KeyedRegion& r) {
//         for (const QString& id : r.watch(members)) r.child(id, [&] { return new MemberRow(id); });
//       });
//       m_items = {edit, echo, rows};
//       QuickBuild([&] { appBar = createAppBar(titleLabel(), {.leading = leading}); }, m_items);
//       return body;
//     }
//     QList<QWidget*> m_items;
//   };
// An editor (a page that saves or deletes a thing of the controller) is an `EditorPage`
// (editor_page.h).
#include <QColor>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <type_traits>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/connection/outcome.h"
#include "ZelmoLib/observable.h"
#include "ZelmoLib/same_name.h"
#include "ZelmoWidget/kit/bind.h"
#include "ZelmoWidget/kit/built_widget.h"
#include "ZelmoWidget/kit/keyed_region.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoLib/page_task.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "app_export.h"

class QScrollArea;

namespace zelmo {

class ZelmoPage;

// Named arguments of `createAppBar`.
struct AppBarOptions {
  QWidget* leading = nullptr;
  QList<QWidget*> actions = {};
  bool automaticallyImplyLeading = true;
};

// Keeps the waiting screen of a page up for its own lifetime.
class ZELMO_KIT_EXPORT WaitingScreen {
 public:
  explicit WaitingScreen(ZelmoPage* page);
  ~WaitingScreen();
  WaitingScreen(WaitingScreen&& other) noexcept : m_page(std::exchange(other.m_page, nullptr)) {}
  WaitingScreen(const WaitingScreen&) = delete;
  WaitingScreen& operator=(const WaitingScreen&) = delete;
  WaitingScreen& operator=(WaitingScreen&&) = delete;

 private:
  QPointer<ZelmoPage> m_page;
};

class ZELMO_KIT_EXPORT ZelmoPage : public BuiltWidget {
  Q_OBJECT
 public:
  explicit ZelmoPage(QWidget* parent = nullptr);
  ~ZelmoPage() override;

  using AppBarOptions = zelmo::AppBarOptions;

  // ---- state access: refused before the first build ----
  template <class H>
  decltype(auto) read(H& holder) {
    checkDrawn(Op::Read);
    return stateRef().read(holder);
  }
  template <class H>
  decltype(auto) watch(H& holder) {
    if (!checkDrawn(Op::Watch)) return stateRef().read(holder);
    if (StateRef* scope = StateRef::active(); scope && scope != &stateRef()) return scope->watch(holder);
    return stateRef().watch(holder);
  }
  template <class T, class V>
  void write(Observable<T>& holder, V&& value) {
    if (checkDrawn(Op::Write)) stateRef().write(holder, std::forward<V>(value));
  }
  template <class H, class F>
  void listen(H& holder, F&& fn) {
    if (checkDrawn(Op::Listen)) stateRef().listen(holder, std::forward<F>(fn));
  }
  void refresh(RefreshHolder& holder);
  void refreshPage() { refresh(refreshProvider); }
  StateRef& getRef();
  // The build context: the page itself, from which its navigator is found.
  QWidget* getContext();
  // The window size; asked inside a region's builder, the region also rebuilds when the
  // window is resized.
  QSize pageSize();

  // ---- building once ----
  // `apply(value)` now and after each change of `holder`, while the page (or `context`) lives.
  template <class H, class F>
  void bind(H& holder, F apply) {
    zelmo::bind(holder, this, std::move(apply));
  }
  template <class H, class F>
  void bind(H& holder, QObject* context, F apply) {
    zelmo::bind(holder, context, std::move(apply));
  }
  // A keyed region of this page; it also rebuilds at `refreshPage`.
  KeyedRegion* region(std::function<void(KeyedRegion&)> builder, Qt::Orientation orientation = Qt::Vertical);

  // ---- coroutines ----
  // `task`'s result, once it is in, while this page still exists; else the coroutine stops.
  template <class T>
  QCoro::Task<T> alive(QCoro::Task<T>&& task) {
    return zelmo::alive<T>(QPointer<QObject>(this), std::move(task));
  }
  // Shows the waiting screen until the guard goes.
  [[nodiscard]] WaitingScreen waitingScreen() { return WaitingScreen(this); }

  // ---- the outcome of a request ----
  // Says how a request ended, in one dialog, with the words of `outcomeWordKey`: `done` when
  // answered (nothing when empty), `refused` when the controller refused it, why when it was
  // not sent, "save_unknown" when its answer never came. A save stopped by a pending reread
  // was said before.
  template <class T>
  QCoro::Task<void> tell(const Outcome<T>& outcome, QString done = QStringLiteral("succeed"),
                         QString refused = QStringLiteral("set_fail")) {
    return tellKind(outcome.kind(), outcome.word(), std::move(done), std::move(refused));
  }
  QCoro::Task<void> tellKind(OutcomeKind kind, QString word, QString done, QString refused);

  // ---- the editor flow's helpers ----
  // Moves the keyboard to `target` and lets screen readers know.
  static void moveFocus(QWidget* target);
  // Whether `name` is among `names` as the user reads names (`sameName`), `own` (the edited
  // item's stored name) excepted.
  static bool nameTaken(const QStringList& names, const QString& name, const QString& own = QString());

  // ---- frame ----
  void showWaitingScreen();
  void closeWaitingScreen();
  // `leading` becomes a back arrow that leaves the page (`leave`).
  void setBackButton();
  // Leaves the page the way it came: a page on the side-menu page stack is popped off it; a
  // page on a full-screen route above another closes that route, a page in a sheet or dialog
  // closes that. When it or an editor it shows holds unsaved changes it first asks
  // "discard_changes" and stays unless told yes; so does a sheet or dialog closed by the user.
  // A page that leaves in a way of its own (reads something first) overrides it; the back
  // arrow and Escape call this one.
  virtual void leave();
  // Leaves at once, whatever the page holds (after its own save), unasked.
  void leaveUnasked();

  // ---- leaving edits ----
  // The frame keeps every page in one registry, and a page says itself whether it holds
  // edits (`hasUnsavedChanges`): whether it is on screen does not matter. A page's place is
  // its parent, or, off the screen on the side-menu page stack, the frame that holds it
  // there. Every way out asks the registry for the pages inside what it is about to cover,
  // replace, clear or close, in one place each: `leave` (back arrows, Escape), `Route::close`
  // and `Navigator::pop` (a control outside the page, a dialog's answer), a sheet dismissed
  // (close button, Escape, a tap outside, a drag), a push, pop or clear of the side-menu page
  // stack, `Navigator::replaceAll` (log-in, log-out, leaving a site), a navigation tab and
  // the window closing (the root view). None of them lets a page answer for the others.
  //
  // The pages inside `scope` (`scope` itself included) that hold unsaved changes, shown or
  // not; the page that holds `from` excepted (a page that acts itself decides for itself),
  // and those inside a scope whose edits the user let go a moment ago (its way out now runs).
  static QList<ZelmoPage*> pagesWithChanges(const QWidget* scope, const QWidget* from = nullptr);
  // Whether `inside` is placed in `scope`: a child of it, or held off the screen by a frame
  // inside it.
  static bool placedIn(const QWidget* inside, const QWidget* scope);
  // Whether a page inside `scope` holds unsaved changes (`pagesWithChanges`).
  static bool holdsChanges(const QWidget* scope, const QWidget* from = nullptr);
  // Whether what `scope` holds may go: true at once when no page inside it holds changes
  // (`holdsChanges`), else once "discard_changes" was answered yes (its default keeps the
  // edits). One question at a time per scope: a second way out meanwhile gives false.
  static QCoro::Task<bool> mayDiscard(QWidget* scope, const QWidget* from = nullptr);
  // Runs `then` once `mayDiscard(scope, from)` said yes, while `scope` lives; while it runs,
  // the ways out it takes inside `scope` ask nothing more.
  static void whenDiscarded(QWidget* scope, std::function<void()> then, const QWidget* from = nullptr);
  // The same for a coroutine: true once `then` ran (at once when nothing inside `scope` holds
  // changes), false when the user kept the edits or `scope` went.
  static QCoro::Task<bool> discardThen(QWidget* scope, std::function<void()> then, const QWidget* from = nullptr);
  // For a session that ended (the controller refused the log-in the connection made by
  // itself): the edits inside `scope` cannot be kept. Runs `then` (which replaces what
  // `scope` shows) unasked, then tells the user, with the word `why`, which edits went.
  static void dropEditsOfEndedSession(QWidget* scope, const QString& why, std::function<void()> then);
  // Whether the page holds edits that leaving would drop: the page's own flag. Editors that
  // keep entries until a save give their own answer; the default has none.
  virtual bool hasUnsavedChanges() const { return false; }
  // What the user knows the page's edit by when it cannot be kept (a session that ended): its
  // title; an editor adds the item it edits and what was typed into it.
  virtual QString editDescription() const;
  // Opens `page` as a full-screen route; completes with the route's result.
  QCoro::Task<RouteResult> navigatorPush(QWidget* page);
  template <class T>
  QCoro::Task<std::optional<T>> navigatorPush(QWidget* page) {
    return typedResult<T>(navigatorPush(page));
  }
  // The standard edit layout as the page's `body`: `prepare` runs first (it may refill the
  // lists, which are read after it), then the app bar, the header, the body in a centred
  // column in a vertical scroll view, and the footer, inside an 8-pixel margin.
  void QuickBuild(const std::function<void()>& prepare, const QList<QWidget*>& bodyItems,
                  const QList<QWidget*>& header = {}, const QList<QWidget*>& footer = {});
  QWidget* createAppBar(QWidget* title, const AppBarOptions& options = {});
  // The word of `title` in the app bar's title style.
  QWidget* titleLabel() const;
  // Makes `key` the page's title from now on: its bar shows it, screen readers name the page
  // by it, and `titleChanged` tells whoever shows it elsewhere (a sheet's heading).
  void setTitle(const QString& key);
  // The title as the heading of the sheet that holds the page; it follows `setTitle`, and so
  // does the name screen readers know the sheet by.
  QWidget* sheetHeading();
  double getPageOffset() const;
  // Follows the current connection's login status: `isDisconnected` is set while it is not
  // "login", and the page shows the disconnected mark meanwhile. The mark says what the
  // link does and offers what the user can do: "reconnect_now" while an attempt waits,
  // "login" once logged out (the route set by `setLogInRoute`).
  void watchConnectionStatus();
  // How a page goes to the login page, given the page; set once by the shell.
  static void setLogInRoute(std::function<void(QWidget*)> route);
  // The disconnected mark (none before `watchConnectionStatus`).
  QWidget* disconnectedMark() const { return m_mark; }

  // ---- fields ----
  bool isWaiting = false;
  bool isDisconnected = false;
  QString title;
  QPointer<QWidget> leading;
  QList<QPointer<QWidget>> actions;
  RefreshHolder refreshProvider;
  QPointer<QWidget> appBar;
  std::function<void()> bodyBuilder = [] {};
  QPointer<QWidget> body;
  QColor backgroundColor = Qt::transparent;
  double pageOffset = 0;
  QSize screenSize{-1, -1};

 Q_SIGNALS:
  // The word of the new title.
  void titleChanged(const QString& word);

 protected:
  // The base build: keeps the window size, runs `bodyBuilder` and gives `body`. Derived
  // pages call it first.
  QWidget* build() override;
  void watchedChanged() override { refreshProvider.bump(); }
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  // Escape presses the page's back arrow (asking first when it holds changes).
  void keyPressEvent(QKeyEvent* e) override;
  void setLent(QWidget* w);
  enum class Op { Read, Write, Watch, Listen, Refresh, GetRef, GetContext };
  // False (after the refusal) when the page has not been built yet.
  bool checkDrawn(Op op) const;

 private:
  QSize currentWindowSize() const;
  void placeMark();
  // A page in a sheet or dialog asks before that closes too.
  void guardModal();

  QPointer<Route> m_waiting;
  QPointer<QScrollArea> m_scroll;
  QPointer<QWidget> m_emptyBody;
  QPointer<QWidget> m_mark;
  mutable QPointer<QWidget> m_titleLabel;
  QPointer<Route> m_guardedModal;
  // What leads the page's bar: its back arrow, which Escape presses.
  QPointer<QWidget> m_barLeading;
  QMetaObject::Connection m_statusBinding;
};

}  // namespace zelmo
