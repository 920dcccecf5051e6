#include "ZelmoWidget/shell/navigation_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoWidget/kit/zelmo_page_with_side_menu.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/msm/error_report_msm_provs.h"
#include "ZelmoWidget/kit/page_controller.h"
#include "ZelmoWidget/kit/bind.h"
#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/page_regions.h"
#include "ZelmoLib/page_task.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace {
constexpr int kIcon = 30;
constexpr int kLabel = 12;
}  // namespace

NavItemButton::NavItemButton(NavItem item, QWidget* parent) : QAbstractButton(parent), m_item(std::move(item)) {
  // The entered site's name: says where the user is, and leads back to the manager's
  // overview. (The role first, before anything tells a screen reader about the item.)
  // The others are page tabs, the current one selected.
  setAccessibleRole(this, m_item.site ? QAccessible::Button : QAccessible::PageTab);
  setObjectName(QStringLiteral("nav:") + (m_item.site ? QStringLiteral("site") : m_item.key));
  setText(m_item.label);
  setAccessibleName(m_item.label);
  if (m_item.site) {
    setAccessibleDescription(displayLocale().getWord(QStringLiteral("exit")));
    setToolTip(accessibleDescription());
    setFocusPolicy(Qt::StrongFocus);
  } else {
    // Checked while current, which assistive tools read as the selected tab; a tap leaves
    // the state to the tab index, and the focus on the tab tapped.
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
  }
  setCursor(Qt::PointingHandCursor);
  setFont(TextStyle{kLabel, 500}.font());
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void NavItemButton::setCurrent(bool current) {
  if (current == m_current) return;
  m_current = current;
  setChecked(current);
  update();
}

void NavItemButton::setBadge(int count) {
  count = std::max(0, count);
  if (count == m_badge) return;
  m_badge = count;
  setAccessibleDescription(count > 0 ? displayLocale().getWord(QStringLiteral("active_alerts_count")).arg(count)
                                     : QString());
  update();
}

void NavItemButton::keyPressEvent(QKeyEvent* e) {
  // Enter selects a tab as Space does; Left and Right move between the tabs.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & ~Qt::KeypadModifier) == 0) {
    if (!e->isAutoRepeat()) click();
    return;
  }
  if ((e->key() == Qt::Key_Left || e->key() == Qt::Key_Right) && e->modifiers() == Qt::NoModifier &&
      focusNeighbour(this, e->key()))
    return;
  QAbstractButton::keyPressEvent(e);
}

QSize NavItemButton::sizeHint() const {
  return {std::max(64, fontMetrics().horizontalAdvance(text()) + 16), ZelmoNavigationBar::kHeight};
}

QSize NavItemButton::minimumSizeHint() const { return {48, ZelmoNavigationBar::kHeight}; }

void NavItemButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor color = m_current ? ZelmoColors::active : ZelmoColors::fontGray;
  if (hasFocus()) ControlPaint::focusRing(p, QRectF(rect()).adjusted(2, 2, -2, -2), 6);
  const QString asset = m_current ? m_item.activeIcon : m_item.icon;
  const int labelHeight = fontMetrics().height();
  const int top = (height() - kIcon - 4 - labelHeight) / 2;
  if (!asset.isEmpty()) {
    p.drawPixmap(QPointF((width() - kIcon) / 2.0, top),
                 ZelmoIcons::pixmap(asset, {kIcon, kIcon}, color, devicePixelRatioF()));
  }
  if (m_badge > 0) {
    // The count of active alerts at the icon's upper right corner.
    const QString n = m_badge > 99 ? QStringLiteral("99+") : QString::number(m_badge);
    QFont f = font();
    f.setPixelSize(10);
    f.setWeight(QFont::Bold);
    const int w = std::max(16, QFontMetrics(f).horizontalAdvance(n) + 8);
    const QRectF badge(width() / 2.0 + kIcon / 2.0 - 8, top - 4, w, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(ZelmoColors::alert);
    p.drawRoundedRect(badge, 8, 8);
    p.setPen(ZelmoColors::white);
    p.setFont(f);
    p.drawText(badge, Qt::AlignCenter, n);
  }
  p.setPen(color);
  p.setFont(font());
  // An item without an icon has its label in the middle.
  const QRect labelRect =
      asset.isEmpty() ? rect().adjusted(4, 0, -4, 0) : QRect(2, top + kIcon + 4, width() - 4, labelHeight);
  p.drawText(labelRect, Qt::AlignCenter, fontMetrics().elidedText(text(), Qt::ElideRight, labelRect.width()));
}

ZelmoNavigationBar::ZelmoNavigationBar(std::weak_ptr<ZelmoController> controller, Observable<int>& tabIndex,
                                       QList<NavItem> items, Observable<QString>& homeView,
                                       ErrorReportMsmPageProvs* provs, QWidget* parent)
    : QWidget(parent), m_tabIndex(tabIndex), m_homeView(homeView), m_provs(provs), m_controller(std::move(controller)) {
  setObjectName(QStringLiteral("navigationBar"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setAccessibleRole(this, QAccessible::PageTabList);
  setAccessibleName(displayLocale().getWord(QStringLiteral("navigation")));
  markRegion(this, PageRegion::Navigation);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 1, 8, 0);
  row->setSpacing(0);
  m_buttons = createMenuItems(items);
  for (int i = 0; i < int(m_buttons.size()); ++i) {
    NavItemButton* b = m_buttons[i];
    if (b->item().site) m_siteIndex = i;
    row->addWidget(b);
    connect(b, &QAbstractButton::clicked, this, [this, i] { launch(tap(i)); });
  }
  bind(m_tabIndex, this, [this](const int& index) {
    m_current = std::clamp(index, 0, std::max(0, int(m_buttons.size()) - 1));
    for (int i = 0; i < int(m_buttons.size()); ++i) m_buttons[i]->setCurrent(i == m_current);
  });
}

void ZelmoNavigationBar::showAlertCount(const QString& key, Observable<int>& count) {
  for (NavItemButton* b : m_buttons)
    if (!b->item().site && b->item().key == key) bind(count, b, [b](const int& n) { b->setBadge(n); });
}

std::vector<NavItemButton*> ZelmoNavigationBar::createMenuItems(const QList<NavItem>& items) {
  std::vector<NavItemButton*> out;
  for (const NavItem& item : items) out.push_back(new NavItemButton(item));
  return out;
}

QSize ZelmoNavigationBar::sizeHint() const { return {QWidget::sizeHint().width(), kHeight}; }

void ZelmoNavigationBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ZelmoColors::white);
  p.fillRect(QRect(0, 0, width(), 1), ZelmoColors::lightGray);
}

QCoro::Task<void> ZelmoNavigationBar::tap(int index) {
  const LatestTask::Turn turn = m_taps.next();
  if (m_provs && m_provs->loading.value()) {
    if (const std::shared_ptr<ZelmoController> ctrl = m_controller.lock()) ctrl->endSiteCommandMode();
    m_provs->loading.set(false);
  }
  // The way back from the site replaces every page of the window, and asks for them itself.
  if (index == m_siteIndex) {
    if (m_leaveSite) m_leaveSite();
    co_return;
  }
  // A tab replaces the page of the tab shown and its side-menu pages, shown or not (what is
  // open on the entry of this bar). One with changes asks first.
  QWidget* scope = Route::of(this);
  if (!scope) scope = window();
  PageController& stack = ZelmoPageWithSideMenu::pageStack();
  const QWidget* holder = stack.pages().empty() ? nullptr : ZelmoPageWithSideMenu::holderOf(stack.pages().back());
  const bool stackInScope = !stack.pages().empty() && (!holder || ZelmoPage::placedIn(holder, scope));
  if (index == m_tabIndex.value() && !stackInScope) {
    m_homeView.set(QStringLiteral("favorite"));
    co_return;
  }
  // Nothing is read here: a page reads what it shows itself, so that a tab switches at once.
  QPointer<QWidget> guard(scope);
  co_await ZelmoPage::discardThen(scope, [this, turn, index, guard] {
    // (the bar gone, or another tap came meanwhile: that one decides)
    if (!turn.isLatest() || !guard) return;
    m_homeView.set(QStringLiteral("favorite"));
    // What this tab holds was asked about; the side-menu pages of a frame elsewhere stay.
    PageController& pages = ZelmoPageWithSideMenu::pageStack();
    const QWidget* holder = pages.pages().empty() ? nullptr : ZelmoPageWithSideMenu::holderOf(pages.pages().back());
    if (!holder || ZelmoPage::placedIn(holder, guard)) pages.clearPages();
    m_tabIndex.set(index);
  });
}

}  // namespace zelmo
