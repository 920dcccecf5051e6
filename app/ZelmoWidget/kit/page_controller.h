#pragma once
// The side-menu page stack: pages pushed by settings hubs, the top one watched by the frame.
// One a process, owned by the side-menu frame (`ZelmoPageWithSideMenu::pageStack()`).
#include <QPointer>
#include <QWidget>
#include <functional>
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
  // Drops every page once the user let the edits among them go, asked as a pop is (every
  // page counts, not only the top one); `then` runs once they went, never when the user kept
  // them. At once while an `Unasked` lives (the way out that leads here asked already).
  void clearPages(std::function<void()> then = {});
  // Takes every page off the stack, unasked and undeleted: the hub that showed them keeps
  // them while another hub shows the stack (`restorePages` gives them back).
  std::vector<PageHandle> takePages();
  void restorePages(std::vector<PageHandle> pages);

  // Asked with the pages a change concerns before it goes: the top page for a push that
  // covers it or a pop that drops it, every page for a clear. True lets the change go now;
  // false holds it back, and every change after it, until `resume` (the guard asks the user
  // whether the edits may go, and answers later, never from inside).
  void setGuard(std::function<bool(const std::vector<PageHandle>& pages)> guard) { m_guard = std::move(guard); }
  // Ends a hold: the held changes go in order, or they are dropped (held pages deleted).
  void resume(bool go);

  const std::vector<PageHandle>& pages() const { return m_pages; }
  // The top page (null when the stack is empty); setting the same page tells nobody.
  Observable<PageHandle>& pageProvider() { return m_top; }

 private:
  // While one lives the stack changes without asking: a page that leaves by itself after
  // its own save, or a way out that has asked already. The kit's alone: a page leaves
  // unasked through `ZelmoPage::leaveUnasked` after its own save, and any other way out asks.
  class Unasked {
   public:
    explicit Unasked(PageController& stack) : m_stack(stack) { ++m_stack.m_unasked; }
    ~Unasked() { --m_stack.m_unasked; }
    Unasked(const Unasked&) = delete;
    Unasked& operator=(const Unasked&) = delete;

   private:
    PageController& m_stack;
  };
  friend class EditorPage;
  friend class Navigator;
  friend class ZelmoPage;
  friend class ZelmoPageWithSideMenu;

  void release(const PageHandle& page);
  // Whether a change now waits for the guard's answer (it asks about `pages` when none
  // waits yet).
  bool held(const std::vector<PageHandle>& pages);
  void dropHeld();
  void clearNow();
  // The top page alone (none while the stack is empty).
  std::vector<PageHandle> top() const;

  enum class Change { Push, Pop, Clear };
  struct Held {
    Change change = Change::Pop;
    PageHandle page;
    std::function<void()> then;
  };
  std::vector<PageHandle> m_pages;
  std::function<bool(const std::vector<PageHandle>&)> m_guard;
  std::vector<Held> m_held;
  bool m_holding = false;
  int m_unasked = 0;
  Observable<PageHandle> m_top;
};

}  // namespace zelmo
