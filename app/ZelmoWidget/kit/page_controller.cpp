/*
 * Keeps a stack of pages and publishes the top one through `m_top`, which watchers show. A push, a
 * pop or a clear first passes `held`; while the guard's answer is pending the change waits in
 * `m_held`, and `resume` later replays the queue in order or drops it. A page that leaves for good
 * goes through `release` once it is off the stack, hidden now and deleted on a later event-loop
 * turn.
 */
#include "ZelmoWidget/kit/page_controller.h"

#include <QCoreApplication>
#include <algorithm>

namespace zelmo {

PageController::~PageController() {
  // Widgets go only while the application object still exists (not at process exit).
  if (!QCoreApplication::instance()) return;
  dropHeld();
  // `m_pages` is emptied before the loop, since `release` spares a page it still finds there.
  for (const auto& p : std::exchange(m_pages, {})) release(p);
}

bool PageController::held(const std::vector<PageHandle>& pages) {
  if (m_holding) return true;
  if (m_unasked > 0 || !m_guard || pages.empty()) return false;
  // Set before the guard runs, so that a change made from inside it queues instead of asking a
  // second time.
  m_holding = true;
  m_holding = !m_guard(pages);
  return m_holding;
}

void PageController::resume(bool go) {
  if (!m_holding) return;
  m_holding = false;
  if (!go) {
    dropHeld();
    return;
  }
  // The user has answered for the whole queue; without this each replayed change would ask again.
  const Unasked asked(*this);
  for (Held& h : std::exchange(m_held, {})) {
    switch (h.change) {
      case Change::Push:
        pushPage(std::move(h.page));
        break;
      case Change::Pop:
        popPage();
        break;
      case Change::Clear:
        clearNow();
        if (h.then) h.then();
        break;
    }
  }
}

std::vector<PageHandle> PageController::top() const {
  if (m_pages.empty() || !m_pages.back()) return {};
  return {m_pages.back()};
}

void PageController::dropHeld() {
  for (const Held& h : std::exchange(m_held, {}))
    if (h.change == Change::Push && h.page) h.page->deleteLater();
}

void PageController::pushPage(PageHandle page) {
  if (!page) return;
  if (held(top())) {
    m_held.push_back({Change::Push, std::move(page), {}});
    return;
  }
  m_pages.push_back(page);
  m_top.set(std::move(page));
}

void PageController::release(const PageHandle& page) {
  // With A, B, A on the stack, popping the last A leaves it alive for the entry below.
  if (!page || std::find(m_pages.begin(), m_pages.end(), page) != m_pages.end()) return;
  page->hide();
  page->deleteLater();
}

void PageController::popPage() {
  if (m_pages.empty()) return;
  if (held(top())) {
    m_held.push_back({Change::Pop, {}, {}});
    return;
  }
  const PageHandle gone = m_pages.back();
  m_pages.pop_back();
  // Watchers move to the page below before the old one is hidden.
  m_top.set(m_pages.empty() ? PageHandle{} : m_pages.back());
  release(gone);
}

void PageController::clearPages(std::function<void()> then) {
  if (held(m_pages)) {
    m_held.push_back({Change::Clear, {}, std::move(then)});
    return;
  }
  clearNow();
  if (then) then();
}

void PageController::clearNow() {
  m_holding = false;
  dropHeld();
  const auto gone = std::exchange(m_pages, {});
  m_top.set(PageHandle{});
  for (const auto& p : gone) release(p);
}

std::vector<PageHandle> PageController::takePages() {
  m_holding = false;
  dropHeld();
  m_top.set(PageHandle{});
  return std::exchange(m_pages, {});
}

void PageController::restorePages(std::vector<PageHandle> pages) {
  // Pages deleted while they were off the stack come back as null handles.
  std::erase_if(pages, [](const PageHandle& p) { return p.isNull(); });
  m_pages = std::move(pages);
  m_top.set(m_pages.empty() ? PageHandle{} : m_pages.back());
}

}  // namespace zelmo
