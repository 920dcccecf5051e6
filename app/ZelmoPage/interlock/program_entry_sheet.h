#pragma once
// The base of the interlock editor's sheets that edit one entry of a program (a condition, an
// action): sheet editors (`SheetEditor`), whose refused entry is said in an error dialog over
// the sheet, which stays (`refuse`); a written one closes the sheet and bumps the editor's
// refresh holder, which shows it.
#include <QPointer>
#include <QString>

#include "ZelmoWidget/kit/sheet_editor.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT ProgramEntrySheet : public SheetEditor {
  Q_OBJECT
 protected:
  ProgramEntrySheet(RefreshHolder* refresh, QWidget* parent);
  // The entry is written: the sheet closes and the editor shows it. True, for "done".
  bool closeWritten();

 private:
  QPointer<RefreshHolder> m_refresh;
};

}  // namespace zelmo
