#pragma once
// The side-menu page stack: pages pushed by settings hubs, the top one watched by the frame.
// One a process, owned by the side-menu frame (`ZelmoPageWithSideMenu::pageStack()`).
#include <QPointer>
#include <QWidget>
#include <vector>

#include "ZelmoLib/observable.h"
#include "app_export.h"

namespace zelmo {

// A page on the stack. The stack owns its pages; the frame that shows the top page only
// parents it for showing and gives it back. The pointer goes null if the page is deleted
// some other way, so nothing is ever deleted twice.
using PageHandle = QPointer<QWidget>;

class ZELMO_KIT_EXPORT PageController {
 public:
  PageController() = default;
  ~PageController();
  PageController(const PageController&) = delete;
  PageController& operator=(const PageController&) = delete;

  // Takes ownership of `page` and shows it on top.
  void pushPage(PageHandle page);
  // Drops the top page; it is deleted on the next event-loop turn (so that a page may pop
  // itself from its own back button), unless it is still on the stack further down.
  void popPage();
  void clearPages();

  const std::vector<PageHandle>& pages() const { return m_pages; }
  // The top page (null when the stack is empty); setting the same page tells nobody.
  Observable<PageHandle>& pageProvider() { return m_top; }

 private:
  void release(const PageHandle& page);

  std::vector<PageHandle> m_pages;
  Observable<PageHandle> m_top;
};

}  // namespace zelmo
