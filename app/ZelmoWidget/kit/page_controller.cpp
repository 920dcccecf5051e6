#include "ZelmoWidget/kit/page_controller.h"

#include <QCoreApplication>
#include <algorithm>

namespace zelmo {

PageController::~PageController() {
  // Widgets go only while the application object still exists (not at process exit).
  if (!QCoreApplication::instance()) return;
  dropHeld();
  for (const auto& p : std::exchange(m_pages, {})) release(p);
}

bool PageController::held() {
  if (m_holding) return true;
  if (m_unasked > 0 || !m_guard || m_pages.empty() || !m_pages.back()) return false;
  m_holding = true;
  m_holding = !m_guard(m_pages.back().data());
  return m_holding;
}

void PageController::resume(bool go) {
  if (!m_holding) return;
  m_holding = false;
  if (!go) {
    dropHeld();
    return;
  }
  const Unasked asked(*this);
  for (Held& h : std::exchange(m_held, {})) {
    if (h.push)
      pushPage(std::move(h.page));
    else
      popPage();
  }
}

void PageController::dropHeld() {
  for (const Held& h : std::exchange(m_held, {}))
    if (h.push && h.page) h.page->deleteLater();
}

void PageController::pushPage(PageHandle page) {
  if (!page) return;
  if (held()) {
    m_held.push_back({true, std::move(page)});
    return;
  }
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
  if (held()) {
    m_held.push_back({false, {}});
    return;
  }
  const PageHandle gone = m_pages.back();
  m_pages.pop_back();
  m_top.set(m_pages.empty() ? PageHandle{} : m_pages.back());
  release(gone);
}

void PageController::clearPages() {
  m_holding = false;
  dropHeld();
  const auto gone = std::exchange(m_pages, {});
  m_top.set(PageHandle{});
  for (const auto& p : gone) release(p);
}

}  // namespace zelmo
