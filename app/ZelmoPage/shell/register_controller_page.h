#pragma once
// Registration of a controller: search the local network or read controller-information
// files through the QR scanner page, pick one of the controllers found and store it.
#include <QWidget>
#include <boost/json.hpp>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT RegisterControllerPage : public ZelmoPage {
  Q_OBJECT
 public:
  // `firsttime`: opened because no controller is selected.
  explicit RegisterControllerPage(bool firsttime = false, QWidget* parent = nullptr);

  const bool firsttime;
  Observable<QString> selectedMac;
  Observable<boost::json::object> found;
  // Whether a network search has ended: an empty list then says that none was found.
  Observable<bool> searched{false};

  // Whether the back arrow (to the login page) is offered: while a controller is registered.
  static bool offersBack();

  // The discovery search, under the waiting screen.
  QCoro::Task<boost::json::object> findControllers();
  QCoro::Task<void> search();
  QCoro::Task<void> scanQr();
  QCoro::Task<void> select();

 protected:
  QWidget* build() override;

 private:
  QWidget* backButton();
  QWidget* header(int iconWidth);
  QWidget* footer();
  QWidget* list();
  QWidget* narrowScreen();
  QWidget* wideScreen();
  QWidget* scanQrButton(int iconWidth);
  QWidget* searchControllerButton(int iconWidth);
};

}  // namespace zelmo
