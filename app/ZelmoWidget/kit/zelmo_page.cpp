#include "ZelmoWidget/kit/zelmo_page.h"

#include "ZelmoWidget/kit/page_regions.h"

#include <QAccessible>
#include <QDateTime>
#include <QHBoxLayout>
#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

#include "ZelmoWidget/kit/session.h"
#include "ZelmoWidget/kit/zelmo_page_with_side_menu.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoWidget/kit/page_controller.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/focus_overlay.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/shell/active_alerts_strip.h"

namespace zelmo {

namespace {

// The screen scaffold of `QuickBuild`: app bar on top, the rest on the page background.
class Scaffold : public QWidget {
 public:
  Scaffold(QWidget* appBar, QColor background) : m_background(background) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (appBar) {
      col->addWidget(appBar);
      appBar->show();
    }
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(ZelmoMetrics::pagePadding);
    m_body->setSpacing(0);
    col->addLayout(m_body, 1);
  }
  QVBoxLayout* bodyLayout() const { return m_body; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (m_background.alpha() == 0) return;
    QPainter(this).fillRect(rect(), m_background);
  }

 private:
  QColor m_background;
  QVBoxLayout* m_body;
};

QWidget* column(const QList<QWidget*>& items) {
  auto* w = new QWidget;
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  for (QWidget* item : items)
    if (item) col->addWidget(item);
  return w;
}

// The mark a page shows while its connection is down: a pill in the colours of the
// communication-error mark with the alert icon, what the link is doing ("reconnecting",
// "logged out") and the one thing the user can do about it (reconnect now, log in).
class DisconnectedMark : public QWidget {
 public:
  explicit DisconnectedMark(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("disconnectedMark"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 2, 6, 2);
    row->setSpacing(6);
    auto* icon = new QLabel;
    icon->setPixmap(ZelmoIcons::pixmap(QStringLiteral("assets/icons/alert.svg"), {18, 18}, ZelmoColors::commAlert,
                                       devicePixelRatioF()));
    row->addWidget(icon);
    m_status = ZelmoStyle::text(QString(), ZelmoStyle::std, ZelmoColors::commAlert);
    m_status->setObjectName(QStringLiteral("linkStatus"));
    row->addWidget(m_status);
    m_action = new QPushButton;
    m_action->setObjectName(QStringLiteral("linkAction"));
    m_action->setCursor(Qt::PointingHandCursor);
    m_action->setFocusPolicy(Qt::StrongFocus);
    m_action->setFont(ZelmoStyle::std.withWeight(700).font());
    m_action->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 2px 6px; }"
                       "QPushButton:hover { text-decoration: underline; }")
            .arg(ZelmoColors::active.name()));
    focusRingOnTop(m_action, 4);
    row->addWidget(m_action);
    hide();
  }

  // Shows what a connection in login status `status` does ("waiting", "logout").
  void setStatus(const QString& status) {
    const bool out = status == QLatin1String("logout");
    m_status->setText(
        displayLocale().getWord(out ? QStringLiteral("link_logged_out") : QStringLiteral("link_reconnecting")));
    m_action->setText(displayLocale().getWord(out ? QStringLiteral("login") : QStringLiteral("reconnect_now")));
    m_action->setAccessibleName(m_action->text());
    setAccessibleName(m_status->text());
    adjustSize();
  }
  QPushButton* action() const { return m_action; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ZelmoColors::commAlertBg);
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  }

 private:
  QLabel* m_status;
  QPushButton* m_action;
};

// Every page alive, in the order they were made.
QList<ZelmoPage*>& registry() {
  static QList<ZelmoPage*> pages;
  return pages;
}

std::function<void(QWidget*)>& logInRoute() {
  static std::function<void(QWidget*)> route;
  return route;
}

const char* opTag(int op) {
  static const char* tags[] = {"ERR_PAGE(READ): Unable to read",
                               "ERR_PAGE(WRITE): Unable to write",
                               "ERR_PAGE(WATCH): Unable to watch",
                               "ERR_PAGE(LISTEN): Unable to listen",
                               "ERR_PAGE(REFRESH): Unable to refresh",
                               "ERR_PAGE(GETREF): ",
                               "ERR_PAGE(GETCONTEXT): "};
  return tags[op];
}

}  // namespace

// ---- WaitingScreen ------------------------------------------------------------------------

WaitingScreen::WaitingScreen(ZelmoPage* page) : m_page(page) {
  if (page) page->showWaitingScreen();
}

WaitingScreen::~WaitingScreen() {
  if (m_page) m_page->closeWaitingScreen();
}

// ---- ZelmoPage ----------------------------------------------------------------------------

ZelmoPage::ZelmoPage(QWidget* parent) : BuiltWidget(parent) { registry().append(this); }

ZelmoPage::~ZelmoPage() {
  registry().removeOne(this);
  // A waiting screen outlives nothing it was opened for.
  if (m_waiting) m_waiting->closeUnasked();
}

bool ZelmoPage::checkDrawn(Op op) const {
  if (isBuilt()) return true;
  const QString page = QString::fromLatin1(metaObject()->className());
  QString msg;
  switch (op) {
    case Op::GetRef:
      msg = QStringLiteral("%1the state reference of %2 is missing. Did its build call ZelmoPage::build() first?")
                .arg(QLatin1String(opTag(int(op))), page);
      break;
    case Op::GetContext:
      msg = QStringLiteral("%1the build context of %2 is missing. Did its build call ZelmoPage::build() first?")
                .arg(QLatin1String(opTag(int(op))), page);
      break;
    default:
      msg = QStringLiteral("%1: the state reference of %2 is missing. Did its build call ZelmoPage::build() first?")
                .arg(QLatin1String(opTag(int(op))), page);
  }
  // A programming error: fatal in debug builds; in release builds the call is refused.
  Q_ASSERT_X(false, "ZelmoPage", qPrintable(msg));
  qCWarning(lcUi).noquote() << msg;
  return false;
}

QWidget* ZelmoPage::build() {
  markBuilt();
  // A page without a title bar of the kit is still known by its title.
  if (accessibleName().isEmpty() && !title.isEmpty()) setAccessibleName(displayLocale().getWord(title));
  screenSize = currentWindowSize();
  if (Navigator* nav = Navigator::of(this))
    zelmo::bind(nav->windowSize(), this, [this](const QSize& size) { screenSize = size; });
  guardModal();
  bodyBuilder();
  if (!body) {
    // A hidden child until it is shown as the content: a page that makes its own body
    // after the base build does not leak it.
    if (!m_emptyBody) {
      m_emptyBody = new QWidget(this);
      m_emptyBody->hide();
    }
    body = m_emptyBody;
  }
  return body;
}

KeyedRegion* ZelmoPage::region(std::function<void(KeyedRegion&)> builder, Qt::Orientation orientation) {
  return new KeyedRegion(
      [this, builder = std::move(builder)](KeyedRegion& r) {
        r.watch(refreshProvider);
        builder(r);
      },
      orientation);
}

void ZelmoPage::setLent(QWidget* w) {
  if (!w) return;
  w->hide();
  w->setParent(this);
}

void ZelmoPage::refresh(RefreshHolder& holder) {
  if (checkDrawn(Op::Refresh)) stateRef().refresh(holder);
}

StateRef& ZelmoPage::getRef() {
  checkDrawn(Op::GetRef);
  return stateRef();
}

QWidget* ZelmoPage::getContext() {
  checkDrawn(Op::GetContext);
  return this;
}

QSize ZelmoPage::currentWindowSize() const {
  if (Navigator* nav = Navigator::of(this)) return nav->windowSize().value();
  return window()->size();
}

QSize ZelmoPage::pageSize() {
  if (screenSize.width() < 0) {
    const QString msg = QStringLiteral("%1 Error(pageSize()): Size is undetermined!").arg(QLatin1String("ZelmoPage"));
    Q_ASSERT_X(false, "ZelmoPage", qPrintable(msg));
    qCWarning(lcUi).noquote() << msg;
    return currentWindowSize();
  }
  if (Navigator* nav = Navigator::of(this)) {
    // Inside a region's builder the region follows the window size.
    if (StateRef* scope = StateRef::active()) scope->watch(nav->windowSize());
    screenSize = nav->windowSize().value();
  }
  return screenSize;
}

void ZelmoPage::showWaitingScreen() {
  // One waiting screen per page: a second call while it is up opens nothing more.
  if (isWaiting && m_waiting) return;
  Navigator* nav = Navigator::of(this);
  if (!nav) {
    qCWarning(lcUi) << "waiting screen not shown:" << metaObject()->className() << "is not on a navigator";
    return;
  }
  isWaiting = true;
  auto* spinner = new ProgressSpinner;
  spinner->setAccessibleName(displayLocale().getWord(QStringLiteral("loading")));
  QWidget* panel = spinner;
  ZelmoController* c = Session::current();
  if (c && !m_mark) {
    // A page without a mark of its own (the login page) waits through a whole login, whose
    // link may be lost while the lists load and retried behind this screen: the screen then
    // shows the mark, as a page after the login does.
    panel = new QWidget;
    panel->setAccessibleName(spinner->accessibleName());
    auto* col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    // The mark goes above the spinner, into the free space over the page's form, and a space
    // of its height below keeps the spinner where it stands without the mark.
    auto* mark = new DisconnectedMark(panel);
    mark->setStatus(QStringLiteral("waiting"));
    auto* balance = new QWidget(panel);
    balance->setFixedHeight(mark->sizeHint().height());
    col->addWidget(mark, 0, Qt::AlignHCenter);
    col->addWidget(spinner, 0, Qt::AlignHCenter);
    col->addWidget(balance);
    QPointer<ZelmoController> link = c;
    connect(mark->action(), &QPushButton::clicked, mark, [link] {
      if (link) link->reconnectNow();
    });
    zelmo::bind(c->linkLost(), mark, [mark, balance](bool lost) {
      mark->setVisible(lost);
      balance->setVisible(lost);
    });
  }
  m_waiting = nav->openModal(panel, {.barrier = QColor(0, 0, 0, 26),
                                     .dismissible = false,
                                     .placement = Route::Placement::Center,
                                     .draggable = false});
}

void ZelmoPage::closeWaitingScreen() {
  if (isWaiting && m_waiting) m_waiting->closeUnasked();
  m_waiting = nullptr;
  isWaiting = false;
}

QCoro::Task<void> ZelmoPage::tellKind(OutcomeKind kind, QString word, QString done, QString refused) {
  const QString said = outcomeWordKey(kind, word, done, refused);
  if (said.isEmpty()) co_return;
  closeWaitingScreen();
  co_await alive(isErrorOutcome(kind) ? ZelmoDialog::error(this, said) : ZelmoDialog::message(this, said));
}

bool ZelmoPage::nameTaken(const QStringList& names, const QString& name, const QString& own) {
  if (!own.isNull() && zelmo::sameName(name, own)) return false;
  return std::any_of(names.begin(), names.end(), [&](const QString& n) { return zelmo::sameName(n, name); });
}

void ZelmoPage::moveFocus(QWidget* target) {
  if (!target) return;
  QPointer<QWidget> to(target);
  // After the dialog's layer has gone, which gives the keyboard back where it was.
  QTimer::singleShot(0, target, [to] {
    if (!to || !to->isVisible()) return;
    QWidget* take = to->focusPolicy() != Qt::NoFocus ? to.data() : nullptr;
    if (!take)
      for (QWidget* w : to->findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
          take = w;
          break;
        }
    if (!take) take = to;
    // A notice still open over the page (the outcome of a save) keeps the keyboard; it goes
    // on to `take` once the notice closes.
    if (Navigator* nav = Navigator::of(take))
      if (Route* top = nav->top(); top && top->kind() == Route::Kind::Modal && !top->isAncestorOf(take)) {
        top->returnFocusTo(take);
        return;
      }
    take->setFocus(Qt::OtherFocusReason);
    QAccessibleEvent focused(take, QAccessible::Focus);
    QAccessible::updateAccessibility(&focused);
  });
}

void ZelmoPage::setBackButton() {
  delete leading;
  QPointer<ZelmoPage> self = this;
  auto* back = new StdIconButton(QStringLiteral("assets/icons/arrow_left.svg"),
                                 [self] {
                                   if (self) self->leave();
                                 },
                                 {.size = 24, .color = ZelmoColors::fontBlack});
  back->setObjectName(QStringLiteral("backButton"));
  back->setToolTip(displayLocale().getWord(QStringLiteral("back")));
  leading = back;
  setLent(back);
}

namespace {

// The scopes that ask now: a second way out while the question shows asks nothing more.
QList<QPointer<QWidget>>& discardQuestionScopes() {
  static QList<QPointer<QWidget>> scopes;
  scopes.removeAll(nullptr);
  return scopes;
}

// The scopes whose edits the user let go, while their way out runs.
QList<QPointer<const QWidget>>& letGoScopes() {
  static QList<QPointer<const QWidget>> scopes;
  scopes.removeAll(nullptr);
  return scopes;
}

class LetGo {
 public:
  explicit LetGo(const QWidget* scope) : m_scope(scope) { letGoScopes().append(m_scope); }
  ~LetGo() { letGoScopes().removeOne(m_scope); }
  LetGo(const LetGo&) = delete;
  LetGo& operator=(const LetGo&) = delete;

 private:
  QPointer<const QWidget> m_scope;
};

// The widget one level up from `w` in the places of pages: its parent, or the frame that
// holds it off the screen.
const QWidget* placeAbove(const QWidget* w) {
  if (QWidget* parent = w->parentWidget()) return parent;
  return ZelmoPageWithSideMenu::holderOf(w);
}

// A widget on a navigator from which to ask about `scope` (a page off the screen asks
// where the frame that holds it is).
QWidget* askerFor(QWidget* scope) {
  for (const QWidget* w = scope; w; w = placeAbove(w))
    if (Navigator::of(w)) return const_cast<QWidget*>(w);
  // A scope above the root view (the window) asks on the navigator inside it.
  if (auto* nav = scope->findChild<Navigator*>()) return nav->host();
  return scope;
}

// What the user knows an edit by: the page's title (its name for screen readers).
QString editName(const ZelmoPage* p) {
  const QString name = p->accessibleName().simplified();
  if (!name.isEmpty()) return name;
  return p->title.isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : displayLocale().getWord(p->title);
}

}  // namespace

bool ZelmoPage::placedIn(const QWidget* inside, const QWidget* scope) {
  if (!scope) return false;
  for (const QWidget* w = inside; w; w = placeAbove(w))
    if (w == scope) return true;
  return false;
}

QList<ZelmoPage*> ZelmoPage::pagesWithChanges(const QWidget* scope, const QWidget* from) {
  QList<ZelmoPage*> out;
  if (!scope) return out;
  const auto letGo = [](const ZelmoPage* p) {
    const auto& scopes = letGoScopes();
    return std::any_of(scopes.begin(), scopes.end(), [p](const QPointer<const QWidget>& s) { return placedIn(p, s); });
  };
  for (ZelmoPage* p : registry()) {
    // A page that acts itself (its own button, its own flow) decides for itself.
    if (from && (p == from || p->isAncestorOf(from))) continue;
    if (placedIn(p, scope) && p->hasUnsavedChanges() && !letGo(p)) out << p;
  }
  return out;
}

bool ZelmoPage::holdsChanges(const QWidget* scope, const QWidget* from) {
  return !pagesWithChanges(scope, from).isEmpty();
}

QCoro::Task<bool> ZelmoPage::mayDiscard(QWidget* scope, const QWidget* from) {
  if (!holdsChanges(scope, from)) co_return true;
  QWidget* asker = askerFor(scope);
  // Pages on no navigator at all (their window went) are nobody's to ask about.
  if (!Navigator::of(asker)) co_return true;
  QPointer<QWidget> guard(scope);
  if (discardQuestionScopes().contains(guard)) co_return false;
  discardQuestionScopes().append(guard);
  const std::optional<bool> answer = co_await ZelmoDialog::confirm(asker, QStringLiteral("discard_changes"));
  discardQuestionScopes().removeAll(guard);
  co_return guard&& answer == true;
}

void ZelmoPage::whenDiscarded(QWidget* scope, std::function<void()> then, const QWidget* from) {
  if (!holdsChanges(scope, from)) {
    then();
    return;
  }
  launch([](QPointer<QWidget> scope, QPointer<const QWidget> from, std::function<void()> then) -> QCoro::Task<void> {
    co_await discardThen(scope, std::move(then), from);
  }(scope, from, std::move(then)));
}

QCoro::Task<bool> ZelmoPage::discardThen(QWidget* scope, std::function<void()> then, const QWidget* from) {
  QPointer<QWidget> guard(scope);
  QPointer<const QWidget> fromGuard(from);
  if (!holdsChanges(scope, from)) {
    then();
    co_return true;
  }
  const bool may = co_await mayDiscard(scope, from);
  if (!may || !guard) co_return false;
  const LetGo letGo(guard);
  then();
  co_return true;
}

void ZelmoPage::dropEditsOfEndedSession(QWidget* scope, const QString& why, std::function<void()> then) {
  QStringList dropped;
  for (const ZelmoPage* p : pagesWithChanges(scope)) dropped << p->editDescription();
  QWidget* asker = scope ? askerFor(scope) : nullptr;
  Navigator* nav = asker ? Navigator::of(asker) : nullptr;
  QPointer<QWidget> host = nav ? nav->host() : nullptr;
  {
    const LetGo letGo(scope);
    then();
  }
  if (dropped.isEmpty() || !host) return;
  dropped.removeDuplicates();
  const QString said = displayLocale().getWord(why).arg(dropped.join(QLatin1Char('\n')));
  // Above what took the place of the edits.
  launch([](QCoro::Task<std::optional<bool>> told) -> QCoro::Task<void> {
    co_await std::move(told);
  }(ZelmoDialog::errorText(host, why, said)));
}

QString ZelmoPage::editDescription() const { return editName(this); }

void ZelmoPage::leave() {
  // The page's own changes, and those of an editor it shows beside its list.
  whenDiscarded(this, [self = QPointer<ZelmoPage>(this)] {
    if (self) self->leaveUnasked();
  });
}

void ZelmoPage::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    // A page with a back arrow: Escape is that arrow, whether the page made it or its bar
    // brought it for the route the page stands on.
    auto* arrow = qobject_cast<QAbstractButton*>(m_barLeading.data());
    if (arrow && arrow->isVisible() && arrow->isEnabled()) {
      e->accept();
      arrow->click();
      return;
    }
    if (leading) {
      e->accept();
      leave();
      return;
    }
  }
  BuiltWidget::keyPressEvent(e);
}

void ZelmoPage::guardModal() {
  Route* route = Route::of(this);
  if (!route || route->kind() != Route::Kind::Modal || route == m_guardedModal) return;
  m_guardedModal = route;
  route->addDismissGuard(this, [this] {
    if (!hasUnsavedChanges()) return false;
    leave();
    return true;
  });
}

void ZelmoPage::leaveUnasked() {
  const PageController::Unasked unasked(ZelmoPageWithSideMenu::pageStack());
  // In a sheet or dialog of its own: that closes.
  if (m_guardedModal && m_guardedModal == Route::of(this)) {
    m_guardedModal->closeUnasked();
    return;
  }
  // On the side-menu page stack: off the stack, the hub's menu comes back.
  const auto& stacked = ZelmoPageWithSideMenu::pageStack().pages();
  if (std::find(stacked.begin(), stacked.end(), PageHandle(this)) != stacked.end()) {
    if (stacked.back() == this) ZelmoPageWithSideMenu::pageStack().popPage();
    return;
  }
  // On a full-screen route of its own (or inside one): that route closes, unless it is the
  // bottom one, which has nothing to go back to.
  Route* route = Route::of(this);
  Navigator* nav = Navigator::of(this);
  if (!route || route->kind() != Route::Kind::Page || !nav || nav->routes().empty() || nav->routes().front() == route)
    return;
  route->closeUnasked();
}

QCoro::Task<RouteResult> ZelmoPage::navigatorPush(QWidget* page) {
  Navigator* nav = Navigator::of(this);
  if (!nav) {
    qCWarning(lcUi) << "navigatorPush: the page is not on a navigator";
    delete page;
    return []() -> QCoro::Task<RouteResult> { co_return std::nullopt; }();
  }
  return nav->push(page);
}

QWidget* ZelmoPage::titleLabel() const {
  auto* label = new FittedLabel(displayLocale().getWord(title), TextStyle{20, 600}.font(), ZelmoColors::fontBlack);
  // The title heads the page, also where the bar holds it inside another widget.
  setAccessibleRole(label, QAccessible::Heading);
  m_titleLabel = label;
  return label;
}

void ZelmoPage::setTitle(const QString& key) {
  if (key == title) return;
  title = key;
  const QString word = displayLocale().getWord(key);
  if (auto* shown = qobject_cast<FittedLabel*>(m_titleLabel.data())) shown->setText(word);
  if (isBuilt() || !accessibleName().isEmpty()) setAccessibleName(word);
  Q_EMIT titleChanged(word);
}

QWidget* ZelmoPage::sheetHeading() {
  QLabel* heading = ZelmoStyle::text(displayLocale().getWord(title), ZelmoStyle::title);
  connect(this, &ZelmoPage::titleChanged, heading, [heading](const QString& word) {
    heading->setText(word);
    // The sheet's box is named by its heading.
    if (QWidget* box = heading->parentWidget()) box->setAccessibleName(word);
  });
  return heading;
}

QWidget* ZelmoPage::createAppBar(QWidget* titleWidget, const AppBarOptions& options) {
  QWidget* lead = options.leading;
  if (!lead && options.automaticallyImplyLeading) {
    // A page on a full-screen route above another gets a back arrow that leaves it.
    Route* route = Route::of(this);
    Navigator* nav = Navigator::of(this);
    if (route && nav && route->kind() == Route::Kind::Page && !nav->routes().empty() &&
        nav->routes().front() != route) {
      QPointer<Route> r = route;
      QPointer<ZelmoPage> self = this;
      auto* back = new StdIconButton(QStringLiteral("assets/icons/arrow_left.svg"),
                                     [self] {
                                       if (self) self->leave();
                                     },
                                     {.size = 24, .color = ZelmoColors::fontBlack});
      back->setObjectName(QStringLiteral("routeBackButton"));
      lead = back;
    }
  }
  // The page is known to screen readers by the title its bar shows.
  if (auto* shown = qobject_cast<FittedLabel*>(titleWidget))
    setAccessibleName(shown->text());
  else if (!title.isEmpty())
    setAccessibleName(displayLocale().getWord(title));
  // Full-screen pages hide the home page's alerts: their bar keeps the count in sight.
  m_barLeading = lead;
  QList<QWidget*> actions = options.actions;
  actions.prepend(new AlertCountMark);
  auto* bar = new AppBar(titleWidget, lead, actions);
  markRegion(bar, PageRegion::Header);
  return bar;
}

void ZelmoPage::QuickBuild(const std::function<void()>& prepare, const QList<QWidget*>& bodyItems,
                           const QList<QWidget*>& header, const QList<QWidget*>& footer) {
  if (prepare) prepare();
  auto* scaffold = new Scaffold(appBar, backgroundColor);
  markRegion(scaffold, PageRegion::Content);
  QVBoxLayout* parts = scaffold->bodyLayout();
  if (!header.isEmpty()) parts->addWidget(column(header));

  auto* scroll = verticalScrollArea(QStringLiteral("pageScroll"));
  auto* inner = new QWidget;
  inner->setAutoFillBackground(false);
  auto* col = new QVBoxLayout(inner);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  for (QWidget* item : bodyItems)
    if (item) col->addWidget(item, 0, Qt::AlignHCenter);
  col->addStretch(1);
  scroll->setWidget(inner);
  parts->addWidget(scroll, 1);
  m_scroll = scroll;
  if (pageOffset != 0) scrollToOffset(scroll, QPoint(0, int(pageOffset)));

  if (!footer.isEmpty()) parts->addWidget(column(footer));
  body = scaffold;
}

double ZelmoPage::getPageOffset() const { return m_scroll ? m_scroll->verticalScrollBar()->value() : 0.0; }

void ZelmoPage::setLogInRoute(std::function<void(QWidget*)> route) { logInRoute() = std::move(route); }

void ZelmoPage::watchConnectionStatus() {
  ZelmoController* current = Session::current();
  if (!m_mark) {
    auto* mark = new DisconnectedMark(this);
    m_mark = mark;
    connect(mark->action(), &QPushButton::clicked, this, [this] {
      ZelmoController* c = Session::current();
      if (c && c->loginStatus().value() == QLatin1String("waiting")) {
        c->reconnectNow();
      } else if (logInRoute()) {
        logInRoute()(this);
      }
    });
    placeMark();
  }
  QObject::disconnect(m_statusBinding);
  if (!current) {
    // Only pages after a login call this; without a connection the page counts as offline.
    qCWarning(lcUi) << "watchConnectionStatus: no current controller";
    isDisconnected = true;
    static_cast<DisconnectedMark*>(m_mark.data())->setStatus(QStringLiteral("logout"));
    placeMark();
    m_mark->show();
    return;
  }
  m_statusBinding = zelmo::bind(current->loginStatus(), m_mark.data(), [this](const QString& status) {
    isDisconnected = status != QLatin1String("login");
    if (isDisconnected) {
      static_cast<DisconnectedMark*>(m_mark.data())->setStatus(status);
      placeMark();
    }
    m_mark->setVisible(isDisconnected);
    if (isDisconnected) m_mark->raise();
  });
}

void ZelmoPage::placeMark() {
  if (!m_mark) return;
  const QSize s = m_mark->sizeHint();
  // Below the page's bar, whose actions stay within reach.
  int top = 8;
  if (appBar && appBar->isVisible() && isAncestorOf(appBar))
    top = appBar->mapTo(this, QPoint(0, appBar->height())).y() + 8;
  m_mark->setGeometry(width() - s.width() - 8, top, s.width(), s.height());
  m_mark->raise();
}

void ZelmoPage::resizeEvent(QResizeEvent* e) {
  BuiltWidget::resizeEvent(e);
  placeMark();
}

void ZelmoPage::showEvent(QShowEvent* e) {
  BuiltWidget::showEvent(e);
  guardModal();
}

}  // namespace zelmo
