#pragma once
// The side-menu page stack: pages pushed by settings hubs, the top one watched by the frame.
#include <QWidget>
#include <memory>
#include <vector>

#include "ZelmoLib/observable.h"
#include "app_export.h"

namespace zelmo {

// A page on the stack. The stack shares ownership: removing a page only drops its hold.
using PageHandle = std::shared_ptr<QWidget>;

class ZELMO_EXPORT PageController {
 public:
  void pushPage(PageHandle page);
  void popPage();
  void clearPages();

  const std::vector<PageHandle>& pages() const { return m_pages; }
  // The top page (null when the stack is empty); setting the same page tells nobody.
  Observable<PageHandle>& pageProvider() { return m_top; }

 private:
  std::vector<PageHandle> m_pages;
  Observable<PageHandle> m_top;
};

}  // namespace zelmo
