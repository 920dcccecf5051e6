#pragma once
// Walks the accessibility tree of a shown window in-process, as a screen reader or a speech
// input tool sees it, and lists what such a tool could not use:
// - an object that can be pressed, toggled, focused or edited but has no role or no name;
// - a button whose name is not the label it shows;
// - a page whose title is not its accessible name, or a top screen with no titled page.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QScrollBar>
#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <memory>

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

inline void walk(QAccessibleInterface* i, QStringList& faults, int depth) {
  if (!i || !i->isValid() || depth > 60) return;
  const QAccessible::State s = i->state();
  if (s.invisible) return;
  const QAccessible::Role role = i->role();
  const QString name = i->text(QAccessible::Name).trimmed();
  // Qt's own scroll frames take focus to scroll by keys; they are not controls of their own.
  const bool scrollFrame = qobject_cast<QAbstractScrollArea*>(i->object()) && role == QAccessible::Client;
  const bool interactive = pressable(role) || (!container(role) && !scrollFrame && (s.focusable || acts(i)));
  if (interactive) {
    if (role == QAccessible::NoRole || role == QAccessible::Client)
      faults << QStringLiteral("no role: ") + describe(i);
    if (name.isEmpty()) faults << QStringLiteral("no name: ") + describe(i);
  }
  if (auto* b = qobject_cast<QAbstractButton*>(i->object())) {
    QString label = b->text();
    label.remove(QLatin1Char('&'));
    // A two-way switch shows both of its words; its text is the side chosen.
    const bool sideOfSwitch = b->isCheckable() && name.split(QStringLiteral(" / ")).contains(label);
    if (!label.isEmpty() && label != name && !sideOfSwitch &&
        (role == QAccessible::PushButton || role == QAccessible::CheckBox || role == QAccessible::RadioButton))
      faults << QStringLiteral("name is not the label '%1': ").arg(label) + describe(i);
  }
  if (auto* page = qobject_cast<ZelmoPage*>(i->object()); page && page->appBar && page->appBar->isVisible()) {
    if (name.isEmpty()) faults << QStringLiteral("page without a title: ") + describe(i);
  }
  for (int c = 0; c < i->childCount(); ++c) walk(i->child(c), faults, depth + 1);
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

// Fails the test with every fault found in the accessibility tree of `root`, and with every
// scroll area in it that cannot be dragged.
#define ZELMO_VERIFY_ACCESSIBLE(root)                                                          \
  do {                                                                                         \
    const QStringList zelmoA11yFaults = zelmo::test::accessibilityFaults(zelmo::test::widgetOf(root));                \
    QVERIFY2(zelmoA11yFaults.isEmpty(), qPrintable(zelmoA11yFaults.join(QLatin1Char('\n')))); \
    const QStringList zelmoDragFaults = zelmo::test::dragScrollFaults(zelmo::test::widgetOf(root));                  \
    QVERIFY2(zelmoDragFaults.isEmpty(), qPrintable(zelmoDragFaults.join(QLatin1Char('\n')))); \
  } while (false)
