/*
 * Keeps the page stack and its watched top in step: `m_pages` changes first, so handlers find it
 * already updated.
 */
#include "ZelmoLib/page_controller.h"

namespace zelmo {

void PageController::pushPage(PageHandle page) {
  m_pages.push_back(page);
  m_top.set(std::move(page));
}

void PageController::popPage() {
  if (m_pages.empty()) return;
  m_pages.pop_back();
  m_top.set(m_pages.empty() ? PageHandle{} : m_pages.back());
}

void PageController::clearPages() {
  m_pages.clear();
  m_top.set(PageHandle{});
}

}  // namespace zelmo
