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

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
      if (auto* b = qobject_cast<QAbstractButton*>(widget())) return b->text();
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
    return names;
  }

  void doAction(const QString& name) override {
    auto* b = qobject_cast<QAbstractButton*>(widget());
    if (b && b->isEnabled() && (name == pressAction() || name == toggleAction())) {
      b->click();
      return;
    }
    QAccessibleWidget::doAction(name);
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
