#include "ZelmoPage/interlock/program_entry_sheet.h"

#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoLib/page_task.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"

namespace zelmo {

ProgramEntrySheet::ProgramEntrySheet(RefreshHolder* refresh, QWidget* parent) : ZelmoPage(parent), m_refresh(refresh) {}

void ProgramEntrySheet::refuse(const QString& key, const QString& text, QWidget* field) {
  launch([](QPointer<ProgramEntrySheet> self, QString key, QString text) -> QCoro::Task<void> {
    if (!self) co_return;
    co_await self->alive(text.isEmpty() ? ZelmoDialog::error(self, key) : ZelmoDialog::errorText(self, key, text));
  }(this, key, text));
  // Given to the field once the error's dialog has gone, not back to the button that saved.
  if (field) moveFocus(field);
}

bool ProgramEntrySheet::closeWritten() {
  // The pop may delete the sheet: the holder is taken first.
  QPointer<RefreshHolder> refresh = m_refresh;
  Navigator::pop(this);
  if (refresh) refresh->bump();
  return true;
}

}  // namespace zelmo
