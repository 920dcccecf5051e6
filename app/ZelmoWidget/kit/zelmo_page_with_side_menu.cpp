#include "ZelmoWidget/kit/zelmo_page_with_side_menu.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>

#include "ZelmoWidget/kit/drag_scroll.h"
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/page_regions.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/shell/active_alerts_strip.h"

namespace zelmo {

namespace {

class Fill : public QWidget {
 public:
  explicit Fill(QColor color) : m_color(color) {}

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_color); }

 private:
  QColor m_color;
};

class VerticalDivider : public QWidget {
 public:
  VerticalDivider() { setFixedWidth(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(QRect(0, 8, 1, height() - 16), ZelmoColors::pageInactive);
  }
};

// The hubs alive, in the order they last came on screen: the last one shows the stack.
std::vector<QPointer<ZelmoPageWithSideMenu>>& hubs() {
  static std::vector<QPointer<ZelmoPageWithSideMenu>> list;
  return list;
}

ZelmoPageWithSideMenu* activeHub() {
  auto& list = hubs();
  std::erase_if(list, [](const QPointer<ZelmoPageWithSideMenu>& h) { return h.isNull(); });
  return list.empty() ? nullptr : list.back().data();
}

void makeActive(ZelmoPageWithSideMenu* hub) {
  auto& list = hubs();
  std::erase_if(list, [hub](const QPointer<ZelmoPageWithSideMenu>& h) { return h.isNull() || h == hub; });
  list.emplace_back(hub);
}

}  // namespace

// ---- ZelmoSideMenu -----------------------------------------------------------------------

ZelmoSideMenu::ZelmoSideMenu(QList<QWidget*> items, QWidget* bar, QWidget* parent) : ZelmoPage(parent) {
  for (QWidget* w : items) {
    menuItems << w;
    setLent(w);
  }
  appBar = bar;
  setLent(bar);
}

void ZelmoSideMenu::setMenuItems(QList<QWidget*> items) {
  menuItems.clear();
  for (QWidget* w : items) {
    menuItems << w;
    setLent(w);
  }
  ++m_generation;
  if (m_items) m_items->rebuild();
}

QWidget* ZelmoSideMenu::build() {
  ZelmoPage::build();
  auto* scaffold = new QWidget;
  auto* col = new QVBoxLayout(scaffold);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  if (appBar) {
    col->addWidget(appBar);
    appBar->show();
  }
  auto* scroll = scrollArea(QStringLiteral("sideMenuScroll"));
  // The entries of one call of `contentPages` share a generation; a new call replaces them.
  m_items = new KeyedRegion([this](KeyedRegion& r) {
    int i = 0;
    for (const auto& item : menuItems) {
      if (!item) continue;
      QWidget* w = item;
      r.child(QStringLiteral("%1/%2").arg(m_generation).arg(i++), [w] {
        w->show();  // lent entries wait hidden; in the menu they show
        return w;
      });
    }
  });
  // Entries take the full width of the menu, on the first build and on every later one.
  m_items->setTrailingStretch(true);
  scroll->setWidget(m_items);
  col->addWidget(scroll, 1);
  return scaffold;
}

// ---- ZelmoPageWithSideMenu ---------------------------------------------------------------

ZelmoPageWithSideMenu::ZelmoPageWithSideMenu(QWidget* parent) : ZelmoPage(parent) {}

PageController& ZelmoPageWithSideMenu::pageStack() {
  static PageController stack;
  // A push that covers the top page or a pop that drops it (a list's row, "+", another entry
  // of the side menu) waits while the page's edits are asked about.
  static const bool guarded = [] {
    stack.setGuard([](const std::vector<PageHandle>& pages) {
      // The one question is asked for the frame that holds them (a clear), or the page.
      QWidget* scope = nullptr;
      for (const PageHandle& p : pages)
        if (p && holdsChanges(p)) scope = pages.size() > 1 && holderOf(p) ? holderOf(p) : p.data();
      if (!scope) return true;
      launch([](QPointer<QWidget> scope) -> QCoro::Task<void> {
        const bool may = co_await mayDiscard(scope);
        pageStack().resume(may);
      }(scope));
      return false;
    });
    return true;
  }();
  Q_UNUSED(guarded);
  return stack;
}

ZelmoPageWithSideMenu* ZelmoPageWithSideMenu::holderOf(const QWidget* page) {
  if (!page) return nullptr;
  const auto among = [page](const std::vector<PageHandle>& pages) {
    return std::find(pages.begin(), pages.end(), PageHandle(const_cast<QWidget*>(page))) != pages.end();
  };
  if (among(pageStack().pages())) return activeHub();
  for (const auto& hub : hubs())
    if (hub && among(hub->m_aside)) return hub;
  return nullptr;
}

ZelmoPageWithSideMenu::~ZelmoPageWithSideMenu() {
  // The page belongs to the stack: it must not go down with this frame.
  if (m_shown && isAncestorOf(m_shown.data())) {
    m_shown->hide();
    m_shown->setParent(nullptr);
  }
  // The pages kept aside go with this frame.
  for (const PageHandle& p : std::exchange(m_aside, {}))
    if (p) p->deleteLater();
  // Leaving the hub on screen leaves its pages too (the way out that removed it asked), and
  // the hub below (if any) shows its own pages again.
  auto& list = hubs();
  const bool active = !list.empty() && list.back() == this;
  std::erase_if(list, [this](const QPointer<ZelmoPageWithSideMenu>& h) { return h.isNull() || h == this; });
  if (!active || !m_built) return;
  {
    const PageController::Unasked gone(pageStack());
    pageStack().clearPages();
  }
  if (ZelmoPageWithSideMenu* below = activeHub()) {
    pageStack().restorePages(std::exchange(below->m_aside, {}));
    below->showTop(pageStack().pageProvider().value());
  }
}

void ZelmoPageWithSideMenu::takeStack() {
  ZelmoPageWithSideMenu* had = activeHub();
  if (had == this) return;
  // A frame shown inside the one that has the stack leaves it there.
  if (had && had->isAncestorOf(this)) return;
  std::vector<PageHandle> pages = pageStack().takePages();
  if (had) {
    had->m_aside = std::move(pages);
    had->showTop(nullptr);
  } else {
    // Pages of no frame: nobody can show them again.
    for (const PageHandle& p : pages)
      if (p) p->deleteLater();
  }
  makeActive(this);
  pageStack().restorePages(std::exchange(m_aside, {}));
}

void ZelmoPageWithSideMenu::showEvent(QShowEvent* e) {
  ZelmoPage::showEvent(e);
  // Back on screen after another hub had the stack (a hub's route above it closed, its tab
  // came back): that hub keeps its pages aside, and this one shows its own again.
  if (!m_built || activeHub() == this) return;
  takeStack();
  showTop(pageStack().pageProvider().value());
}

QWidget* ZelmoPageWithSideMenu::build() {
  ZelmoPage::build();
  isWide = ZelmoMetrics::isWide(pageSize().width());
  // A hub opens with its own empty stack: the pages another hub has there stay that hub's.
  takeStack();
  m_built = true;

  QWidget* bar = nullptr;
  if (!hideAppBar) {
    auto* label = new FittedLabel(displayLocale().getWord(title), TextStyle{20, 600}.font(), ZelmoColors::fontBlack);
    QList<QWidget*> acts;
    for (const auto& a : actions) acts << a.data();
    bar = createAppBar(label, {.leading = leading, .actions = acts});
  } else {
    // Without its bar the page is still headed by its title, above the menu.
    bar = new QWidget;
    bar->setObjectName(QStringLiteral("pageHeading"));
    auto* line = new QHBoxLayout(bar);
    line->setContentsMargins(12, 4, 12, 8);
    line->addWidget(titleLabel());
  }

  auto* frame = new QWidget;
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(ZelmoMetrics::cardPadding);
  row->setSpacing(0);
  m_menuWide = isWide;
  ++m_menuBuilds;
  m_menu = new ZelmoSideMenu(contentPages(), bar);
  m_menu->setAccessibleName(displayLocale().getWord(title));
  markRegion(m_menu, PageRegion::Navigation);
  row->addWidget(m_menu);
  m_divider = new VerticalDivider;
  row->addWidget(m_divider);
  m_pane = new Fill(ZelmoColors::background);
  m_pane->setObjectName(QStringLiteral("rightPane"));
  markRegion(m_pane, PageRegion::Content);
  auto* paneLayout = new QVBoxLayout(m_pane);
  paneLayout->setContentsMargins(ZelmoMetrics::panePadding);
  // What an empty pane says before a pick.
  m_hint =
      ZelmoStyle::text(displayLocale().getWord(QStringLiteral("pane_hint")), ZelmoStyle::std, ZelmoColors::inactive);
  m_hint->setObjectName(QStringLiteral("paneHint"));
  m_hint->setAlignment(Qt::AlignCenter);
  m_hint->setWordWrap(true);
  paneLayout->addWidget(m_hint);
  row->addWidget(m_pane, 1);

  bind(pageStack().pageProvider(), [this](const PageHandle& top) {
    if (activeHub() == this) showTop(top);
  });
  if (Navigator* nav = Navigator::of(this))
    bind(nav->windowSize(), [this](const QSize& size) {
      isWide = ZelmoMetrics::isWide(size.width());
      arrange();
    });
  arrange();
  return frame;
}

bool ZelmoPageWithSideMenu::eventFilter(QObject* watched, QEvent* event) {
  // Hidden itself (not with the frame) and off the stack: popped, or cleared away. Told before
  // the window hands the keyboard on to whatever control comes next in it.
  if (event->type() == QEvent::Hide && watched == m_shown && m_shown->isHidden()) {
    const auto& pages = pageStack().pages();
    QWidget* focus = QApplication::focusWidget();
    const bool gone = std::find(pages.begin(), pages.end(), PageHandle(m_shown.data())) == pages.end();
    const QPointer<QWidget> opener = m_openers.value(m_shown.data());
    if (gone) m_openers.remove(m_shown.data());
    if (gone && focus && (focus == m_shown || m_shown->isAncestorOf(focus))) {
      if (QWidget* back = menuFocus(opener)) {
        back->setFocus(Qt::OtherFocusReason);
      } else {
        // The menu shows once the pane has gone (a narrow window): it takes the keyboard then.
        focus->clearFocus();
        m_keyboardToMenu = true;
        m_keyboardOpener = opener;
      }
    }
  }
  return ZelmoPage::eventFilter(watched, event);
}

QWidget* ZelmoPageWithSideMenu::menuFocus(QWidget* opener) const {
  if (!m_menu || !m_menu->isVisible()) return nullptr;
  const auto takes = [this](const QWidget* w) {
    return w && m_menu->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
  };
  if (takes(opener)) return opener;
  if (QWidget* last = m_menu->focusWidget(); takes(last)) return last;
  for (QWidget* w = m_menu->nextInFocusChain(); w && w != m_menu; w = w->nextInFocusChain())
    if (takes(w)) return w;
  return nullptr;
}

void ZelmoPageWithSideMenu::showTop(QWidget* top) {
  QWidget* previous = m_shown.data();
  if (previous == top) {
    // The page shown was popped and already deleted before this turn (its pointer cleared
    // itself): the pane must still give way to the menu.
    if (!top) arrange();
    return;
  }
  // The page shown before goes back to the stack's hands (it is not ours to delete).
  if (previous && isAncestorOf(previous)) {
    previous->hide();
    previous->setParent(nullptr);
  }
  m_shown = top;
  if (top) {
    top->setParent(m_pane);
    m_pane->layout()->addWidget(top);
    top->installEventFilter(this);
    top->show();
    QWidget* focus = QApplication::focusWidget();
    if (!m_openers.contains(top) && m_menu && m_menu->isAncestorOf(focus)) m_openers.insert(top, focus);
  }
  arrange();
  if (m_keyboardToMenu && !QApplication::focusWidget())
    if (QWidget* back = menuFocus(m_keyboardOpener)) back->setFocus(Qt::OtherFocusReason);
  m_keyboardToMenu = false;
}

bool ZelmoPageWithSideMenu::coversAlertCount(const QWidget* mark) const {
  if (!m_menu || m_menu->isHidden() || m_menu->isAncestorOf(mark)) return false;
  return !m_menu->findChildren<AlertCountMark*>().isEmpty();
}

// Shows, hides and sizes the parts for the window width; nothing moves to another parent.
void ZelmoPageWithSideMenu::arrange() {
  if (!m_menu) return;
  const bool top = !m_shown.isNull();
  const bool withMenu = isWide || !top;
  if (withMenu && m_menuWide != isWide) {
    // Derived hubs shape their entries by `isWide`.
    m_menuWide = isWide;
    ++m_menuBuilds;
    m_menu->setMenuItems(contentPages());
  }
  m_menu->setVisible(withMenu);
  if (isWide)
    m_menu->setFixedWidth(wideMenuWidth());
  else {
    m_menu->setMinimumWidth(0);
    m_menu->setMaximumWidth(QWIDGETSIZE_MAX);
  }
  m_divider->setVisible(isWide);
  m_pane->setVisible(isWide || top);
  m_hint->setVisible(!top);
  m_pane->layout()->setContentsMargins(isWide ? ZelmoMetrics::panePadding : QMargins());
  // The shown page's count of active alerts gives way to the menu's while that shows.
  if (top)
    for (AlertCountMark* mark : m_shown->findChildren<AlertCountMark*>()) mark->refresh();
}

}  // namespace zelmo
