#pragma once
// In-window navigation on the root view: full-screen routes in a stack and modal layers
// (barrier + panel) above them. Every entry is closed through its own handle, never by
// "whatever is on top", and each one's result reaches whoever opened it.
#include <QColor>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/observable.h"
#include "app_export.h"

class QAbstractButton;

namespace zelmo {

class Navigator;

// A button property: the button of a dialog or sheet that answers Enter when the focus is on
// no other button, and that takes the focus when the dialog opens.
inline constexpr const char* kDefaultButtonProperty = "zelmoDefaultButton";

// The result of a route: a value, or none when it was dismissed (barrier tap, close
// button, drag down, Escape, or closed without a value).
using RouteResult = std::optional<QVariant>;

// A route result as a `T`: none when dismissed or when the value is not a `T`.
template <class T>
QCoro::Task<std::optional<T>> typedResult(QCoro::Task<RouteResult> task) {
  const RouteResult r = co_await std::move(task);
  if constexpr (std::is_same_v<T, QVariant>) {
    co_return r;
  } else {
    if (!r || r->metaType() != QMetaType::fromType<T>()) co_return std::nullopt;
    co_return r->template value<T>();
  }
}

// One navigator entry: a widget covering the root view that holds the content. It takes
// ownership of the content and deletes it when closed.
class ZELMO_KIT_EXPORT Route : public QWidget {
  Q_OBJECT
 public:
  enum class Kind { Page, Modal };
  enum class Placement { Fill, Center, Bottom };

  struct ModalOptions {
    QColor barrier = QColor(0, 0, 0, 138);
    bool dismissible = true;  // a tap on the barrier (or Escape) closes with none
    Placement placement = Placement::Center;
    bool draggable = false;  // a drag down on the panel closes with none
  };

  ~Route() override;

  Kind kind() const { return m_kind; }
  const ModalOptions& options() const { return m_options; }
  QWidget* content() const { return m_content; }
  bool isOpen() const { return !m_state->done; }
  // The shown button marked as this entry's default, or none.
  QAbstractButton* defaultButton() const;

  // Closes this entry with `result`; a second call does nothing. The opener's task
  // completes on the next event-loop turn, when the entry is gone. When a page inside it
  // holds unsaved changes, it first asks "discard_changes" and stays open unless told yes
  // (`ZelmoPage::whenDiscarded`): no caller closes an entry past the question.
  void close(RouteResult result = std::nullopt);
  // Completes with the result once this entry has closed (at once when it already has).
  QCoro::Task<RouteResult> result() const;
  // Closes this entry with none as the user asked (barrier tap, drag down, Escape, a sheet's
  // close button), unless a guard takes the request over.
  void dismiss();
  // Asked by `dismiss` while `owner` lives: true when the guard takes the request over (it
  // asks the user, say, and closes the entry itself if told to), false to let it close.
  void addDismissGuard(QObject* owner, std::function<bool()> guard);

  // The entry that holds `inside`, or none.
  static Route* of(const QWidget* inside);
  // Once this entry closes, the keyboard goes to `focus` rather than back to what opened it
  // (a notice whose page has gone on elsewhere).
  void returnFocusTo(QWidget* focus) { keepOpener(focus); }

 Q_SIGNALS:
  void closed();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  bool focusNextPrevChild(bool next) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class Navigator;
  // The page frame closes an entry unasked only for the page itself after its own save, and
  // for its waiting screen.
  friend class ZelmoPage;
  // Closes at once, whatever the pages inside hold.
  void closeUnasked(RouteResult result = std::nullopt);
  struct State {
    bool done = false;
    RouteResult value;
    std::vector<std::coroutine_handle<>> waiters;
  };
  // Holds a plain pointer: the awaiting coroutine keeps the state alive itself.
  struct Awaiter {
    State* state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
    RouteResult await_resume() const { return state->value; }
  };
  static QCoro::Task<RouteResult> awaitState(std::shared_ptr<State> state);
  static void finish(const std::shared_ptr<State>& state, RouteResult result);

  Route(Navigator* nav, Kind kind, QWidget* content, ModalOptions options, QWidget* parent);
  void layoutContent();
  QRect panelRect() const;

  QPointer<Navigator> m_nav;
  Kind m_kind;
  QPointer<QWidget> m_content;
  ModalOptions m_options;
  std::shared_ptr<State> m_state = std::make_shared<State>();
  // The control that had the focus when this entry opened, and where it sat: its entry and
  // the steps down to it, so that a control built again in its place takes the focus back.
  struct FocusStep {
    QByteArray className;
    QString objectName;
    int index = 0;  // among shown siblings of the same class and name
  };
  void keepOpener(QWidget* focus);
  void takeOpenerOf(const Route& closing);
  QWidget* openerOrSuccessor() const;
  QPointer<QWidget> m_focusBefore;
  QPointer<Route> m_openerRoute;
  std::vector<FocusStep> m_openerPath;
  int m_openerRow = -1;  // the current row of an item view that opened this entry
  bool m_pressOnBarrier = false;
  bool m_dragging = false;
  QPoint m_pressPos;
  int m_dragOffset = 0;
  struct DismissGuard {
    QPointer<QObject> owner;
    std::function<bool()> guard;
  };
  std::vector<DismissGuard> m_dismissGuards;
};

class ZELMO_KIT_EXPORT Navigator : public QObject {
  Q_OBJECT
 public:
  explicit Navigator(QWidget* host);

  // The navigator of the root view that holds `context`; none without one.
  static Navigator* of(const QWidget* context);
  // Closes the entry that holds `inside` (a dialog button, a sheet's list row) with `result`;
  // when a page in it other than the one holding `inside` has unsaved changes, once the
  // user let them go (`ZelmoPage::whenDiscarded`).
  static void pop(const QWidget* inside, RouteResult result = std::nullopt);
  // Dismisses the entry that holds `inside` as the user asked (`Route::dismiss`).
  static void dismiss(const QWidget* inside);

  // A full-screen route on top; its task completes with the route's result.
  QCoro::Task<RouteResult> push(QWidget* page);
  template <class T>
  QCoro::Task<std::optional<T>> push(QWidget* page) {
    return typedResult<T>(push(page));
  }
  Route* pushRoute(QWidget* page);
  // A modal layer on top.
  QCoro::Task<RouteResult> showModal(QWidget* panel, Route::ModalOptions options);
  template <class T>
  QCoro::Task<std::optional<T>> showModal(QWidget* panel, Route::ModalOptions options) {
    return typedResult<T>(showModal(panel, options));
  }
  Route* openModal(QWidget* panel, Route::ModalOptions options);
  // Closes every entry (each answers none) and shows `page` as the only route, once the
  // user let the edits of every page in them go (asked when a page holds some; `page` is
  // deleted when the user keeps them).
  void replaceAll(QWidget* page);

  const std::vector<QPointer<Route>>& routes() const { return m_routes; }
  Route* top() const;
  QWidget* host() const { return m_host; }

  // The root view's size; pages that lay out by window size watch it.
  Observable<QSize>& windowSize() { return m_windowSize; }
  const Observable<QSize>& windowSize() const { return m_windowSize; }
  void setWindowSize(QSize size);

 private:
  friend class Route;
  friend class RootView;
  // `replaceAll` once asked; unasked, the host's first screen (`RootView::setScreen`).
  void replaceNow(QWidget* page);
  Route* open(Route* route);
  void removed(Route* route);
  void updateVisibility();

  QWidget* m_host;
  std::vector<QPointer<Route>> m_routes;
  Observable<QSize> m_windowSize;
};

}  // namespace zelmo
