#include "ZelmoWidget/kit/page_controller.h"

#include <QCoreApplication>
#include <algorithm>

namespace zelmo {

PageController::~PageController() {
  // Widgets go only while the application object still exists (not at process exit).
  if (!QCoreApplication::instance()) return;
  for (const auto& p : std::exchange(m_pages, {})) release(p);
}

void PageController::pushPage(PageHandle page) {
  if (!page) return;
  m_pages.push_back(page);
  m_top.set(std::move(page));
}

void PageController::release(const PageHandle& page) {
  if (!page || std::find(m_pages.begin(), m_pages.end(), page) != m_pages.end()) return;
  page->hide();
  page->deleteLater();
}

void PageController::popPage() {
  if (m_pages.empty()) return;
  const PageHandle gone = m_pages.back();
  m_pages.pop_back();
  m_top.set(m_pages.empty() ? PageHandle{} : m_pages.back());
  release(gone);
}

void PageController::clearPages() {
  const auto gone = std::exchange(m_pages, {});
  m_top.set(PageHandle{});
  for (const auto& p : gone) release(p);
}

}  // namespace zelmo
