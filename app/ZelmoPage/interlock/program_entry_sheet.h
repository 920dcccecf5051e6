#pragma once
// The base of the interlock editor's sheets that edit one entry of a program (a condition, an
// action): a refused entry is said in an error dialog over the sheet, which stays; a written
// one closes the sheet and bumps the editor's refresh holder, which shows it.
#include <QPointer>
#include <QString>

#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT ProgramEntrySheet : public ZelmoPage {
  Q_OBJECT
 protected:
  ProgramEntrySheet(RefreshHolder* refresh, QWidget* parent);
  // The word of `key`, or `text` when one is given; once it is read, the keyboard goes to
  // `field` (the field in error), when one is given.
  void refuse(const QString& key, const QString& text = QString(), QWidget* field = nullptr);
  // The entry is written: the sheet closes and the editor shows it. True, for "done".
  bool closeWritten();

 private:
  QPointer<RefreshHolder> m_refresh;
};

}  // namespace zelmo
