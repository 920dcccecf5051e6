#include "ZelmoWidget/kit/page_regions.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace {

constexpr const char* kRegionProperty = "zelmoPageRegion";
constexpr int kLinkInset = 8;

// The innermost part below `scope` that `w` stands in, or none.
const QWidget* regionAround(const QWidget* w, const QWidget* scope) {
  for (const QWidget* p = w; p && p != scope; p = p->parentWidget())
    if (p->property(kRegionProperty).isValid()) return p;
  return nullptr;
}

// The kind of that part; -1 for none.
int kindAround(const QWidget* w, const QWidget* scope) {
  const QWidget* region = regionAround(w, scope);
  return region ? region->property(kRegionProperty).toInt() : -1;
}

// The Tab stops of `scope` that show, in Tab order, its skip link left out.
QList<QWidget*> tabStops(QWidget* scope) {
  QList<QWidget*> out;
  for (QWidget* w = scope->nextInFocusChain(); w && w != scope; w = w->nextInFocusChain())
    if (scope->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
        !w->focusProxy() && !qobject_cast<SkipLink*>(w))
      out << w;
  return out;
}

// The function that orders a widget's Tab chain, held as a child of the widget.
class TabOrderer : public QObject {
 public:
  static constexpr const char* kName = "zelmoTabOrderer";
  TabOrderer(QWidget* owner, std::function<void()> order) : QObject(owner), m_order(std::move(order)) {
    setObjectName(QLatin1String(kName));
  }
  void run() const {
    if (m_order) m_order();
  }
  void set(std::function<void()> order) { m_order = std::move(order); }

 private:
  std::function<void()> m_order;
};

}  // namespace

void setTabOrderer(QWidget* widget, std::function<void()> order) {
  if (!widget) return;
  // (no meta-object of its own: found by its name)
  if (auto* own = dynamic_cast<TabOrderer*>(
          widget->findChild<QObject*>(QLatin1String(TabOrderer::kName), Qt::FindDirectChildrenOnly)))
    own->set(std::move(order));
  else
    new TabOrderer(widget, std::move(order));
}

void orderTabChains(QWidget* scope) {
  if (!scope) return;
  const QList<QObject*> found = scope->findChildren<QObject*>(QLatin1String(TabOrderer::kName));
  // Found outer first: run from the end, so that a widget runs after those inside it.
  for (auto it = found.crbegin(); it != found.crend(); ++it) {
    auto* orderer = dynamic_cast<TabOrderer*>(*it);
    auto* owner = qobject_cast<QWidget*>((*it)->parent());
    if (orderer && owner && owner->isVisible()) orderer->run();
  }
}

void markRegion(QWidget* widget, PageRegion region) {
  if (widget) widget->setProperty(kRegionProperty, int(region));
}

QWidget* contentStart(QWidget* scope) {
  if (!scope) return nullptr;
  orderTabChains(scope);
  const QList<QWidget*> stops = tabStops(scope);
  const int header = int(PageRegion::Header);
  const int navigation = int(PageRegion::Navigation);
  for (QWidget* w : stops)
    if (kindAround(w, scope) == int(PageRegion::Content)) return w;
  for (QWidget* w : stops)
    if (const int kind = kindAround(w, scope); kind != header && kind != navigation) return w;
  for (QWidget* w : stops)
    if (kindAround(w, scope) != header) return w;
  return stops.value(0);
}

bool focusNextRegion(QWidget* scope, bool forward) {
  if (!scope) return false;
  orderTabChains(scope);
  const QList<QWidget*> stops = tabStops(scope);
  // Where each run of stops in one part begins.
  QList<int> starts;
  for (int i = 0; i < stops.size(); ++i)
    if (i == 0 || regionAround(stops[i], scope) != regionAround(stops[i - 1], scope)) starts << i;
  const int at = int(stops.indexOf(QApplication::focusWidget()));
  if (starts.isEmpty() || (starts.size() < 2 && at >= 0)) return false;
  int target = forward ? 0 : int(starts.size()) - 1;
  if (at >= 0) {
    int run = 0;
    for (int s = 0; s < starts.size(); ++s)
      if (at >= starts[s]) run = s;
    target = (run + (forward ? 1 : -1) + int(starts.size())) % int(starts.size());
  }
  stops[starts[target]]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

SkipLink::SkipLink(QWidget* scope) : QAbstractButton(scope) {
  // A link that screen readers meet only as the keyboard reaches it: a page read from the
  // top starts with its bar's back arrow, not with this.
  setAccessibleRole(this, QAccessible::Link);
  setProperty(kAccessibleOnlyWithFocusProperty, true);
  setObjectName(QStringLiteral("skipToContent"));
  setText(displayLocale().getWord(QStringLiteral("skip_to_content")));
  setFont(ZelmoStyle::std.font());
  setFocusPolicy(Qt::TabFocus);
  // For the keyboard only: it lies over the page's top left corner, unseen until it has the
  // keyboard, and lets every tap through.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setGeometry(QRect(QPoint(kLinkInset, kLinkInset), sizeHint()));
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (QWidget* to = contentStart(parentWidget())) to->setFocus(Qt::TabFocusReason);
  });
}

QSize SkipLink::sizeHint() const {
  const QFontMetrics m = fontMetrics();
  return {m.horizontalAdvance(text()) + 32, m.height() + 20};
}

void SkipLink::paintEvent(QPaintEvent*) {
  if (!hasFocus()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF face = QRectF(rect()).adjusted(1, 1, -1, -1);
  p.setPen(Qt::NoPen);
  p.setBrush(ZelmoColors::white);
  p.drawRoundedRect(face, 6, 6);
  ControlPaint::focusRing(p, face.adjusted(2, 2, -2, -2), 6);
  p.setPen(ZelmoColors::fontBlack);
  p.drawText(rect(), Qt::AlignCenter, text());
}

void SkipLink::changeEvent(QEvent* e) {
  // The words of the language now chosen.
  if (e->type() == QEvent::LanguageChange) {
    setText(displayLocale().getWord(QStringLiteral("skip_to_content")));
    resize(sizeHint());
  }
  QAbstractButton::changeEvent(e);
}

void SkipLink::focusInEvent(QFocusEvent* e) {
  QAbstractButton::focusInEvent(e);
  raise();
  update();
}

void SkipLink::focusOutEvent(QFocusEvent* e) {
  QAbstractButton::focusOutEvent(e);
  update();
}

void SkipLink::keyPressEvent(QKeyEvent* e) {
  // The link is no part of the page: the key goes to the page (and on up from it, as a key
  // the page leaves), as it does from any control in it.
  auto* route = qobject_cast<Route*>(parentWidget());
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && route && route->content()) {
    e->ignore();
    QCoreApplication::sendEvent(route->content(), e);
    e->accept();
    return;
  }
  QAbstractButton::keyPressEvent(e);
}

}  // namespace zelmo
