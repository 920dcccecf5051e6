#pragma once

#include <QElapsedTimer>

#include "app_export.h"

class QEvent;
class QKeyEvent;

namespace zelmo {

// A held arrow or page key's repeats wait for the window: one that comes before the list painted
// what the key before it did is dropped, so that a held key moves as fast as the window paints and
// leaves no queue of presses behind it (a second at most, should no paint come). A list view asks
// `drops` first in its key handler and tells `seen` every viewport event.
class ZELMO_KIT_EXPORT HeldKeyGate {
 public:
  // Whether the key is a repeat to drop; a moving key that is taken starts the wait for a paint.
  bool drops(const QKeyEvent* e);
  void seen(const QEvent* viewportEvent);

 private:
  bool m_shown = true;  // whether the viewport painted since the last moving key taken
  QElapsedTimer m_taken;
};

}  // namespace zelmo
