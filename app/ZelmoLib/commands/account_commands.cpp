// Controller accounts, the own password and the favourites of the logged-in account.
//
// None of these requests is ever written to a log line: several carry a password.
#include "ZelmoLib/commands/account_commands.h"

#include <QPointer>

#include "ZelmoLib/api/account_info.h"
#include "ZelmoLib/api/requests.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/json_util.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

const QString kAccountBadReply = QStringLiteral("bad_reply");

bj::value accountTextOrNull(const std::optional<QString>& text) {
  return text ? json::fromQ(*text) : bj::value(nullptr);
}

bj::value accountBoolOrNull(std::optional<bool> flag) { return flag ? bj::value(*flag) : bj::value(nullptr); }

bool isAdminAccount(const AccountInfo& account) { return account.accountClass() == QLatin1String("Admin"); }

// Account commands need the class "Admin"; the right "user_reg" false (and only false)
// withdraws them.
bool mayManageAccounts(const AccountInfo& account) {
  return isAdminAccount(account) && json::getBool(account.rights(), "user_reg") != false;
}

// An account command's reply: answered on the result word "OK", else refused with the
// controller's word ("bad_reply" for a reply without one).
Sent byResultWord(const Outcome<bj::object>& reply) {
  if (!reply) return Sent(reply);
  const std::optional<QString> word = json::getString(*reply, "result");
  if (!word || word->isEmpty()) return Sent::refused(kAccountBadReply);
  if (*word != QLatin1String("OK")) return Sent::refused(*word);
  return Sent::answered({});
}

bj::array getAccountListMessage() { return bj::array{"get_account_list"}; }
bj::array getFavoriteMessage() { return bj::array{"get_favorite"}; }

}  // namespace

QCoro::Task<Outcome<bj::object>> AccountCommands::getAccountList() {
  using R = Outcome<bj::object>;
  if (!isAdminAccount(m_account)) co_return R::notSent(not_sent::kNoRight);
  co_return co_await m_requests._requestData(getAccountListMessage());
}

QCoro::Task<Sent> AccountCommands::addAccount(AccountFields a) {
  if (!mayManageAccounts(m_account)) co_return Sent::notSent(not_sent::kNoRight);
  if (!isValidName(a.name)) co_return Sent::notSent(not_sent::kWrongName);
  bj::object auth{
      {"user_reg", true}, {"sp_proh", accountBoolOrNull(a.spProh)}, {"mode_proh", accountBoolOrNull(a.modeProh)}};
  if (a.points) auth["points"] = std::move(*a.points);
  if (a.sites) auth["sites"] = std::move(*a.sites);
  bj::object account{{"name", json::fromQ(a.name)},
                     {"passwd", accountTextOrNull(a.passwd)},
                     {"class", accountTextOrNull(a.accountClass)},
                     {"auth", std::move(auth)},
                     {"notify", accountBoolOrNull(a.notify)},
                     {"mail_alert", accountBoolOrNull(a.mailAlert)},
                     {"lang", accountTextOrNull(a.lang)},
                     {"mail_addr", json::fromStringList(a.mailAddr)}};
  bj::array message{"add_account", std::move(account)};
  co_return byResultWord(co_await m_requests._requestData(std::move(message)));
}

QCoro::Task<Sent> AccountCommands::modifyAccount(QString accountId, AccountFields a) {
  if (!mayManageAccounts(m_account)) co_return Sent::notSent(not_sent::kNoRight);
  if (!isValidName(a.name)) co_return Sent::notSent(not_sent::kWrongName);
  // "user_reg" is never changed here; unset values keep the account's current ones.
  bj::object auth;
  if (a.spProh) auth["sp_proh"] = *a.spProh;
  if (a.modeProh) auth["mode_proh"] = *a.modeProh;
  if (a.points) auth["points"] = std::move(*a.points);
  if (a.sites) auth["sites"] = std::move(*a.sites);
  bj::object account{{"id", json::fromQ(accountId)}, {"name", json::fromQ(a.name)}};
  if (a.passwd) account["passwd"] = json::fromQ(*a.passwd);
  account["class"] = accountTextOrNull(a.accountClass);
  if (!auth.empty()) account["auth"] = std::move(auth);
  if (a.notify) account["notify"] = *a.notify;
  if (a.mailAlert) account["mail_alert"] = *a.mailAlert;
  account["mail_addr"] = json::fromStringList(a.mailAddr);
  if (a.lang) account["lang"] = json::fromQ(*a.lang);
  bj::array message{"modify_account", std::move(account)};
  co_return byResultWord(co_await m_requests._requestData(std::move(message)));
}

QCoro::Task<Sent> AccountCommands::deleteAccount(QString name) {
  if (!mayManageAccounts(m_account)) co_return Sent::notSent(not_sent::kNoRight);
  bj::array message{"delete_account", bj::object{{"name", json::fromQ(name)}}};
  co_return byResultWord(co_await m_requests._requestData(std::move(message)));
}

QCoro::Task<Sent> AccountCommands::changePassword(PasswordChange change) {
  if (change.name != m_controller.accountName()) co_return Sent::notSent(not_sent::kNoRight);
  bj::array message{"change_passwd",
                    bj::object{{"name", json::fromQ(change.name)}, {"passwd", json::fromQ(change.passwd)}}};
  co_return byResultWord(co_await m_requests._requestData(std::move(message)));
}

QCoro::Task<Sent> AccountCommands::updateFavorite() {
  QPointer<Requests> alive(&m_requests);
  Outcome<bj::object> read = co_await m_requests._requestData(getFavoriteMessage());
  if (!alive) co_return read.isAnswered() ? Sent::answered({}) : Sent(read);
  // A payload whose "error" is set is the controller's refusal.
  if (read) {
    const bj::value* error = json::member(*read, "error");
    if (error && !error->is_null()) read = Outcome<bj::object>::refused(QStringLiteral("error"));
  }
  if (!read) {
    // Keep what is held: it may be stale, but an empty list here would let the favourite-
    // group rule overwrite the account's favourites on the controller.
    m_account.markFavoritesUnread();
    co_return Sent(read);
  }
  m_account.takeFavorites(std::move(read).value());
  co_return Sent::answered({});
}

QCoro::Task<Sent> AccountCommands::setFavorite(QString name, FavoriteLists lists) {
  ZelmoController& controller = m_controller;
  if (name != controller.accountName()) co_return Sent::notSent(not_sent::kNoRight);
  // In a site the favourites belong to the account the manager uses on that site; a site
  // record that could not be read names none, and the manager's own name is not that account.
  QString account = name;
  if (controller.siteId()) {
    const auto siteAccount = json::getString(controller.siteRecord(), "account");
    if (!siteAccount) co_return Sent::notSent(not_sent::kUnreadable);
    account = *siteAccount;
  }
  bj::object favorite{{"device", json::fromStringList(lists.device)},
                      {"group", json::fromStringList(lists.group)},
                      {"scene", json::fromStringList(lists.scene)}};
  QPointer<Requests> alive(&m_requests);
  bj::array message{"set_favorite", bj::object{{"name", json::fromQ(account)}, {"favorite", favorite}}};
  const Sent sent = byResultWord(co_await m_requests._requestData(std::move(message)));
  if (sent && alive) m_account.takeFavorites(std::move(favorite));
  co_return sent;
}

void AccountCommands::saveRuleFavorites() {
  if (!m_account.takeRuleSave()) return;
  // Its outcome changes nothing here.
  (void)setFavorite(m_controller.accountName(),
                    FavoriteLists{m_account.favoriteDevice(), m_account.favoriteGroup(), m_account.favoriteScene()});
}

}  // namespace zelmo
