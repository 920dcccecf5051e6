/*
 * Swaps one hosted page for another and holds the swap back while the shown page has unsaved
 * changes. With nothing to lose the swap runs at once. Otherwise a coroutine waits for the answer,
 * and m_asking turns further requests away until it comes.
 */
#include "ZelmoWidget/kit/editor_slot.h"

#include <QVBoxLayout>

#include "ZelmoLib/page_task.h"
#include "ZelmoWidget/kit/zelmo_page.h"

namespace zelmo {

EditorSlot::EditorSlot(QWidget* parent) : QWidget(parent), m_box(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("editorSlot"));
  m_box->setContentsMargins(0, 0, 0, 0);
}

void EditorSlot::replace(std::function<ZelmoPage*()> make, std::function<void()> then, std::function<void()> kept) {
  if (m_asking) {
    if (kept) kept();
    return;
  }
  if (!m_editor || !ZelmoPage::holdsChanges(m_editor)) {
    put(make ? make() : nullptr);
    if (then) then();
    return;
  }
  m_asking = true;
  // The slot and the page travel as QPointer parameters, and the callbacks as moved values,
  // because the coroutine outlives this call and either widget may be deleted while it waits.
  launch([](QPointer<EditorSlot> self, QPointer<ZelmoPage> shown, std::function<ZelmoPage*()> make,
            std::function<void()> then, std::function<void()> kept) -> QCoro::Task<void> {
    const bool may = co_await ZelmoPage::mayDiscard(shown);
    if (!self) co_return;
    self->m_asking = false;
    // The editor asked about is the one shown still: one that went meanwhile has nothing to keep.
    if (!may && shown && self->m_editor == shown) {
      if (kept) kept();
      co_return;
    }
    self->put(make ? make() : nullptr);
    if (then) then();
  }(this, m_editor, std::move(make), std::move(then), std::move(kept)));
}

void EditorSlot::clear(std::function<void()> then, std::function<void()> kept) {
  replace({}, std::move(then), std::move(kept));
}

void EditorSlot::put(ZelmoPage* next) {
  if (m_editor) {
    m_editor->hide();
    m_editor->deleteLater();
  }
  m_editor = next;
  if (next) m_box->addWidget(next);
}

}  // namespace zelmo
