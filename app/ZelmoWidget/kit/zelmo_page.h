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
//     QCoro::Task<void> save() {  // started with launch(save()) from the save button
//       const std::optional<bool> answered = co_await alive(ZelmoDialog::confirm(this, "conf_save"));
//       if (answered != true) co_return;
//       // The page's one way to send: checks, waiting screen, the outcome said, reread, close.
//       co_await alive(editFlow({
//           .send = [conn = m_conn]() -> QCoro::Task<Sent> {  // the connection the page was given
//             co_return co_await conn->programs().save...;
//           },
//           .after = [this](const Sent& outcome) { if (outcome) leaveUnasked(); },
//       }));
//     }
//     QList<QWidget*> m_items;
//     std::shared_ptr<ZelmoController> m_conn;  // handed by the page's creator
//   };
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
#include "ZelmoWidget/kit/page_task.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "app_export.h"

class QScrollArea;

namespace zelmo {

class ZelmoPage;

// What an editor reads again after a save whose answer never came: what the controller holds
// of the edited thing, taken into the page (false when the read failed). It has no default:
// steps that do not say what to read do not compile, so no page can claim a read it did not do.
class ReadStored {
 public:
  template <class F, class = std::enable_if_t<std::is_invocable_r_v<QCoro::Task<bool>, F&>>>
  ReadStored(F read) : m_read(std::move(read)) {}  // NOLINT(google-explicit-constructor)
  QCoro::Task<bool> operator()() const { return m_read(); }

 private:
  std::function<QCoro::Task<bool>()> m_read;
};

// The names a named thing must not take: the name entered and the names of the others of its
// kind, compared trimmed and without case (`sameName`). It has no default either: an editor of
// something without a name says `NameCheck::unnamed()`.
class ZELMO_KIT_EXPORT NameCheck {
 public:
  // `entered` and `others` are asked when the entries are checked (after `validate`, which
  // may have read the others); `own` is the edited thing's stored name, never taken by itself
  // (none for a new one); a taken name is said as `taken`.
  NameCheck(std::function<QString()> entered, std::function<QStringList()> others, std::function<QString()> own = {},
            QString taken = QStringLiteral("same_name"));
  static NameCheck unnamed() { return NameCheck(); }
  // Empty when the name may go, else the word that refuses it.
  QString refusal() const;

 private:
  NameCheck() = default;
  std::function<QString()> m_entered;
  std::function<QStringList()> m_others;
  std::function<QString()> m_own;
  QString m_taken;
};

// The parts of one save or delete of an editor that differ from editor to editor; the rest is
// `ZelmoPage::editFlow`. Two have no default and every editor gives them: what to read again
// (`readStored`) and which names to compare (`names`).
//
// The lambdas here may be coroutines (`[...]() -> QCoro::Task<...> { co_await ...; }`). Such a
// lambda keeps its captures in the lambda object, not in the coroutine's frame, so they are
// safe only while that object lives: `editFlow` holds its steps (and `send` a copy of the
// one it runs) until each coroutine it started has finished, and the page keeps a copy of
// `readStored` for a later reread, which copies it again before it runs it. Hence: capture
// by value only (never `[&]`, whose locals are gone at the first suspension); capture the
// page as a `QPointer` and test it after every `co_await` (or capture `this` only in a plain
// lambda that hands it to a member coroutine, whose frame keeps its own copy); hold a
// controller as a `shared_ptr`.
struct EditSteps {
  // Checks the entries before anything goes out: empty when they may go, else the word key
  // of what is wrong, said as an error (nothing is sent then). None: nothing to check.
  std::function<QCoro::Task<QString>()> validate = {};
  // Starts the request.
  std::function<QCoro::Task<Sent>()> send;
  // What the flow reads again when this change's answer never came, before the next save.
  ReadStored readStored;
  // The name checked against the others of its kind before anything goes out.
  NameCheck names;
  // Reads again what the change touched (the list beside or behind the editor): once, after
  // a change that was made. An unknown change is read once the link answers again instead.
  std::function<void()> reread = {};
  // What the page does once the outcome was said; none: a change that was made closes the
  // editor (`leaveUnasked`), anything else leaves it open with its entries.
  std::function<void(const Sent&)> after = {};
  // Where the keyboard goes on afterwards (the changed row, the list, the first field);
  // none: the page itself while it stays open.
  std::function<QWidget*()> focus = {};
  // Said when the change was made (nothing when empty), and when the controller refused it.
  QString done = QStringLiteral("succeed");
  QString refused = QStringLiteral("set_fail");
  // A change sent as several requests: the words of the steps that went out, named after
  // "save_unknown" ("save_unknown_sent") when the answer to one of them never came. None:
  // one request.
  std::function<QStringList()> wentOut = {};
};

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

  // ---- saves whose answer never came ----
  // True when nothing is pending from an unanswered save. Otherwise the page reads what the
  // controller holds first (the `readStored` of the flow that sent it) and gives false: it
  // says either that the controller still does not answer ("save_unknown"), or where what it
  // holds differs from what the editor showed ("reread_differs", the fields by their names),
  // or that it holds what the editor showed ("reread_done"). Nothing is sent meanwhile.
  // Pages whose checks before a save read controller data await it before those checks.
  QCoro::Task<bool> readyToSave();
  // True from an unanswered save until the page has read what the controller holds.
  Observable<bool> saveUnsure{false};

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

  // ---- the editor flow ----
  // Every save and delete of an editor: the entries checked (`steps.validate`, then the name
  // against the others of its kind, `steps.names`), the waiting screen while `steps.send`
  // goes out through `send` (an earlier unknown save read again first, `steps.readStored`
  // kept for this one), its outcome said with `tell` (a name the controller found taken as
  // "same_name"), one reread of what it touched when it was made, then the
  // editor closes or stays (`steps.after`) and the keyboard goes on (`steps.focus`). A second
  // save or delete while one is out sends nothing ("busy", not said). Gives the outcome.
  QCoro::Task<Sent> editFlow(EditSteps steps);
  // The fields the page shows, as "name: value" by their accessible names (text inputs,
  // drop-downs, switches and check boxes): what a reread compares.
  static QStringList shownFields(QWidget* scope);
  // True while `editFlow` is sending (a second save waits for it).
  bool isSending() const { return m_sending; }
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
  // For a session that ended (the controller refused the log-in the connection made by
  // itself): the edits inside `scope` cannot be kept. Runs `then` (which replaces what
  // `scope` shows) unasked, then tells the user, with the word `why`, which edits went.
  static void dropEditsOfEndedSession(QWidget* scope, const QString& why, std::function<void()> then);
  // Whether the page holds edits that leaving would drop: the page's own flag. Editors that
  // keep entries until a save give their own answer; the default has none.
  virtual bool hasUnsavedChanges() const { return false; }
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
  // Escape leaves the page as its back arrow does (asking first when it holds changes).
  void keyPressEvent(QKeyEvent* e) override;
  void setLent(QWidget* w);
  // Marks the page unsure after a save without answer: it reads what the controller holds
  // once the link answers again, and sends nothing before.
  void markUnsure();

  enum class Op { Read, Write, Watch, Listen, Refresh, GetRef, GetContext };
  // False (after the refusal) when the page has not been built yet.
  bool checkDrawn(Op op) const;

 private:
  // Sends the save (or delete) that `make` starts, a `QCoro::Task<Outcome<T>>`, and gives
  // its outcome. An earlier unknown save is settled first (`readyToSave`, which says what
  // it found): until it is, nothing is sent and the outcome is not sent ("reread_pending",
  // already said). An unknown outcome marks the page unsure: it reads what the controller
  // holds (`read`) as soon as the link answers again.
  template <class F>
  auto send(F make, const ReadStored& read) -> QCoro::Task<typename std::invoke_result_t<F>::value_type>;
  QSize currentWindowSize() const;
  void placeMark();
  QCoro::Task<bool> reread();
  // A page in a sheet or dialog asks before that closes too.
  void guardModal();

  QPointer<Route> m_waiting;
  QPointer<QScrollArea> m_scroll;
  QPointer<QWidget> m_emptyBody;
  QPointer<QWidget> m_mark;
  mutable QPointer<QWidget> m_titleLabel;
  QPointer<Route> m_guardedModal;
  QMetaObject::Connection m_statusBinding;
  QMetaObject::Connection m_rereadOnReturn;
  // What the last flow said to read again after a save whose answer never came.
  std::optional<ReadStored> m_readStored;
  bool m_rereading = false;
  bool m_sending = false;
};

template <class F>
auto ZelmoPage::send(F make, const ReadStored& read) -> QCoro::Task<typename std::invoke_result_t<F>::value_type> {
  using Result = typename std::invoke_result_t<F>::value_type;
  QPointer<ZelmoPage> self(this);
  if (!(co_await readyToSave())) co_return Result::notSent(QString::fromLatin1(not_sent::kRereadPending));
  if (!self) throw PageGone();
  // What to read if this answer never comes: this change's thing, whatever an earlier flow named.
  m_readStored.emplace(read);
  Result outcome = co_await make();
  if (!self) throw PageGone();
  if (outcome.isUnknown()) markUnsure();
  co_return outcome;
}

}  // namespace zelmo
