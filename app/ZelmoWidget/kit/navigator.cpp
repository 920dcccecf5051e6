#include "ZelmoWidget/kit/navigator.h"

#include "ZelmoWidget/kit/zelmo_page.h"
#include "ZelmoWidget/kit/zelmo_page_with_side_menu.h"

#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/page_regions.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAccessible>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>

#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoLib/heap_release.h"

namespace zelmo {

namespace {
// Space a centred panel keeps from the window edges.
constexpr int kCenterInsetX = 40;
constexpr int kCenterInsetY = 24;
// A sheet dragged down by more than this part of its height closes.
constexpr double kDragCloseFraction = 0.3;

// A scroll area is no stop of the Tab chain: it is no control, and Tab into what it holds
// scrolls that into view. Set as each one is first polished, unless its maker chose a policy.
// The widget a key press was sent to first: the press reaches a route only when no widget
// on its way took it, and a route tells a press sent to a button from one sent elsewhere.
const QEvent* g_keyEvent = nullptr;
QPointer<QObject> g_keyTarget;

class ScrollAreaFocus : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Polish)
      if (auto* area = qobject_cast<QScrollArea*>(watched); area && area->focusPolicy() == Qt::StrongFocus)
        area->setFocusPolicy(Qt::NoFocus);
    if (event->type() == QEvent::KeyPress) {
      // Passed on to a parent of the widget it was sent to: the same press.
      auto* w = qobject_cast<QWidget*>(watched);
      auto* first = qobject_cast<QWidget*>(g_keyTarget.data());
      const bool passedOn = event == g_keyEvent && w && first && w->isAncestorOf(first);
      if (!passedOn) {
        g_keyEvent = event;
        g_keyTarget = watched;
      }
    }
    return false;
  }
};
}  // namespace

// ---- Route -------------------------------------------------------------------------------

Route::Route(Navigator* nav, Kind kind, QWidget* content, ModalOptions options, QWidget* parent)
    : QWidget(parent), m_nav(nav), m_kind(kind), m_content(content), m_options(options) {
  // A full-screen route is a pane holding its page; a modal layer is a dialog.
  // A dialog is named by its panel.
  setAccessibleRole(this, kind == Kind::Page ? QAccessible::Pane : QAccessible::Dialog);
  if (kind == Kind::Modal && content) nameAfter(this, content);
  setAttribute(Qt::WA_NoSystemBackground, kind == Kind::Modal);
  // Not a Tab stop: it takes the focus only when it holds nothing that takes it, so that
  // its keys (Escape) reach it.
  setFocusPolicy(Qt::NoFocus);
  if (kind == Kind::Page) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ZelmoColors::background);
    setPalette(pal);
  }
  // Made before the content: the first Tab stop of a full-screen page.
  auto* skip = kind == Kind::Page ? new SkipLink(this) : nullptr;
  if (content) {
    content->setParent(this);
    content->installEventFilter(this);
    content->show();
  }
  if (skip) skip->raise();
}

Route::~Route() {
  if (!m_state->done) finish(m_state, std::nullopt);
  // What the page held (its lists, its rows, its reads) is freed with it.
  heap::releaseSoon();
}

QCoro::Task<RouteResult> Route::awaitState(std::shared_ptr<State> state) {
  // A named awaiter: no temporary with a destructor inside the co_await expression.
  Awaiter awaiter{state.get()};
  RouteResult result = co_await awaiter;
  co_return result;
}

QCoro::Task<RouteResult> Route::result() const { return awaitState(m_state); }

void Route::finish(const std::shared_ptr<State>& state, RouteResult result) {
  state->done = true;
  state->value = std::move(result);
  auto waiters = std::exchange(state->waiters, {});
  if (waiters.empty() || !QCoreApplication::instance()) return;
  // Resumed from the event loop, once the entry has gone from the screen.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [waiters = std::move(waiters)] {
        for (auto h : waiters) h.resume();
      },
      Qt::QueuedConnection);
}

void Route::close(RouteResult result) {
  if (m_state->done) return;
  ZelmoPage::whenDiscarded(this, [self = QPointer<Route>(this), result = std::move(result)] {
    if (self) self->closeUnasked(result);
  });
}

void Route::closeUnasked(RouteResult result) {
  if (m_state->done) return;
  finish(m_state, std::move(result));
  hide();
  // An entry opened from this one (a dialog over a waiting screen) gives the focus back to
  // whatever opened this one.
  if (m_nav)
    for (const auto& r : m_nav->m_routes)
      if (r && r != this && r->isOpen() && r->m_openerRoute == this) r->takeOpenerOf(*this);
  // The entry below shows again first: focus goes back to the control that opened this one,
  // unless another entry is open above it.
  if (m_nav) m_nav->removed(this);
  if (QWidget* back = openerOrSuccessor()) {
    Route* top = m_nav ? m_nav->top() : nullptr;
    if (!top || top == back || top->isAncestorOf(back)) back->setFocus(Qt::OtherFocusReason);
  }
  Q_EMIT closed();
  deleteLater();
}

void Route::dismiss() {
  if (m_state->done) return;
  for (const DismissGuard& g : std::vector<DismissGuard>(m_dismissGuards))
    if (g.owner && g.guard()) return;
  // (what a sheet's pages hold is asked about as it closes)
  close();
}

void Route::addDismissGuard(QObject* owner, std::function<bool()> guard) {
  std::erase_if(m_dismissGuards, [owner](const DismissGuard& g) { return !g.owner || g.owner == owner; });
  m_dismissGuards.push_back({owner, std::move(guard)});
}

namespace {
bool sameStep(const QWidget* w, const QByteArray& className, const QString& objectName) {
  return className == w->metaObject()->className() && w->objectName() == objectName;
}
}  // namespace

void Route::keepOpener(QWidget* focus) {
  m_focusBefore = focus;
  m_openerRoute = focus ? Route::of(focus) : nullptr;
  m_openerPath.clear();
  m_openerRow = -1;
  if (!m_openerRoute) return;
  // The steps from the opener's entry down to it: class, name and place among the shown
  // siblings alike, which a region built again gives its new children too.
  for (QWidget* w = focus; w && w != m_openerRoute; w = w->parentWidget()) {
    FocusStep step{w->metaObject()->className(), w->objectName(), 0};
    if (QWidget* parent = w->parentWidget())
      for (QObject* o : parent->children()) {
        if (o == w) break;
        auto* sibling = qobject_cast<QWidget*>(o);
        if (sibling && !sibling->isHidden() && sameStep(sibling, step.className, step.objectName)) ++step.index;
      }
    m_openerPath.push_back(std::move(step));
  }
  std::reverse(m_openerPath.begin(), m_openerPath.end());
  if (auto* view = qobject_cast<QAbstractItemView*>(focus)) m_openerRow = view->currentIndex().row();
}

void Route::takeOpenerOf(const Route& closing) {
  m_focusBefore = closing.m_focusBefore;
  m_openerRoute = closing.m_openerRoute;
  m_openerPath = closing.m_openerPath;
  m_openerRow = closing.m_openerRow;
}

// The control that opened this entry; when it is gone (a region built again while this
// entry was open, as after the link came back), its successor: the control at the same
// steps; else the first Tab stop inside what is left of its place.
QWidget* Route::openerOrSuccessor() const {
  if (m_focusBefore && m_focusBefore->isVisible() && m_focusBefore->isEnabled()) return m_focusBefore;
  Route* under = m_openerRoute;
  if (!under || !under->isOpen() || !under->isVisible() || m_openerPath.empty()) return nullptr;
  QWidget* at = under;
  bool whole = true;
  for (const FocusStep& step : m_openerPath) {
    QWidget* next = nullptr;
    int index = 0;
    for (QObject* o : at->children()) {
      auto* w = qobject_cast<QWidget*>(o);
      if (!w || w->isHidden() || !sameStep(w, step.className, step.objectName)) continue;
      if (index++ == step.index) {
        next = w;
        break;
      }
    }
    if (!next) {
      whole = false;
      break;
    }
    at = next;
  }
  if (whole && at->isVisible() && at->isEnabled() && at->focusPolicy() != Qt::NoFocus) {
    // An item view built again shows the row that was current.
    auto* view = qobject_cast<QAbstractItemView*>(at);
    if (view && view->model() && m_openerRow >= 0 && m_openerRow < view->model()->rowCount(view->rootIndex()))
      view->setCurrentIndex(view->model()->index(m_openerRow, 0, view->rootIndex()));
    return at;
  }
  for (QWidget* w = at->nextInFocusChain(); w && w != at; w = w->nextInFocusChain())
    if (at->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) return w;
  return nullptr;
}

Route* Route::of(const QWidget* inside) {
  for (const QWidget* w = inside; w; w = w->parentWidget())
    if (auto* r = qobject_cast<const Route*>(w)) return const_cast<Route*>(r);
  return nullptr;
}

QRect Route::panelRect() const { return m_content ? m_content->geometry() : QRect(); }

void Route::layoutContent() {
  if (!m_content) return;
  const QRect area = rect();
  switch (m_kind == Kind::Page ? Placement::Fill : m_options.placement) {
    case Placement::Fill:
      m_content->setGeometry(area);
      break;
    case Placement::Center: {
      const QSize room = area.size() - QSize(2 * kCenterInsetX, 2 * kCenterInsetY);
      int w = qMin(m_content->sizeHint().width(), room.width());
      w = qBound(m_content->minimumWidth(), w, m_content->maximumWidth());
      int h = m_content->hasHeightForWidth() ? m_content->heightForWidth(w) : m_content->sizeHint().height();
      h = qMin(qBound(m_content->minimumHeight(), h, m_content->maximumHeight()), room.height());
      m_content->setGeometry(QRect(area.center().x() - w / 2 + 1, area.center().y() - h / 2 + 1, w, h));
      break;
    }
    case Placement::Bottom: {
      const int w = area.width();
      int h = m_content->hasHeightForWidth() ? m_content->heightForWidth(w) : m_content->sizeHint().height();
      h = qBound(m_content->minimumHeight(), h, m_content->maximumHeight());
      h = qMin(h, area.height());
      m_content->setGeometry(QRect(0, area.height() - h + m_dragOffset, w, h));
      break;
    }
  }
}

void Route::resizeEvent(QResizeEvent*) { layoutContent(); }

bool Route::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_content && event->type() == QEvent::LayoutRequest) layoutContent();
  return QWidget::eventFilter(watched, event);
}

void Route::paintEvent(QPaintEvent*) {
  if (m_kind != Kind::Modal || m_options.barrier.alpha() == 0) return;
  QPainter p(this);
  p.fillRect(rect(), m_options.barrier);
}

void Route::mousePressEvent(QMouseEvent* e) {
  e->accept();
  if (m_kind != Kind::Modal || e->button() != Qt::LeftButton) return;
  const QPoint pos = e->position().toPoint();
  m_pressOnBarrier = !panelRect().contains(pos);
  m_dragging = !m_pressOnBarrier && m_options.draggable;
  m_pressPos = pos;
}

void Route::mouseMoveEvent(QMouseEvent* e) {
  e->accept();
  if (!m_dragging) return;
  m_dragOffset = qMax(0, e->position().toPoint().y() - m_pressPos.y());
  layoutContent();
}

void Route::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (m_kind != Kind::Modal || e->button() != Qt::LeftButton) return;
  if (m_dragging) {
    m_dragging = false;
    const int h = panelRect().height();
    const bool far = m_dragOffset > h * kDragCloseFraction;
    // The panel goes back into place: a guard may keep the entry open.
    m_dragOffset = 0;
    if (far) {
      dismiss();
      if (!isOpen()) return;
    }
    layoutContent();
    return;
  }
  const bool onBarrier = !panelRect().contains(e->position().toPoint());
  if (std::exchange(m_pressOnBarrier, false) && onBarrier && m_options.dismissible) dismiss();
}

namespace {
// A switch or a check box: a button that screen readers know as a check box.
bool isToggle(QAbstractButton* b) {
  if (!b->isCheckable()) return false;
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
  return a && a->role() == QAccessible::CheckBox;
}
}  // namespace

QAbstractButton* Route::defaultButton() const {
  for (auto* b : findChildren<QAbstractButton*>())
    if (b->property(kDefaultButtonProperty).toBool() && b->isVisible() && b->isEnabled()) return b;
  return nullptr;
}

void Route::keyPressEvent(QKeyEvent* e) {
  if (m_kind == Kind::Modal && m_options.dismissible && e->key() == Qt::Key_Escape) {
    dismiss();
    return;
  }
  // Enter presses the focused button, as Space does, but never toggles a switch or a check
  // box: Enter is the key that opens things, and a switch may run equipment or a program;
  // Space toggles it. Elsewhere in a dialog (not in a text input, whose Enter submits it)
  // Enter presses the dialog's default button.
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  if (enter && (e->modifiers() & ~Qt::KeypadModifier) == 0 && !e->isAutoRepeat()) {
    QWidget* focus = g_keyEvent == e ? qobject_cast<QWidget*>(g_keyTarget.data()) : QApplication::focusWidget();
    auto* button = qobject_cast<QAbstractButton*>(focus);
    if (button && isAncestorOf(button) && button->isEnabled() && !isToggle(button)) {
      button->click();
      return;
    }
    const bool typing = focus && focus->testAttribute(Qt::WA_InputMethodEnabled);
    if (m_kind == Kind::Modal && !typing) {
      if (QAbstractButton* d = defaultButton()) {
        d->click();
        return;
      }
    }
  }
  QWidget::keyPressEvent(e);
}

// Tab stays inside a modal layer: the window below does not take input while it is open.
bool Route::focusNextPrevChild(bool next) {
  if (m_kind != Kind::Modal) return QWidget::focusNextPrevChild(next);
  QWidget* start = QApplication::focusWidget();
  if (!start || !isAncestorOf(start)) start = this;
  QWidget* w = start;
  do {
    w = next ? w->nextInFocusChain() : w->previousInFocusChain();
    if (w != this && isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
      w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  } while (w && w != start);
  return true;
}

// ---- Navigator ---------------------------------------------------------------------------

Navigator::Navigator(QWidget* host) : QObject(host), m_host(host), m_windowSize(host->size()) {
  // F6 and Shift+F6 move between the parts of what shows on top.
  for (const bool forward : {true, false}) {
    auto* key = new QShortcut(forward ? QKeySequence(Qt::Key_F6) : QKeySequence(Qt::SHIFT | Qt::Key_F6), host);
    connect(key, &QShortcut::activated, this, [this, forward] { focusNextRegion(top(), forward); });
  }
}

namespace {
void watchScrollAreas() {
  QCoreApplication* app = QCoreApplication::instance();
  app->installEventFilter(new ScrollAreaFocus(app));
}
}  // namespace
Q_COREAPP_STARTUP_FUNCTION(watchScrollAreas)

Navigator* Navigator::of(const QWidget* context) {
  for (const QWidget* w = context; w; w = w->parentWidget())
    if (auto* nav = w->findChild<Navigator*>(QString(), Qt::FindDirectChildrenOnly)) return nav;
  return nullptr;
}

void Navigator::pop(const QWidget* inside, RouteResult result) {
  Route* r = Route::of(inside);
  if (!r) return;
  // A control outside the page that holds edits (a list's back arrow) asks first.
  ZelmoPage::whenDiscarded(
      r,
      [r = QPointer<Route>(r), result = std::move(result)] {
        if (r) r->closeUnasked(result);
      },
      inside);
}

void Navigator::dismiss(const QWidget* inside) {
  if (Route* r = Route::of(inside)) r->dismiss();
}

Route* Navigator::top() const {
  for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it)
    if (*it && (*it)->isOpen()) return *it;
  return nullptr;
}

Route* Navigator::open(Route* route) {
  route->keepOpener(QApplication::focusWidget());
  m_routes.emplace_back(route);
  route->setGeometry(m_host->rect());
  route->raise();
  route->show();
  updateVisibility();
  route->layoutContent();
  // Focus moves into the new entry: its default button, else its first focusable control,
  // else the entry itself.
  QWidget* first = route->defaultButton();
  if (!first) first = route;
  for (QWidget* w = route->nextInFocusChain(); first == route && w && w != route; w = w->nextInFocusChain()) {
    if (route->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
        !qobject_cast<SkipLink*>(w)) {
      first = w;
      break;
    }
  }
  first->setFocus(Qt::OtherFocusReason);
  connect(route, &QObject::destroyed, this, [this] { removed(nullptr); });
  return route;
}

Route* Navigator::pushRoute(QWidget* page) { return open(new Route(this, Route::Kind::Page, page, {}, m_host)); }

Route* Navigator::openModal(QWidget* panel, Route::ModalOptions options) {
  return open(new Route(this, Route::Kind::Modal, panel, options, m_host));
}

QCoro::Task<RouteResult> Navigator::push(QWidget* page) { return pushRoute(page)->result(); }

QCoro::Task<RouteResult> Navigator::showModal(QWidget* panel, Route::ModalOptions options) {
  return openModal(panel, options)->result();
}

void Navigator::replaceAll(QWidget* page) {
  if (!ZelmoPage::holdsChanges(m_host)) {
    replaceNow(page);
    return;
  }
  launch([](QPointer<Navigator> self, QPointer<QWidget> page) -> QCoro::Task<void> {
    const bool may = self && co_await ZelmoPage::mayDiscard(self->m_host);
    if (!self || !may) {
      // Kept: the page that would have taken their place goes.
      delete page.data();
      co_return;
    }
    if (page) self->replaceNow(page);
  }(this, page));
}

void Navigator::replaceNow(QWidget* page) {
  {
    // The side-menu pages of the frames that go, go with them.
    PageController& stack = ZelmoPageWithSideMenu::pageStack();
    const QWidget* top = stack.pages().empty() ? nullptr : stack.pages().back().data();
    const QWidget* holder = ZelmoPageWithSideMenu::holderOf(top);
    const PageController::Unasked asked(stack);
    if (!holder || ZelmoPage::placedIn(holder, m_host)) stack.clearPages();
  }
  const auto routes = m_routes;
  for (auto it = routes.rbegin(); it != routes.rend(); ++it)
    if (*it) (*it)->closeUnasked();
  pushRoute(page);
}

void Navigator::removed(Route* route) {
  std::erase_if(m_routes, [route](const QPointer<Route>& r) { return !r || r == route || !r->isOpen(); });
  updateVisibility();
}

// Entries under the topmost full-screen route are hidden: nothing of them shows.
void Navigator::updateVisibility() {
  bool covered = false;
  for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
    Route* r = *it;
    if (!r) continue;
    r->setVisible(!covered);
    if (r->kind() == Route::Kind::Page) covered = true;
  }
}

void Navigator::setWindowSize(QSize size) {
  // The size first: panels sized by the window read it while their route is laid out.
  m_windowSize.set(size);
  for (const auto& r : m_routes)
    if (r) r->setGeometry(QRect(QPoint(0, 0), size));
}

}  // namespace zelmo
