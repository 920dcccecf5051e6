#include "ZelmoPage/interlock/program_entry_sheet.h"

#include "ZelmoWidget/kit/navigator.h"

namespace zelmo {

ProgramEntrySheet::ProgramEntrySheet(RefreshHolder* refresh, QWidget* parent)
    : SheetEditor(parent), m_refresh(refresh) {}

bool ProgramEntrySheet::closeWritten() {
  // The pop may delete the sheet: the holder is taken first.
  QPointer<RefreshHolder> refresh = m_refresh;
  Navigator::pop(this);
  if (refresh) refresh->bump();
  return true;
}

}  // namespace zelmo
