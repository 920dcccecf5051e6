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
  // Drops every page, held changes included; never asked (the way out that leads here asked).
  void clearPages();

  // Asked with the top page before a push covers it or a pop drops it: true lets the change
  // go now; false holds it back, and every change after it, until `resume` (the guard asks
  // the user whether the top page's edits may go, and answers later, never from inside).
  void setGuard(std::function<bool(QWidget* top)> guard) { m_guard = std::move(guard); }
  // Ends a hold: the held changes go in order, or they are dropped (held pages deleted).
  void resume(bool go);
  // While one lives the stack changes without asking: a page that leaves by itself after
  // its own save, or a way out that has asked already.
  class Unasked {
   public:
    explicit Unasked(PageController& stack) : m_stack(stack) { ++m_stack.m_unasked; }
    ~Unasked() { --m_stack.m_unasked; }
    Unasked(const Unasked&) = delete;
    Unasked& operator=(const Unasked&) = delete;

   private:
    PageController& m_stack;
  };

  const std::vector<PageHandle>& pages() const { return m_pages; }
  // The top page (null when the stack is empty); setting the same page tells nobody.
  Observable<PageHandle>& pageProvider() { return m_top; }

 private:
  void release(const PageHandle& page);
  // Whether a change now waits for the guard's answer (it asks when none waits yet).
  bool held();
  void dropHeld();

  struct Held {
    bool push = false;
    PageHandle page;
  };
  std::vector<PageHandle> m_pages;
  std::function<bool(QWidget*)> m_guard;
  std::vector<Held> m_held;
  bool m_holding = false;
  int m_unasked = 0;
  Observable<PageHandle> m_top;
};

}  // namespace zelmo
