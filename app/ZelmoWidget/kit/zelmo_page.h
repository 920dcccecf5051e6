#pragma once
// The page base: every screen of the application derives from it. A page's `build` makes
// its body from the current state; `watch` inside a build makes the page rebuild (once per
// event-loop turn) whenever that holder changes. The base also gives the waiting screen,
// the back button of side-menu pages, full-screen pushes and the standard edit layout.
//
//   class GroupNamePage : public ZelmoPage {
//    public:
//     GroupNamePage() { title = "group_name"; setBackButton(); }
//    protected:
//     QWidget* build() override {
//       ZelmoPage::build();
//       QuickBuild([&] {
//         m_items = {new Frame({...}), ...};
//         appBar = createAppBar(titleLabel(), {.leading = leading});
//       }, m_items);
//       return body;
//     }
//     QCoro::Task<void> save() {
//       QPointer<GroupNamePage> self(this);
//       if (co_await ZelmoDialog::confirm(this, "conf_save") != true || !self) co_return;
//       showWaitingScreen();
//       const bool ok = co_await rsys().current()->...;
//       if (!self) co_return;
//       closeWaitingScreen();
//       co_await (ok ? ZelmoDialog::message(this, "succeed") : ZelmoDialog::error(this, "set_fail"));
//     }
//   };
#include <QColor>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/built_widget.h"
#include "ZelmoWidget/kit/navigator.h"
#include "app_export.h"

class QScrollArea;

namespace zelmo {

// Named arguments of `createAppBar`.
struct AppBarOptions {
  QWidget* leading = nullptr;
  QList<QWidget*> actions = {};
  bool automaticallyImplyLeading = true;
};

class ZELMO_EXPORT ZelmoPage : public BuiltWidget {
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
  // The window size seen by the last build; asked during a build, the page also rebuilds
  // when the window is resized.
  QSize pageSize();

  // ---- frame ----
  void showWaitingScreen();
  void closeWaitingScreen();
  // `leading` becomes a back arrow that pops the side-menu page stack.
  void setBackButton();
  // Opens `page` as a full-screen route; completes with the route's result.
  QCoro::Task<RouteResult> navigatorPush(QWidget* page);
  // The standard edit layout as the page's `body`: `prepare` runs first (it may refill the
  // lists, which are read after it), then the app bar, the header, the body in a centred
  // column in a vertical scroll view, and the footer, inside an 8-pixel margin.
  void QuickBuild(const std::function<void()>& prepare, const QList<QWidget*>& bodyItems,
                  const QList<QWidget*>& header = {}, const QList<QWidget*>& footer = {});
  QWidget* createAppBar(QWidget* title, const AppBarOptions& options = {});
  // The word of `title` in the app bar's title style.
  QWidget* titleLabel() const;
  double getPageOffset() const;
  // Watches the current connection's login status: `isDisconnected` is set while it is
  // not "login", and the page rebuilds at every change.
  void watchConnectionStatus();

  // ---- fields ----
  int wideScreenWidth = 800;
  bool isWaiting = false;
  bool isDisconnected = false;
  QString title;
  // Kept by the page across builds and lent to each app bar.
  QPointer<QWidget> leading;
  QList<QPointer<QWidget>> actions;
  RefreshHolder refreshProvider;
  QPointer<QWidget> appBar;
  std::function<void()> bodyBuilder = [] {};
  QPointer<QWidget> body;
  QColor backgroundColor = Qt::transparent;
  double pageOffset = 0;
  QSize screenSize{-1, -1};

 protected:
  // The base build: keeps the state reference, watches the refresh holder, records the
  // window size, runs `bodyBuilder` and returns `body`. Derived pages call it first.
  QWidget* build() override;
  void reclaim(QWidget* oldContent) override;
  void setLent(QWidget* w);

  enum class Op { Read, Write, Watch, Listen, Refresh, GetRef, GetContext };
  // False (after the refusal) when the page has not been built yet.
  bool checkDrawn(Op op) const;

 private:
  QSize currentWindowSize() const;

  QPointer<Route> m_waiting;
  QPointer<QScrollArea> m_scroll;
  QPointer<QWidget> m_emptyBody;
};

}  // namespace zelmo
