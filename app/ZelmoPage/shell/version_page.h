#pragma once
// The name, model and software version of the connected controller (the entered site's
// controller in site mode) beside the application's version; an administrator asks the
// controller whether an update is available and starts it. Outcomes show in a line on the
// page.
#include <QString>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT VersionInfoPage : public ZelmoPage {
  Q_OBJECT
 public:
  explicit VersionInfoPage(QWidget* parent = nullptr);

  bool isAdministrator() const { return m_admin; }
  Observable<bool> messageShown{false};
  Observable<QString> messageWord{QStringLiteral("no_new_update")};

  // The check as the "check_update" button runs it.
  QCoro::Task<void> _checkIsLatest();

 protected:
  QWidget* build() override;

 private:
  QCoro::Task<void> _updateController();
  void showMessage(const QString& word);

  bool m_admin = false;
  bool m_busy = false;
};

}  // namespace zelmo
