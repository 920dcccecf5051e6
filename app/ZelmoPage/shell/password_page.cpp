#include "ZelmoPage/shell/password_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ZelmoLib/commands/account_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/shell/shell_controls.h"

namespace zelmo {

namespace {

// The twenty symbols of this page's rule.
bool isSymbol(QChar c) { return QStringLiteral("!@#$%^&*(),.?:{}|<>\"").contains(c); }

}  // namespace

PasswordPage::PasswordPage(QWidget* parent) : ZelmoPage(parent) {
  setObjectName(QStringLiteral("passwordPage"));
  title = QStringLiteral("passwd");
}

QString PasswordPage::validationError(const QString& password, const QString& confirm) {
  if (password.isEmpty() || confirm.isEmpty()) return QStringLiteral("no_password");
  bool lower = false, upper = false, digit = false, symbol = false;
  for (const QChar c : password) {
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
      lower = true;
    else if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
      upper = true;
    else if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
      digit = true;
    else if (isSymbol(c))
      symbol = true;
  }
  if (int(lower) + int(upper) + int(digit) + int(symbol) < 2) return QStringLiteral("pass_err");
  if (password.size() < kMinLength) return QStringLiteral("pass_err");
  if (confirm != password) return QStringLiteral("pass_err_mismatch");
  return {};
}

QString PasswordPage::answerWord(const Sent& outcome) {
  if (outcome.isAnswered()) return {};
  const QString& word = outcome.word();
  if (outcome.isNotSent()) return outcomeWordKey(outcome, {}, {});
  if (word == QLatin1String("no_auth")) return QStringLiteral("no_auth");
  if (word == QLatin1String("no_acname")) return QStringLiteral("no_acname");
  if (word == QLatin1String("ng_passwd")) return QStringLiteral("wrong_passwd");
  // "NG" and any word the page does not know: the change did not happen as far as we know.
  return QStringLiteral("failed");
}

bool PasswordPage::_validatePassword() {
  const QString error = validationError(newPassword.value(), confirmation.value());
  errorWord.set(error);
  return error.isEmpty();
}

QWidget* PasswordPage::build() {
  ZelmoPage::build();
  auto* requirement = ZelmoStyle::text(rsys().getWord(QStringLiteral("pass_req")), ZelmoStyle::std,
                                       ZelmoColors::fontGray, Qt::AlignLeft | Qt::AlignVCenter);
  requirement->setObjectName(QStringLiteral("requirement"));
  requirement->setWordWrap(true);
  auto* first =
      shell::textField(newPassword, {.hintKey = QStringLiteral("new_passwd"), .password = true, .length = kMaxLength});
  first->setObjectName(QStringLiteral("newPassword"));
  auto* second = shell::textField(confirmation, {.hintKey = QStringLiteral("confirm_passwd"),
                                                 .password = true,
                                                 .length = kMaxLength,
                                                 .onSubmit = [this] { launch(save()); }});
  second->setObjectName(QStringLiteral("confirmation"));
  auto* error = shell::wordLine(errorWord, nullptr, ZelmoColors::alert, 14, 500, this);
  error->setObjectName(QStringLiteral("errorLine"));
  error->setFixedHeight(50);
  auto* saveButton = shell::textAction(QStringLiteral("save"), [this] { launch(save()); });
  // One column, 90 % of the window width.
  auto* column = new QWidget;
  column->setObjectName(QStringLiteral("passwordColumn"));
  auto* col = new QVBoxLayout(column);
  col->setContentsMargins(0, 16, 0, 0);
  col->setSpacing(14);
  for (QWidget* w : QList<QWidget*>{requirement, first, second, error}) col->addWidget(w);
  shell::followWindowWidth(this, column, 90);
  QList<QWidget*> items{column};
  QuickBuild([&] { appBar = createAppBar(titleLabel(), {.leading = leading, .actions = {saveButton}}); }, items);
  return body;
}

QCoro::Task<void> PasswordPage::save() {
  if (m_saving) co_return;
  const bool ok = _validatePassword();
  valid.set(ok);
  if (!ok) co_return;
  shell::BusyGuard busy(this, m_saving);
  // Asked before anything is sent, so that Cancel leaves the password as it was.
  // Tasks are made in statements of their own: a temporary copied into a call inside a
  // co_await expression is destroyed twice by this compiler.
  QCoro::Task<std::optional<bool>> question = ZelmoDialog::confirm(this, QStringLiteral("conf_save"));
  const std::optional<bool> answered = co_await alive(std::move(question));
  if (answered != true) co_return;
  const boost::json::object* entry = rsys().localSettings.selectedEntry();
  const QString user = entry ? json::stringOr(*entry, "user") : QString();
  const QString password = newPassword.value();
  Sent sent = Sent::notSent(not_sent::kOffline);
  {
    auto waiting = waitingScreen();
    QCoro::Task<Sent> change = _updatePassword(user, password);
    sent = co_await alive(std::move(change));
  }
  if (sent.isUnknown()) {
    // The controller may have taken the new password: no refusal to show, the inputs stay.
    // The next login tries the new password and then the old one; the credential store
    // keeps the old one until a login has proved the new one.
    qCWarning(lcUi) << "password change: no answer";
    if (std::shared_ptr<ZelmoController> ctrl = rsys().currentShared()) {
      ctrl->tryNewPassword(password);
      awaitSettledPassword(*ctrl, user, this);
    }
    errorWord.set(QString());
    QCoro::Task<std::optional<bool>> told = ZelmoDialog::message(this, QStringLiteral("save_unknown"));
    co_await alive(std::move(told));
    co_return;
  }
  _handleControllerError(sent);
  if (!sent) co_return;
  // The connection logs in again with the new password, and so does the next start.
  if (ZelmoController* ctrl = rsys().current()) ctrl->setPassword(password);
  QCoro::Task<bool> store = rsys().updateLoginInfo(user, password);
  co_await alive(std::move(store));
  if (Route* route = Route::of(this)) route->close(true);
}

void PasswordPage::awaitSettledPassword(ZelmoController& ctrl, const QString& user, QWidget* page) {
  // One listener a controller, however many changes went unanswered before a login settled
  // them: what that login proved is kept, or said, once.
  static const QString kListener = QStringLiteral("settledPasswordListener");
  if (ctrl.findChild<QObject*>(kListener, Qt::FindDirectChildrenOnly)) return;
  auto* listener = new QObject(&ctrl);
  listener->setObjectName(kListener);
  // The page is gone by then, most likely: the application's frame says it.
  const Navigator* navigator = Navigator::of(page);
  QPointer<QWidget> frame = navigator ? navigator->host() : nullptr;
  QObject::connect(
      &ctrl, &ZelmoController::passwordSettled, listener,
      [listener, c = &ctrl, user, frame](const QString& proven, bool changed) {
        listener->deleteLater();
        if (rsys().current() != c) return;
        // Said in place of "may have been applied" where that is still open: the
        // last word shown is what the login proved.
        if (changed) {
          launch(storeProven(user, proven));
          if (frame)
            ZelmoDialog::retell(frame, QStringLiteral("save_unknown"), QStringLiteral("pass_change_applied"), false);
        } else if (frame) {
          ZelmoDialog::retell(frame, QStringLiteral("save_unknown"), QStringLiteral("pass_change_not_applied"));
        }
      });
}

QCoro::Task<void> PasswordPage::storeProven(QString user, QString password) {
  QCoro::Task<bool> store = rsys().updateLoginInfo(user, password);
  if (!co_await std::move(store)) qCWarning(lcUi) << "the proven new password could not be kept";
}

QCoro::Task<Sent> PasswordPage::_updatePassword(QString user, QString password) {
  std::shared_ptr<ZelmoController> ctrl = rsys().currentShared();
  if (!ctrl) co_return Sent::notSent(not_sent::kOffline);
  QCoro::Task<Sent> change = ctrl->accounts().changePassword({.name = user, .passwd = password});
  co_return co_await std::move(change);
}

void PasswordPage::_handleControllerError(const Sent& outcome) { errorWord.set(answerWord(outcome)); }

}  // namespace zelmo
