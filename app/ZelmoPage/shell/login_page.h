#pragma once
// The login page: pick a registered controller, enter its account name and password,
// accept the terms of use and log in; a successful login loads what the main page needs
// and replaces this page by it.
#include <QPointer>
#include <boost/json.hpp>

#include "ZelmoLib/observable.h"
#include "ZelmoPage/shell/shell_controls.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

class QLabel;

namespace zelmo {

class ZELMO_EXPORT LoginPage : public ZelmoPage {
  Q_OBJECT
 public:
  explicit LoginPage(QWidget* parent = nullptr);

  // Page state.
  shell::Choices controllerChoices;
  Observable<QString> selectedMac;
  Observable<QString> user;
  Observable<QString> passwd;
  Observable<bool> terms;
  // Keep the password for the next login (off unless the user ticks it).
  Observable<bool> remember;
  // A relay address the selected controller named that the user has not allowed yet.
  Observable<QString> newRelay;
  Observable<bool> failed{false};
  // Names the controller whose stored name and password the inputs show.
  Observable<QString> inputsKey;

  // The copies the login uses; they follow their holders.
  QString selectedMacCopy;
  QString userCopy;
  QString passwdCopy;

  // Opens the controller chooser sheet.
  QCoro::Task<void> ctrlSelection();
  // The login attempt.
  QCoro::Task<void> _login();

  // Shows the login page in place of every page open where `context` is. The logout
  // reason, when there is one, is said; after a refused login (`refused`) the password input
  // starts empty. When the connection's password may have been changed by a change without
  // answer that the controller carried out late (`passwordMaybeChanged`), the page offers to
  // log in with that password.
  static void showInPlaceOf(QWidget* context, bool refused);

  // Old-format layout documents (a "target" that is a list) converted in place.
  static void getNewFormatLayouts(boost::json::object& layouts);
  // After a background pass: once in a run, tells the user (on `context`'s navigator) that the
  // cache folder cannot be written and floor plans go without backgrounds.
  static void tellCacheFailure(QWidget* context);

 protected:
  QWidget* build() override;

 private:
  QCoro::Task<void> switchController(QString mac);
  // Asks whether to log in with `fresh`, the password of the last change, and does.
  QCoro::Task<void> offerChangedPassword(QString fresh);
  void openTerms();
  void onEnter();
  // Asks whether the login may go through the relay address that waits for leave; false
  // when the login is not to go on.
  QCoro::Task<bool> askNewRelay();
  // The user allows the relay address that waits, or dismisses it, from the login page.
  QCoro::Task<void> settleNewRelay(bool allow);
  // The controllers for the chooser, each marked when a new relay address waits.
  void fillChoices();
};

}  // namespace zelmo
