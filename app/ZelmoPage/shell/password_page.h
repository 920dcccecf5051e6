#pragma once
// Changes the password of the account stored for the selected controller. The new password
// is checked here first (two character classes, ten characters, the confirmation equal),
// the user confirms, and only then is the change sent; the controller's refusal shows as a
// word under the inputs. After a change the connection and the stored login hold the new
// password, so the next reconnection logs in with it.
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/connection/outcome.h"
#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

class QLabel;

namespace zelmo {

class ZelmoController;

class ZELMO_EXPORT PasswordPage : public ZelmoPage {
  Q_OBJECT
 public:
  static constexpr int kMinLength = 10;
  static constexpr int kMaxLength = 30;

  explicit PasswordPage(QWidget* parent = nullptr);

  // The local check of `password` and its confirmation: "" when it passes, else the word
  // key of the first failing rule ("no_password", "pass_err", "pass_err_mismatch").
  static QString validationError(const QString& password, const QString& confirmation);
  // The word shown for the outcome of the change ("" when answered).
  static QString answerWord(const Sent& outcome);

  Observable<QString> newPassword;
  Observable<QString> confirmation;
  Observable<bool> valid{false};
  Observable<QString> errorWord;

  // Runs the save as the "save" button does.
  QCoro::Task<void> save();

 protected:
  QWidget* build() override;

 private:
  bool _validatePassword();
  QCoro::Task<Sent> _updatePassword(QString user, QString password);
  // After a change without answer: the login that settles which password the controller
  // holds stores a proven new one, or has the application's frame say that the change did
  // not take effect.
  static void awaitSettledPassword(ZelmoController& ctrl, const QString& user, QWidget* page);
  // Keeps a new password that a login proved, whether the page is still there or not.
  static QCoro::Task<void> storeProven(QString user, QString password);
  void _handleControllerError(const Sent& outcome);

  bool m_saving = false;
};

}  // namespace zelmo
