#include "ZelmoWidget/kit/kit_accessible.h"

#include "ZelmoLib/controller_text.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <QAccessibleWidget>
#include <QWidget>

namespace zelmo {

namespace {

const char* const kRoleProperty = "zelmoAccessibleRole";
const char* const kNameSourceProperty = "zelmoAccessibleNameSource";
// The label a kit drop-down says before its choice while its page gives it none.
const char* const kDefaultLabelProperty = "zelmoDefaultLabel";
// Value, lower bound, upper bound and step, as a list of four doubles.
const char* const kNumberProperty = "zelmoAccessibleNumber";

class KitAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  KitAccessible(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

  // A control with a number offers it through the value interface, which the Linux bridge
  // hands to screen readers (a value text alone never leaves the application there).
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ValueInterface && number().size() == 4) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QVariant currentValue() const override { return number().value(0); }
  void setCurrentValue(const QVariant& value) override {
    if (widget()->metaObject()->indexOfMethod("accessibleSetValue(double)") >= 0)
      QMetaObject::invokeMethod(widget(), "accessibleSetValue", Q_ARG(double, value.toDouble()));
  }
  QVariant minimumValue() const override { return number().value(1); }
  QVariant maximumValue() const override { return number().value(2); }
  QVariant minimumStepSize() const override { return number().value(3); }

  // A control whose kind follows what it shows (a plan item that turns pressable) keeps its
  // role current.
  QAccessible::Role role() const override {
    const QVariant r = widget()->property(kRoleProperty);
    return r.isValid() ? QAccessible::Role(r.toInt()) : QAccessibleWidget::role();
  }

  QString text(QAccessible::Text t) const override {
    // A painted combo box is read as its label and the choice it shows ("Account class:
    // Admin"): the Linux bridge passes no value text on to screen readers.
    if (auto* b = qobject_cast<QAbstractButton*>(widget()); b && role() == QAccessible::ComboBox) {
      const QString label = !widget()->accessibleName().isEmpty()
                                ? widget()->accessibleName()
                                : widget()->property(kDefaultLabelProperty).toString();
      if (t == QAccessible::Value) return b->text();
      if (t == QAccessible::Name && !label.isEmpty() && !b->text().isEmpty() && label != b->text())
        return label + QStringLiteral(": ") + b->text();
    }
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
      if (auto* b = qobject_cast<QAbstractButton*>(widget())) return b->text();
      if (auto* l = qobject_cast<QLabel*>(widget())) return l->text();
      // A slider is named by the labelled row it stands in ("Set point").
      if (role() == QAccessible::Slider) {
        for (const QWidget* w = widget()->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
          if (!w->accessibleName().isEmpty()) return w->accessibleName();
        // Else by the word it was given when made, in the language of that time.
        return widget()->property("zelmoSliderWord").toString();
      }
      if (auto* source = qobject_cast<QWidget*>(widget()->property(kNameSourceProperty).value<QObject*>()))
        if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(source)) return a->text(QAccessible::Name);
    }
    if (t == QAccessible::Value && widget()->property(kAccessibleValueProperty).isValid())
      return widget()->property(kAccessibleValueProperty).toString();
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (auto* b = qobject_cast<QAbstractButton*>(widget())) {
      s.checkable = b->isCheckable();
      s.checked = b->isChecked();
      s.pressed = b->isDown();
      // The current tab is also the selected one, as screen readers ask of a tab.
      if (role() == QAccessible::PageTab) {
        s.selectable = true;
        s.selected = b->isChecked();
      }
    }
    if (widget()->property(kAccessibleOnlyWithFocusProperty).toBool() && !widget()->hasFocus()) s.invisible = true;
    if (const QVariant e = widget()->property(kAccessibleExpandedProperty); e.isValid()) {
      s.expandable = true;
      s.expanded = e.toBool();
      s.collapsed = !e.toBool();
    }
    return s;
  }

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    // A button that stands as a text or a heading is read, not pressed.
    const bool text = role() == QAccessible::StaticText || role() == QAccessible::Heading;
    if (qobject_cast<QAbstractButton*>(widget()) && widget()->isEnabled() && !text)
      names.prepend(role() == QAccessible::CheckBox ? toggleAction() : pressAction());
    else if (pressable() && widget()->isEnabled())
      names.prepend(pressAction());
    return names;
  }

  void doAction(const QString& name) override {
    auto* b = qobject_cast<QAbstractButton*>(widget());
    if (b && b->isEnabled() && actionNames().contains(name) && (name == pressAction() || name == toggleAction())) {
      b->click();
      return;
    }
    if (!b && name == pressAction() && pressable() && widget()->isEnabled()) {
      QMetaObject::invokeMethod(widget(), "accessiblePress");
      return;
    }
    QAccessibleWidget::doAction(name);
  }

 private:
  QVariantList number() const { return widget()->property(kNumberProperty).toList(); }

  // A painted control that is not a button (a push button, or a list item that opens) offers
  // its press through a slot `accessiblePress()`.
  bool pressable() const {
    return (role() == QAccessible::PushButton || role() == QAccessible::ListItem) &&
           widget()->metaObject()->indexOfMethod("accessiblePress()") >= 0;
  }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
  auto* w = qobject_cast<QWidget*>(object);
  if (!w) return nullptr;
  const QVariant role = w->property(kRoleProperty);
  if (!role.isValid()) return nullptr;
  return new KitAccessible(w, QAccessible::Role(role.toInt()));
}

}  // namespace

void setAccessibleRole(QWidget* widget, QAccessible::Role role) {
  static const bool installed = [] {
    QAccessible::installFactory(factory);
    return true;
  }();
  Q_UNUSED(installed);
  widget->setProperty(kRoleProperty, int(role));
}

void setAccessibleNumber(QWidget* widget, double value, double min, double max, double step) {
  const QVariantList before = widget->property(kNumberProperty).toList();
  widget->setProperty(kNumberProperty, QVariantList{value, min, max, step});
  if (QAccessible::isActive() && before.value(0) != QVariant(value)) {
    QAccessibleValueChangeEvent e(widget, value);
    QAccessible::updateAccessibility(&e);
  }
}

void setAccessibleExpanded(QWidget* head, bool expanded) {
  const QVariant before = head->property(kAccessibleExpandedProperty);
  head->setProperty(kAccessibleExpandedProperty, expanded);
  if (!QAccessible::isActive() || before == QVariant(expanded)) return;
  QAccessible::State changed;
  changed.expanded = changed.collapsed = true;
  QAccessibleStateChangeEvent event(head, changed);
  QAccessible::updateAccessibility(&event);
}

void setDefaultLabel(QWidget* dropDown, const QString& label) { dropDown->setProperty(kDefaultLabelProperty, label); }

void announceAlert(QWidget* widget) {
  setAccessibleRole(widget, QAccessible::AlertMessage);
  if (!QAccessible::isActive()) return;
  QAccessibleEvent alert(widget, QAccessible::Alert);
  QAccessible::updateAccessibility(&alert);
}

void clearAccessibleNumber(QWidget* widget) { widget->setProperty(kNumberProperty, QVariant()); }

void nameAfter(QWidget* widget, QWidget* source) {
  widget->setProperty(kNameSourceProperty, QVariant::fromValue<QObject*>(source));
}

QString shownTitle(const QWidget* title) {
  if (!title) return {};
  if (!title->accessibleName().isEmpty()) return title->accessibleName();
  if (auto* l = qobject_cast<const QLabel*>(title)) return l->text();
  QStringList parts;
  for (const QLabel* l : title->findChildren<QLabel*>())
    if (!l->text().isEmpty() && !l->isHidden()) parts << l->text();
  if (parts.isEmpty())
    for (const QWidget* w : title->findChildren<QWidget*>())
      if (!w->accessibleName().isEmpty()) parts << w->accessibleName();
  return parts.join(QLatin1Char(' '));
}

QString readableControllerText(const QString& text) {
  QString out = withoutHiddenFormat(text);
  for (QChar& c : out) {
    const auto category = c.category();
    if (category == QChar::Other_Control || category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
      c = QLatin1Char(' ');
  }
  out = out.simplified();
  if (out.size() > kMaxReadText) {
    out.truncate(kMaxReadText - 1);
    // Never cut between the two halves of a character outside the basic plane.
    if (!out.isEmpty() && out.back().isHighSurrogate()) out.chop(1);
    out += QChar(0x2026);
  }
  return out;
}

void tabInShownOrder(const QList<QWidget*>& parts) {
  QList<QWidget*> chain;
  for (QWidget* part : parts) {
    if (!part) continue;
    struct Stop {
      int row;
      int x;
      QWidget* w;
    };
    std::vector<Stop> stops;
    QList<QWidget*> candidates = part->findChildren<QWidget*>();
    candidates.prepend(part);
    for (QWidget* w : candidates) {
      if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy()) continue;
      const QPoint at = w->mapTo(part, QPoint(0, 0));
      // Rows of 16 pixels by the control's middle: controls side by side share a row.
      stops.push_back({(at.y() + w->height() / 2) / 16, at.x(), w});
    }
    std::stable_sort(stops.begin(), stops.end(),
                     [](const Stop& a, const Stop& b) { return a.row != b.row ? a.row < b.row : a.x < b.x; });
    for (const Stop& s : stops) chain << s.w;
  }
  for (int i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void nameByLabel(QWidget* control, const QString& name) {
  if (!control || name.isEmpty()) return;
  if (control->accessibleName().isEmpty()) control->setAccessibleName(name);
  if (QWidget* proxy = control->focusProxy(); proxy && proxy->accessibleName().isEmpty())
    proxy->setAccessibleName(name);
}

bool focusNeighbour(QWidget* from, int key) {
  QWidget* parent = from ? from->parentWidget() : nullptr;
  if (!parent) return false;
  const QRect here = from->geometry();
  QWidget* best = nullptr;
  long long bestScore = 0;
  for (QObject* o : parent->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w == from || w->metaObject() != from->metaObject() || !w->isVisible() || !w->isEnabled() ||
        !(w->focusPolicy() & Qt::TabFocus))
      continue;
    const QRect r = w->geometry();
    // Distance along the arrow, then across it (a tile in the same row or column first).
    int along = 0;
    int across = 0;
    switch (key) {
      case Qt::Key_Right:
        along = r.left() - here.left();
        across = std::abs(r.center().y() - here.center().y());
        break;
      case Qt::Key_Left:
        along = here.left() - r.left();
        across = std::abs(r.center().y() - here.center().y());
        break;
      case Qt::Key_Down:
        along = r.top() - here.top();
        across = std::abs(r.center().x() - here.center().x());
        break;
      case Qt::Key_Up:
        along = here.top() - r.top();
        across = std::abs(r.center().x() - here.center().x());
        break;
      default:
        return false;
    }
    if (along <= 0) continue;
    const long long score = (long long)across * 100000 + along;
    if (!best || score < bestScore) {
      best = w;
      bestScore = score;
    }
  }
  if (!best) return false;
  best->setFocus(Qt::OtherFocusReason);
  return true;
}

}  // namespace zelmo
