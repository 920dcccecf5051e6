#pragma once
// Removal of registered controllers, each confirmed with the delete question.
#include "ZelmoLib/observable.h"
#include "ZelmoLib/settings/local_settings.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT DeleteControllerPage2 : public ZelmoPage {
  Q_OBJECT
 public:
  explicit DeleteControllerPage2(QWidget* parent = nullptr);

  // MAC -> display name, as registered when the page opened, less the removed ones.
  Observable<ControllerList> controllers;

  QCoro::Task<void> remove(QString mac);
  // Back to the login page, or to the registration page once none is left.
  void back();

 protected:
  QWidget* build() override;
};

}  // namespace zelmo
