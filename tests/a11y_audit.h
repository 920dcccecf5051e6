#pragma once
// Walks the accessibility tree of a shown window in-process, as a screen reader or a speech
// input tool sees it, and lists what such a tool could not use:
// - an object that can be pressed, toggled, focused or edited but has no role or no name;
// - a button whose name is not the label it shows;
// - a page whose title is not its accessible name, or a top screen with no titled page;
// - a dialog or sheet without a name;
// - two sibling controls of the same role and name, which no one can tell apart;
// - a name that is a raw word key (or holds one as a part) or a single letter;
// - a name, text, description or value of any object that holds a snake_case word key
//   ("sel_device"): the key shown where its word belongs;
// - an object that takes the focus but has no name, or neither an action nor keys of its own;
// - an object reported as showing inside a hidden one, or outside the box that shows it;
// - a drop-down named only by the value it shows, not "Label: value";
// - a Tab stop that draws the same focused as unfocused: the keyboard's place unseen;
// - a Tab stop whose focus indicator is faint: fewer of the pixels the focus changed than a
//   line along half the changed box's edge contrast with what they showed before by 3:1.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QScrollBar>
#include <QApplication>
#include <QHash>
#include <QStringList>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "ZelmoPage/global_access.h"
#include "ZelmoWidget/kit/item_view_accessible.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/zelmo_page.h"

namespace zelmo::test {

namespace a11y_detail {

inline bool pressable(QAccessible::Role r) {
  switch (r) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Dial:
    case QAccessible::EditableText:
    case QAccessible::PageTab:
    case QAccessible::ListItem:
    case QAccessible::TreeItem:
    case QAccessible::Cell:
    case QAccessible::MenuItem:
    case QAccessible::Link:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ColorChooser:
      return true;
    default:
      return false;
  }
}

// Roles that hold other objects and are named by what they hold.
inline bool container(QAccessible::Role r) {
  switch (r) {
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::PageTabList:
    case QAccessible::ScrollBar:
    case QAccessible::PopupMenu:
    case QAccessible::Pane:
    case QAccessible::Grouping:
    case QAccessible::Dialog:
      return true;
    default:
      return false;
  }
}

inline QString describe(QAccessibleInterface* i) {
  QString what = QString::number(int(i->role()), 16);
  if (QObject* o = i->object())
    what += QStringLiteral(" %1 '%2'").arg(QLatin1String(o->metaObject()->className()), o->objectName());
  else if (QAccessibleInterface* p = i->parent(); p && p->object())
    what += QStringLiteral(" part of %1").arg(QLatin1String(p->object()->metaObject()->className()));
  return what + QStringLiteral(" name '%1'").arg(i->text(QAccessible::Name));
}

inline bool acts(QAccessibleInterface* i) {
  QAccessibleActionInterface* a = i->actionInterface();
  if (!a) return false;
  for (const QString& n : a->actionNames())
    if (n != QAccessibleActionInterface::setFocusAction()) return true;
  return false;
}

// Roles that take keys of their own once focused (arrows move through their items).
inline bool takesKeys(QAccessible::Role r) {
  switch (r) {
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::PageTabList:
    case QAccessible::Document:
    case QAccessible::Graphic:
    case QAccessible::Chart:
      return true;
    default:
      return pressable(r);
  }
}

// A snake_case word key anywhere in a text ("Device: sel_device"): a run of letters, digits
// and underscores, with an underscore, that the word table holds.
inline bool holdsSnakeKey(const QString& text) {
  static const QRegularExpression word(QStringLiteral("\\w+"));
  if (!text.contains(QLatin1Char('_'))) return false;
  for (auto it = word.globalMatch(text); it.hasNext();) {
    const QString t = it.next().captured();
    if (t.contains(QLatin1Char('_')) && rsys().getWord(t) != t) return true;
  }
  return false;
}

// A word key standing where its word belongs: the whole name, one of its comma-separated
// parts, or the first word of a part ("setpoint 24.0").
inline bool rawKey(const QString& name) {
  const auto isKey = [](const QString& t) { return !t.isEmpty() && rsys().getWord(t) != t; };
  if (isKey(name)) return true;
  for (const QString& part : name.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
    const QString p = part.trimmed();
    if (!p.contains(QLatin1Char(' ')) && isKey(p)) return true;
    const QString first = p.section(QLatin1Char(' '), 0, 0);
    if (first.contains(QLatin1Char('_')) && isKey(first)) return true;
  }
  return false;
}

// One Latin letter ("C", "H"): a code, not a word. A single ideograph is a word.
inline bool singleLetter(const QString& name) {
  return name.size() == 1 && name.at(0).unicode() < 0x80 && name.at(0).isLetter();
}

// Qt's own item views (tables, trees) describe their cells themselves: cells of equal text,
// and cells of a view that is hidden or scrolled, are theirs to tell.
inline bool qtItemView(QAccessibleInterface* i) {
  return qobject_cast<QAbstractItemView*>(i->object()) && !dynamic_cast<ItemViewAccessible*>(i);
}

// Whether the interface is a control a person presses, edits or moves through by keys.
inline bool isControl(QAccessibleInterface* i) {
  const QAccessible::State s = i->state();
  const QAccessible::Role role = i->role();
  const bool scrollFrame = qobject_cast<QAbstractScrollArea*>(i->object()) && role == QAccessible::Client;
  return pressable(role) || (!container(role) && !scrollFrame && (s.focusable || acts(i)));
}

// A control whose name is the text it shows (a button's label, a row of a list): two of the
// same name are two records of the same name, seen and heard alike.
inline bool showsItsName(QAccessibleInterface* i, const QString& name) {
  if (auto* b = qobject_cast<QAbstractButton*>(i->object())) return b->text() == name;
  QAccessibleInterface* p = i->parent();
  return !i->object() && p && p->role() == QAccessible::List &&
         (i->role() == QAccessible::ListItem || i->role() == QAccessible::CheckBox ||
          i->role() == QAccessible::RadioButton);
}

// Children of a hidden object are hidden too: a screen reader that reaches one by its
// parent must not read it as showing. So are the cells of a hidden Qt table.
inline void walkHidden(QAccessibleInterface* i, QStringList& faults, int depth) {
  if (!i || !i->isValid() || depth > 60) return;
  const bool qtView = qtItemView(i);
  for (int c = 0; c < i->childCount(); ++c) {
    QAccessibleInterface* child = i->child(c);
    // Widgets, and the parts our own controls draw; embedded documents describe themselves.
    if (!child || !child->isValid() || (child->object() && !child->object()->isWidgetType())) continue;
    // Of a Qt table, what it reads: its cells and their headers (not the empty corner).
    const QAccessible::Role role = child->role();
    if (qtView && role != QAccessible::Cell && role != QAccessible::ColumnHeader && role != QAccessible::RowHeader)
      continue;
    if (!child->state().invisible) faults << QStringLiteral("hidden, reported as showing: ") + describe(child);
    if (!qtView) walkHidden(child, faults, depth + 1);
  }
}

inline void walk(QAccessibleInterface* i, QStringList& faults, int depth, bool inQtView = false) {
  if (!i || !i->isValid() || depth > 60) return;
  const QAccessible::State s = i->state();
  if (s.invisible) {
    if (!inQtView) walkHidden(i, faults, depth);
    return;
  }
  const QAccessible::Role role = i->role();
  const QString name = i->text(QAccessible::Name).trimmed();
  const bool interactive = isControl(i);
  if (interactive) {
    if (role == QAccessible::NoRole || role == QAccessible::Client) faults << QStringLiteral("no role: ") + describe(i);
    if (name.isEmpty()) faults << QStringLiteral("no name: ") + describe(i);
  }
  // A Tab stop names itself and does something: a press, a toggle, or keys of its own.
  auto* widget = qobject_cast<QWidget*>(i->object());
  const bool tabStop = s.focusable && (!widget || (widget->focusPolicy() & Qt::TabFocus));
  if (tabStop && !s.disabled &&
      (name.isEmpty() || !(acts(i) || takesKeys(role) || s.editable || role == QAccessible::EditableText)))
    faults << QStringLiteral("a Tab stop without a name or action: ") + describe(i);
  if (role == QAccessible::Dialog && name.isEmpty()) faults << QStringLiteral("dialog without a name: ") + describe(i);
  if (!name.isEmpty() && (interactive || role == QAccessible::Dialog || role == QAccessible::Indicator)) {
    if (rawKey(name)) faults << QStringLiteral("name is a word key: ") + describe(i);
    if (singleLetter(name) && interactive) faults << QStringLiteral("name is a single letter: ") + describe(i);
  }
  // A drop-down says what it chooses before the choice ("Device: Reception"): it has a label
  // of its own, which its name leads with.
  if (role == QAccessible::ComboBox && !name.isEmpty() && !s.disabled) {
    QString shown = i->text(QAccessible::Value).trimmed();
    if (auto* b = qobject_cast<QAbstractButton*>(i->object()); b && shown.isEmpty()) shown = b->text().trimmed();
    const auto* w = qobject_cast<QWidget*>(i->object());
    const QString label = !w                               ? QString()
                          : !w->accessibleName().isEmpty() ? w->accessibleName()
                                                           : w->property("zelmoDefaultLabel").toString();
    if (!shown.isEmpty() && (label.isEmpty() || !name.startsWith(label)))
      faults << QStringLiteral("a drop-down named by its value: ") + describe(i);
  }
  if ((role == QAccessible::StaticText || role == QAccessible::Heading) && !name.contains(QLatin1Char(' ')) &&
      rsys().getWord(name) != name)
    faults << QStringLiteral("text is a word key: ") + describe(i);
  // Whatever an object says, it says in words.
  for (const auto& [text, what] :
       {std::pair{QAccessible::Name, "name"}, std::pair{QAccessible::Description, "description"},
        std::pair{QAccessible::Value, "value"}})
    if (holdsSnakeKey(i->text(text)))
      faults << QStringLiteral("%1 holds a word key ('%2'): ").arg(QLatin1String(what), i->text(text)) + describe(i);
  if (qtItemView(i)) {
    for (int c = 0; c < i->childCount(); ++c) walk(i->child(c), faults, depth + 1, true);
    return;
  }
  // A part drawn inside its parent lies inside it when showing.
  if (!i->object() && !s.offscreen && !inQtView) {
    QAccessibleInterface* p = i->parent();
    const QRect r = i->rect();
    if (p && !p->rect().isEmpty() && (r.isEmpty() || !p->rect().intersects(r)))
      faults << QStringLiteral("outside its parent, reported as showing: ") + describe(i);
  }
  // Sibling controls of one role are told apart by their names.
  QHash<QString, int> seen;
  for (int c = 0; c < i->childCount(); ++c) {
    QAccessibleInterface* child = i->child(c);
    if (!child || !child->isValid() || child->state().invisible || !isControl(child)) continue;
    const QString n = child->text(QAccessible::Name).trimmed();
    if (n.isEmpty() || showsItsName(child, n)) continue;
    const QString key = QString::number(int(child->role())) + QLatin1Char('|') + n;
    if (++seen[key] == 2) faults << QStringLiteral("siblings of the same role and name: ") + describe(child);
  }
  if (auto* b = qobject_cast<QAbstractButton*>(i->object())) {
    QString label = b->text();
    label.remove(QLatin1Char('&'));
    // A two-way switch says both of its words, after its label when it has one
    // ("Comparison: above / below"); its text is the side chosen.
    const bool sideOfSwitch =
        b->isCheckable() && name.section(QStringLiteral(": "), -1).split(QStringLiteral(" / ")).contains(label);
    if (!label.isEmpty() && label != name && !sideOfSwitch &&
        (role == QAccessible::PushButton || role == QAccessible::CheckBox || role == QAccessible::RadioButton))
      faults << QStringLiteral("name is not the label '%1': ").arg(label) + describe(i);
  }
  if (auto* page = qobject_cast<ZelmoPage*>(i->object()); page && page->appBar && page->appBar->isVisible()) {
    if (name.isEmpty()) faults << QStringLiteral("page without a title: ") + describe(i);
  }
  for (int c = 0; c < i->childCount(); ++c) walk(i->child(c), faults, depth + 1, inQtView);
}

inline bool hasTitledPage(QAccessibleInterface* i, int depth = 0) {
  if (!i || !i->isValid() || i->state().invisible || depth > 60) return false;
  if (qobject_cast<ZelmoPage*>(i->object()) && !i->text(QAccessible::Name).trimmed().isEmpty()) return true;
  for (int c = 0; c < i->childCount(); ++c)
    if (hasTitledPage(i->child(c), depth + 1)) return true;
  return false;
}

}  // namespace a11y_detail

inline QWidget* widgetOf(QWidget* w) { return w; }
inline QWidget* widgetOf(QWidget& w) { return &w; }
template <class W>
QWidget* widgetOf(const std::unique_ptr<W>& w) {
  return w.get();
}

// What a screen reader could not use in `root`, one line per fault (empty when none).
inline QStringList accessibilityFaults(QWidget* root) {
  QStringList faults;
  QAccessibleInterface* top = QAccessible::queryAccessibleInterface(root);
  a11y_detail::walk(top, faults, 0);
  // The full-screen route on top, when it holds a page, names it.
  if (Navigator* nav = Navigator::of(root)) {
    for (auto it = nav->routes().rbegin(); it != nav->routes().rend(); ++it) {
      Route* r = *it;
      if (!r || r->kind() != Route::Kind::Page) continue;
      if (!r->findChild<ZelmoPage*>()) break;
      if (!a11y_detail::hasTitledPage(QAccessible::queryAccessibleInterface(r)))
        faults << QStringLiteral("the page on top has no title");
      break;
    }
  }
  faults.removeDuplicates();
  return faults;
}

// ---- the focus seen ----

namespace a11y_detail {
// The relative luminance of a colour, as the contrast ratios of the web's guidelines use it.
inline double luminance(QRgb c) {
  const auto lin = [](int v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
}

inline double contrast(QRgb a, QRgb b) {
  double la = luminance(a), lb = luminance(b);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

// A grab as it shows on a white window: the parts a widget leaves unpainted are white.
inline QImage onWhite(const QPixmap& grab) {
  QImage out(grab.size(), QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter p(&out);
  p.drawPixmap(0, 0, grab);
  return out;
}

// What the focus changed in one picture: the box of the changed pixels, and how many of
// them contrast with what they showed before by at least 3:1.
struct FocusChange {
  QRect changed;
  int strong = 0;
  bool seen() const { return !changed.isEmpty(); }
  // At least a line of pixels along half the edge of the changed box reaches 3:1.
  bool clear() const { return seen() && strong >= changed.width() + changed.height(); }
};

inline FocusChange focusChange(const QImage& off, const QImage& on) {
  FocusChange c;
  if (off.size() != on.size()) {
    c.changed = QRect(QPoint(), on.size());
    return c;
  }
  for (int y = 0; y < on.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(off.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(on.constScanLine(y));
    for (int x = 0; x < on.width(); ++x) {
      if (a[x] == b[x]) continue;
      c.changed |= QRect(x, y, 1, 1);
      if (contrast(a[x], b[x]) >= 3.0) ++c.strong;
    }
  }
  return c;
}
}  // namespace a11y_detail

// Every Tab stop shown in `root` that draws the same with the keyboard focus as without it,
// or whose focus indicator does not reach a contrast of 3:1 with what it covers, one line
// each. The focus the window had is given back.
inline QStringList focusFaults(QWidget* root) {
  QStringList faults;
  QWidget* window = root->window();
  window->activateWindow();
  QCoreApplication::processEvents();
  const QPointer<QWidget> had = QApplication::focusWidget();
  QList<QPointer<QWidget>> stops;
  QList<QWidget*> all = root->findChildren<QWidget*>();
  all.prepend(root);
  for (QWidget* w : all) {
    if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() ||
        w->window() != window || w->visibleRegion().isEmpty())
      continue;
    stops << w;
  }
  for (const QPointer<QWidget>& w : std::as_const(stops)) {
    if (!w || !w->isVisible()) continue;
    if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
    // The control, and its parent on and around it: the ring may be drawn by the control, or
    // lie over it or around it.
    QWidget* parent = w->parentWidget() ? w->parentWidget() : w.data();
    const QRect area = parent == w ? w->rect() : w->geometry().adjusted(-4, -4, 4, 4);
    const QImage off = a11y_detail::onWhite(w->grab());
    const QImage offAround = a11y_detail::onWhite(parent->grab(area));
    w->setFocus(Qt::TabFocusReason);
    // A control that hands the focus on shows it where it went.
    if (!w->hasFocus()) continue;
    const a11y_detail::FocusChange own = a11y_detail::focusChange(off, a11y_detail::onWhite(w->grab()));
    const a11y_detail::FocusChange around =
        a11y_detail::focusChange(offAround, a11y_detail::onWhite(parent->grab(area)));
    if (own.clear() || around.clear()) continue;
    QString where;
    for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
      if (!p->objectName().isEmpty()) {
        where = p->objectName();
        break;
      }
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    const QString what = QStringLiteral("%1 '%2' name '%3' in '%4'")
                             .arg(QLatin1String(w->metaObject()->className()), w->objectName(),
                                  a ? a->text(QAccessible::Name) : QString(), where);
    if (!own.seen() && !around.seen()) {
      faults << QStringLiteral("focus not seen: ") + what;
    } else {
      const a11y_detail::FocusChange& best = around.strong > own.strong ? around : own;
      faults << QStringLiteral("focus faint (%1 pixels at 3:1 in a changed box of %2 x %3): ")
                        .arg(best.strong)
                        .arg(best.changed.width())
                        .arg(best.changed.height()) +
                    what;
    }
  }
  if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
  if (had) had->setFocus(Qt::OtherFocusReason);
  return faults;
}

// ---- what a screen reader hears of a part of the window ----

namespace a11y_detail {
inline void collect(QAccessibleInterface* i, const std::function<bool(QAccessibleInterface*)>& take,
                    QList<QAccessibleInterface*>& out, int depth) {
  if (!i || !i->isValid() || i->state().invisible || depth > 60) return;
  if (take(i)) out << i;
  for (int c = 0; c < i->childCount(); ++c) collect(i->child(c), take, out, depth + 1);
}
}  // namespace a11y_detail

// The showing interfaces under `root` (painted parts included) that `take` accepts, in
// tree order.
inline QList<QAccessibleInterface*> findAccessible(QWidget* root,
                                                   const std::function<bool(QAccessibleInterface*)>& take) {
  QList<QAccessibleInterface*> out;
  a11y_detail::collect(QAccessible::queryAccessibleInterface(root), take, out, 0);
  return out;
}

// The showing interface under `root` of `role` and `name`, or null.
inline QAccessibleInterface* findAccessible(QWidget* root, QAccessible::Role role, const QString& name) {
  const QList<QAccessibleInterface*> found = findAccessible(
      root, [&](QAccessibleInterface* i) { return i->role() == role && i->text(QAccessible::Name) == name; });
  return found.isEmpty() ? nullptr : found.first();
}

// The names of the headings showing under `root`, in tree order.
inline QStringList headingTexts(QWidget* root) {
  QStringList out;
  for (QAccessibleInterface* i :
       findAccessible(root, [](QAccessibleInterface* i) { return i->role() == QAccessible::Heading; }))
    out << i->text(QAccessible::Name);
  return out;
}

// The name of the header a screen reader says for `row` of a table view (the row's number
// when the model gives the row no name), empty when the table has no such row.
inline QString rowHeaderOf(QWidget* table, int row) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(table);
  QAccessibleInterface* cell = a && a->tableInterface() ? a->tableInterface()->cellAt(row, 0) : nullptr;
  if (!cell || !cell->tableCellInterface()) return {};
  const QList<QAccessibleInterface*> headers = cell->tableCellInterface()->rowHeaderCells();
  return headers.isEmpty() ? QString() : headers.first()->text(QAccessible::Name);
}

// The action names an interface offers (none without an action interface).
inline QStringList actionsOf(QAccessibleInterface* i) {
  QAccessibleActionInterface* a = i ? i->actionInterface() : nullptr;
  return a ? a->actionNames() : QStringList();
}

// ---- scrolling by dragging ----
// Every scroll area in `root` (hidden ones too) that the mouse cannot drag, one line each.
inline QStringList dragScrollFaults(QWidget* root) {
  QStringList faults;
  QList<QAbstractScrollArea*> areas = root->findChildren<QAbstractScrollArea*>();
  if (auto* self = qobject_cast<QAbstractScrollArea*>(root)) areas.prepend(self);
  for (QAbstractScrollArea* area : areas) {
    if (zelmo::hasDragScroll(area)) continue;
    // A header moves with its table; a view with no bar and nothing to scroll (a chart's
    // canvas) is no scroll view to the user.
    if (area->inherits("QHeaderView")) continue;
    const QScrollBar* v = area->verticalScrollBar();
    const QScrollBar* h = area->horizontalScrollBar();
    if (area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
        area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff && v->maximum() == v->minimum() &&
        h->maximum() == h->minimum())
      continue;
    QString where;
    for (QWidget* w = area->parentWidget(); w && w != root; w = w->parentWidget())
      if (!w->objectName().isEmpty()) {
        where = w->objectName();
        break;
      }
    faults << QStringLiteral("no drag scrolling: %1 '%2' in '%3'")
                  .arg(QLatin1String(area->metaObject()->className()), area->objectName(), where);
  }
  return faults;
}

}  // namespace zelmo::test

// Fails the test with every fault found in the accessibility tree of `root`, with every
// scroll area in it that cannot be dragged, and with every Tab stop whose focus is not seen.
#define ZELMO_VERIFY_ACCESSIBLE(root)                                                                  \
  do {                                                                                                 \
    const QStringList zelmoA11yFaults = zelmo::test::accessibilityFaults(zelmo::test::widgetOf(root)); \
    QVERIFY2(zelmoA11yFaults.isEmpty(), qPrintable(zelmoA11yFaults.join(QLatin1Char('\n'))));          \
    const QStringList zelmoDragFaults = zelmo::test::dragScrollFaults(zelmo::test::widgetOf(root));    \
    QVERIFY2(zelmoDragFaults.isEmpty(), qPrintable(zelmoDragFaults.join(QLatin1Char('\n'))));          \
    const QStringList zelmoFocusFaults = zelmo::test::focusFaults(zelmo::test::widgetOf(root));        \
    QVERIFY2(zelmoFocusFaults.isEmpty(), qPrintable(zelmoFocusFaults.join(QLatin1Char('\n'))));        \
  } while (false)
