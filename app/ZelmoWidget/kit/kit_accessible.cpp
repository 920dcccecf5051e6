#include "ZelmoWidget/kit/kit_accessible.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QWidget>

namespace zelmo {

namespace {

const char* const kRoleProperty = "zelmoAccessibleRole";

class KitAccessible : public QAccessibleWidget {
 public:
  KitAccessible(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

  // A control whose kind follows what it shows (a plan item that turns pressable) keeps its
  // role current.
  QAccessible::Role role() const override {
    const QVariant r = widget()->property(kRoleProperty);
    return r.isValid() ? QAccessible::Role(r.toInt()) : QAccessibleWidget::role();
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
      if (auto* b = qobject_cast<QAbstractButton*>(widget())) return b->text();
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
    }
    return s;
  }

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (qobject_cast<QAbstractButton*>(widget()) && widget()->isEnabled())
      names.prepend(role() == QAccessible::CheckBox ? toggleAction() : pressAction());
    else if (pressable() && widget()->isEnabled())
      names.prepend(pressAction());
    return names;
  }

  void doAction(const QString& name) override {
    auto* b = qobject_cast<QAbstractButton*>(widget());
    if (b && b->isEnabled() && (name == pressAction() || name == toggleAction())) {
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
  // A painted control that is not a button offers its press through a slot `accessiblePress()`.
  bool pressable() const {
    return role() == QAccessible::PushButton && widget()->metaObject()->indexOfMethod("accessiblePress()") >= 0;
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

}  // namespace zelmo
