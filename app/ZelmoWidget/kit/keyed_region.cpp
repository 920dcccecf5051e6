#include "ZelmoWidget/kit/keyed_region.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QSet>
#include <algorithm>
#include <optional>

#include "ZelmoLib/logging.h"

namespace zelmo {

// ---- InteractionTracker -------------------------------------------------------------------

InteractionTracker& InteractionTracker::instance() {
  // Owned by the application object; made again for a later one.
  static QPointer<InteractionTracker> tracker;
  if (!tracker) tracker = new InteractionTracker;
  return *tracker;
}

InteractionTracker::InteractionTracker() : QObject(QCoreApplication::instance()) {
  if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

bool InteractionTracker::busyInside(const QWidget* w) const {
  for (const QWidget* busy : {m_pressed.data(), m_composing.data()})
    if (busy && (busy == w || w->isAncestorOf(busy))) return true;
  return false;
}

void InteractionTracker::endSoon() {
  // After the event that ended the interaction has been delivered.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (QApplication::mouseButtons() == Qt::NoButton) m_pressed = nullptr;
        if (!m_pressed && !m_composing) Q_EMIT idle();
      },
      Qt::QueuedConnection);
}

bool InteractionTracker::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (watched->isWidgetType() && !m_pressed) m_pressed = static_cast<QWidget*>(watched);
      break;
    case QEvent::MouseButtonRelease:
      // Also when the pressed widget has gone meanwhile: deferred rebuilds wait for this.
      endSoon();
      break;
    case QEvent::InputMethod:
      if (watched->isWidgetType()) {
        if (!static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty()) {
          m_composing = static_cast<QWidget*>(watched);
        } else if (m_composing == watched) {
          m_composing = nullptr;
          endSoon();
        }
      }
      break;
    default:
      break;
  }
  return false;
}

// ---- KeyedRegion --------------------------------------------------------------------------

KeyedRegion::KeyedRegion(Builder builder, Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent),
      m_builder(std::move(builder)),
      m_ref(this, [this] { rebuild(); }),
      m_layout(new QBoxLayout(orientation == Qt::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this)) {
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(0);
  connect(&InteractionTracker::instance(), &InteractionTracker::idle, this, [this] {
    if (std::exchange(m_deferred, false)) rebuild();
  });
  runBuild();
}

void KeyedRegion::setTrailingStretch(bool on) {
  if (on == (m_stretch != nullptr)) return;
  if (on) {
    m_layout->addStretch(1);
    m_stretch = m_layout->itemAt(m_layout->count() - 1)->spacerItem();
  } else {
    m_layout->removeItem(m_stretch);
    delete m_stretch;
    m_stretch = nullptr;
  }
}

QStringList KeyedRegion::keys() const {
  QStringList out;
  for (const auto& [key, w] : m_order)
    if (w) out << key;
  return out;
}

void KeyedRegion::rebuild() {
  if (m_pending || m_building) return;
  m_pending = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_pending = false;
        if (InteractionTracker::instance().busyInside(this)) {
          m_deferred = true;
          return;
        }
        runBuild();
      },
      Qt::QueuedConnection);
}

QWidget* KeyedRegion::reuse(const QString& key) {
  Q_ASSERT_X(m_building, "KeyedRegion", "child() outside the region's builder");
  for (const auto& [k, w] : m_next)
    if (k == key) {
      qCWarning(lcUi) << "KeyedRegion: key" << key << "given twice in one build";
      return w;
    }
  QWidget* kept = m_byKey.value(key);
  if (kept) m_next.emplace_back(key, kept);
  return kept;
}

void KeyedRegion::adopt(const QString& key, QWidget* w) {
  if (!w) return;
  m_next.emplace_back(key, w);
}

void KeyedRegion::runBuild() {
  m_ref.beginBuild();
  m_next.clear();
  m_building = true;
  {
    StateRef::Scope scope(&m_ref);
    m_builder(*this);
  }
  m_building = false;
  ++m_builds;
  reconcile();
  Q_EMIT rebuilt();
}

namespace {

// The control that has the keyboard inside `gone`, by what tells it apart from its
// siblings, so that the one made in its place takes the keyboard over.
struct FocusedPlace {
  QByteArray className;
  QString objectName;
  int index = -1;  // among the focusable controls of the child that goes
};

QList<QWidget*> focusables(QWidget* in) {
  QList<QWidget*> out;
  for (QWidget* w : in->findChildren<QWidget*>())
    if ((w->focusPolicy() & Qt::TabFocus) && !w->isHidden()) out << w;
  return out;
}

}  // namespace

void KeyedRegion::reconcile() {
  QSet<QWidget*> staying;
  for (const auto& [key, w] : m_next)
    if (w) staying.insert(w);
  // A child that goes while it holds the keyboard (a check box that changes the form it
  // stands in) hands it to its counterpart in the child made in its place, never to
  // whatever comes next in the window (a sheet's close button).
  std::optional<FocusedPlace> focused;
  QWidget* focus = QApplication::focusWidget();
  QSet<QWidget*> previous;
  for (const auto& [key, w] : m_order) {
    if (w) previous.insert(w);
    if (!w || staying.contains(w)) continue;
    if (focus && (w == focus || w->isAncestorOf(focus)))
      focused = FocusedPlace{focus->metaObject()->className(), focus->objectName(), int(focusables(w).indexOf(focus))};
  }
  // Keys that are gone: their widgets go. The one that holds the keyboard is hidden only
  // once its counterpart has it: hidden first, it would hand the keyboard on to the next
  // control of the window for a moment.
  QPointer<QWidget> holding;
  for (const auto& [key, w] : m_order) {
    if (!w || staying.contains(w)) continue;
    m_layout->removeWidget(w);
    if (focused && (w == focus || w->isAncestorOf(focus)))
      holding = w;
    else
      w->hide();
    w->deleteLater();
  }
  // Survivors that stand elsewhere now move inside the layout; nothing is re-parented.
  std::vector<QWidget*> before;
  for (const auto& [key, w] : m_order)
    if (w && staying.contains(w)) before.push_back(w);
  std::vector<QWidget*> after;
  for (const auto& [key, w] : m_next)
    if (w && m_byKey.value(key) == w) after.push_back(w);
  if (before != after)
    for (QWidget* w : before) m_layout->removeWidget(w);
  m_byKey.clear();
  int index = 0;
  for (const auto& [key, w] : m_next) {
    if (!w) continue;
    if (m_layout->indexOf(w) < 0) {
      const bool keepHidden = w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->isHidden();
      m_layout->insertWidget(index, w, 0, m_alignment);
      if (!keepHidden) w->show();
    }
    m_byKey.insert(key, w);
    ++index;
  }
  m_order = std::move(m_next);
  m_next.clear();
  if (!focused) return;
  // The same control in the new children (class and name), else the one at the same place
  // among the focusable controls of the first new child.
  QWidget* take = nullptr;
  QWidget* firstNew = nullptr;
  for (const auto& [key, w] : m_order) {
    if (!w || previous.contains(w) || !w->isVisibleTo(this)) continue;
    if (!firstNew) firstNew = w;
    const QList<QWidget*> candidates = focusables(w);
    for (QWidget* c : candidates)
      if (!focused->objectName.isEmpty() && c->objectName() == focused->objectName &&
          focused->className == c->metaObject()->className()) {
        take = c;
        break;
      }
    if (take) break;
  }
  if (!take && firstNew) {
    const QList<QWidget*> candidates = focusables(firstNew);
    if (!candidates.isEmpty()) take = candidates.value(std::clamp(focused->index, 0, int(candidates.size()) - 1));
  }
  if (take) take->setFocus(Qt::OtherFocusReason);
  if (holding) holding->hide();
}

}  // namespace zelmo
