#pragma once
// Shared pieces of the frame tests: a shown root view and event-loop settling.
#include <QApplication>
#include <QEvent>
#include <QTest>
#include <memory>

#include "ZelmoWidget/kit/navigator.h"
#include "root_view.h"

namespace zelmo::test {

// Runs what the last changes queued: rebuilds, route results, deferred deletes.
inline void settle() {
  for (int i = 0; i < 4; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// How long a test waits for a state it needs: generous, for loaded two-core machines.
inline constexpr int kWaitMs = 20000;

// Waits until `done()` holds, or kWaitMs have passed; whether it held is the caller's to check.
template <class F>
bool waitUntil(F done, int timeoutMs = kWaitMs) {
  return QTest::qWaitFor(std::move(done), timeoutMs);
}

inline std::unique_ptr<RootView> shownRoot(QSize size = {1000, 700}) {
  auto root = std::make_unique<RootView>();
  root->resize(size);
  root->show();
  QCoreApplication::processEvents();
  return root;
}

template <class W>
W* visibleChild(QWidget* in, const QString& name = QString()) {
  for (W* w : in->findChildren<W*>(name))
    if (w->isVisible()) return w;
  return nullptr;
}

// Clicks at a point of the root view, as a tap on whatever is there.
inline void tapAt(QWidget* root, QPoint pos) {
  QWidget* target = root->childAt(pos);
  if (!target) target = root;
  const QPoint local = target->mapFrom(root, pos);
  QTest::mouseClick(target, Qt::LeftButton, {}, local);
}

}  // namespace zelmo::test
