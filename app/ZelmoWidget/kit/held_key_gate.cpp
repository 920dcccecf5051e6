/*
 * Decides from a paint flag and a timer whether a moving key passes or is dropped.
 */
#include "held_key_gate.h"

#include <QKeyEvent>

namespace zelmo {

bool HeldKeyGate::drops(const QKeyEvent* e) {
  const int k = e->key();
  const bool moves = k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_PageUp || k == Qt::Key_PageDown ||
                     k == Qt::Key_Left || k == Qt::Key_Right;
  if (!moves) return false;
  // A first press is no auto-repeat, so it passes here and starts the wait anew.
  if (e->isAutoRepeat() && !m_shown && m_taken.isValid() && m_taken.elapsed() < 1000) return true;
  m_shown = false;
  m_taken.start();
  return false;
}

void HeldKeyGate::seen(const QEvent* viewportEvent) {
  if (viewportEvent->type() == QEvent::Paint) m_shown = true;
}

}  // namespace zelmo
