#pragma once
// Shared pieces of the frame tests: a shown root view and event-loop settling.
#include <QApplication>
#include <QEvent>
#include <QRegularExpression>
#include <QTest>
#include <memory>

#include "ZelmoWidget/kit/navigator.h"
#include "root_view.h"
#include "support/page_driver.h"

namespace zelmo::test {

// How long a test waits for a state it needs: generous, for loaded two-core machines.
inline constexpr int kWaitMs = ZELMO_TEST_WAIT_MS;

// Waits until `done()` holds, or kWaitMs have passed; whether it held is the caller's to check.
template <class F>
bool waitUntil(F done, int timeoutMs = kWaitMs) {
  return QTest::qWaitFor(std::move(done), timeoutMs);
}

namespace detail {
// Keeps the host window as large as the root view it holds, so a test sizes the root alone.
class HostFollower : public QObject {
 public:
  HostFollower(QWidget* root, QWidget* host) : QObject(host), m_host(host) { root->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Resize) m_host->resize(static_cast<QWidget*>(watched)->size());
    return false;
  }

 private:
  QWidget* m_host;
};
}  // namespace detail

// A root view shown as the application shows it: inside a host window of its size, so that
// `window()` of a page is the host and not the root view (the navigator is the root view's,
// not the window's). A dialog that cannot show fails the test function that asked for it.
inline std::unique_ptr<RootView> shownRoot(QSize size = {1000, 700}) {
  if (QTest::currentTestFunction())
    QTest::failOnWarning(QRegularExpression(QStringLiteral("not shown: the context is not on a navigator")));
  auto* host = new QWidget;
  host->setObjectName(QStringLiteral("hostWindow"));
  auto root = std::make_unique<RootView>(host);
  new detail::HostFollower(root.get(), host);
  // The host goes with the root view, which the test owns.
  QObject::connect(root.get(), &QObject::destroyed, host, [host] { host->deleteLater(); });
  root->resize(size);
  host->show();
  QCoreApplication::processEvents();
  return root;
}

template <class W>
W* visibleChild(QWidget* in, const QString& name = QString()) {
  for (W* w : in->findChildren<W*>(name))
    if (w->isVisible()) return w;
  return nullptr;
}

// The visible widget of type W named `name` inside `in` (any name when empty), once it shows:
// what an earlier step started (a load, a rebuild, a route) may still be on its way. Null when
// it has not shown after the wait. Look it up again after anything that may rebuild the page.
template <class W = QWidget>
W* waitForChild(QWidget* in, const QString& name = QString(), int timeoutMs = kWaitMs) {
  W* w = nullptr;
  waitUntil([&] { return (w = visibleChild<W>(in, name)) != nullptr; }, timeoutMs);
  return w;
}

// The page of type P inside `root` once it shows, with what showing it queued run; null when it
// has not shown after the wait.
template <class P>
P* shownPage(QWidget* root) {
  P* page = waitForChild<P>(root);
  settle();
  return page;
}

// The content of the top full-screen route of `root`, when it is a W.
template <class W = QWidget>
W* topPage(RootView* root) {
  const auto& routes = root->navigator()->routes();
  for (auto it = routes.rbegin(); it != routes.rend(); ++it)
    if (*it && (*it)->kind() == Route::Kind::Page) return qobject_cast<W*>((*it)->content());
  return nullptr;
}

// How many modal layers (dialogs, sheets, the waiting screen) are open on `nav`.
inline int openModals(Navigator* nav) {
  int n = 0;
  for (const auto& r : nav->routes())
    if (r && r->isOpen() && r->kind() == Route::Kind::Modal) ++n;
  return n;
}

// Clicks at a point of the root view, as a tap on whatever is there.
inline void tapAt(QWidget* root, QPoint pos) {
  QWidget* target = root->childAt(pos);
  if (!target) target = root;
  const QPoint local = target->mapFrom(root, pos);
  QTest::mouseClick(target, Qt::LeftButton, {}, local);
}

}  // namespace zelmo::test
