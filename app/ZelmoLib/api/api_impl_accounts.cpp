// Controller accounts, the own password and the favourites of the logged-in account.
//
// None of these requests is ever written to a log line: several carry a password.
#include <QPointer>

#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/status_model_access.h"
#include "ZelmoLib/connection/zelmo_controller.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

const QString kFail = QStringLiteral("fail");
const QString kNoAuth = QStringLiteral("no_auth");
const QString kWrongName = QStringLiteral("wrong_name");

// The controller's result word; "fail" for a failed request or a reply without one.
QString resultWord(const bj::object& payload) {
  if (payload.empty()) return kFail;
  return json::getString(payload, "result").value_or(kFail);
}

bj::value textOrNull(const std::optional<QString>& text) { return text ? json::fromQ(*text) : bj::value(nullptr); }

bj::value boolOrNull(std::optional<bool> flag) { return flag ? bj::value(*flag) : bj::value(nullptr); }

// The payload of a reply to `word` by the rule of `_requestData`, told apart from a failed
// request: an empty payload is a valid answer here.
std::optional<bj::object> requestedPayload(const bj::array& reply, const std::string& word) {
  if (ApiImpl::wordOf(reply) != word) return std::nullopt;  // also "fail"
  const bj::value* payload = json::at(reply, 1);
  const bj::object* object = payload ? payload->if_object() : nullptr;
  if (!object) return std::nullopt;
  if (json::getString(*object, "result") == QStringLiteral("NG")) return std::nullopt;
  return *object;
}

}  // namespace

// ---- Accounts ----------------------------------------------------------------------------

namespace {

// Account commands need the class "Admin"; the right "user_reg" false (and only false)
// withdraws them.
bool mayManageAccounts(const ApiImpl& api) {
  return api.accountClass() == QLatin1String("Admin") && json::getBool(api.rights(), "user_reg") != false;
}

}  // namespace

QCoro::Task<bj::object> ApiImpl::getAccountList() {
  if (m_accountClass != QLatin1String("Admin")) co_return bj::object{};
  bj::array message{"get_account_list"};
  co_return co_await _requestData(std::move(message));
}

QCoro::Task<std::optional<bj::object>> ApiImpl::readAccountList() {
  if (m_accountClass != QLatin1String("Admin")) co_return bj::object{};
  bj::array message{"get_account_list"};
  co_return co_await readData(std::move(message));
}

QCoro::Task<QString> ApiImpl::addAccount(AccountFields a) {
  if (!mayManageAccounts(*this)) co_return kNoAuth;
  if (!isValidName(a.name)) co_return kWrongName;
  bj::object auth{{"user_reg", a.userReg.value_or(true)}, {"sp_proh", boolOrNull(a.spProh)}, {"mode_proh", boolOrNull(a.modeProh)}};
  if (a.points) auth["points"] = std::move(*a.points);
  if (a.sites) auth["sites"] = std::move(*a.sites);
  bj::object account{{"name", json::fromQ(a.name)},
                     {"passwd", textOrNull(a.passwd)},
                     {"class", textOrNull(a.accountClass)},
                     {"auth", std::move(auth)},
                     {"notify", boolOrNull(a.notify)},
                     {"mail_alert", boolOrNull(a.mailAlert)},
                     {"lang", textOrNull(a.lang)},
                     {"mail_addr", json::fromStringList(a.mailAddr)}};
  bj::array message{"add_account", std::move(account)};
  co_return resultWord(co_await _requestData(std::move(message)));
}

QCoro::Task<QString> ApiImpl::modifyAccount(QString accountId, AccountFields a) {
  if (!mayManageAccounts(*this)) co_return kNoAuth;
  if (!isValidName(a.name)) co_return kWrongName;
  // "user_reg" is never changed here; unset values keep the account's current ones.
  bj::object auth;
  if (a.spProh) auth["sp_proh"] = *a.spProh;
  if (a.modeProh) auth["mode_proh"] = *a.modeProh;
  if (a.points) auth["points"] = std::move(*a.points);
  if (a.sites) auth["sites"] = std::move(*a.sites);
  bj::object account{{"id", json::fromQ(accountId)}, {"name", json::fromQ(a.name)}};
  if (a.passwd) account["passwd"] = json::fromQ(*a.passwd);
  account["class"] = textOrNull(a.accountClass);
  if (!auth.empty()) account["auth"] = std::move(auth);
  if (a.notify) account["notify"] = *a.notify;
  if (a.mailAlert) account["mail_alert"] = *a.mailAlert;
  account["mail_addr"] = json::fromStringList(a.mailAddr);
  if (a.lang) account["lang"] = json::fromQ(*a.lang);
  bj::array message{"modify_account", std::move(account)};
  co_return resultWord(co_await _requestData(std::move(message)));
}

QCoro::Task<QString> ApiImpl::deleteAccount(QString name) {
  if (!mayManageAccounts(*this)) co_return kNoAuth;
  bj::array message{"delete_account", bj::object{{"name", json::fromQ(name)}}};
  co_return resultWord(co_await _requestData(std::move(message)));
}

QCoro::Task<QString> ApiImpl::changePassword(PasswordChange change) {
  if (change.name != m_controller.accountName()) co_return kNoAuth;
  bj::array message{"change_passwd",
                    bj::object{{"name", json::fromQ(change.name)}, {"passwd", json::fromQ(change.passwd)}}};
  co_return resultWord(co_await _requestData(std::move(message)));
}

// ---- Favourites --------------------------------------------------------------------------

QCoro::Task<bool> ApiImpl::updateFavorite() {
  QPointer<ApiImpl> self(this);
  bj::array message{"get_favorite"};
  const bj::array reply = replyOrFail(co_await m_controller.sendSync(std::move(message)));
  if (!self) co_return false;
  const std::optional<bj::object> payload = requestedPayload(reply, "get_favorite");
  const bool refused = payload && !payload->empty() && [&] {
    const bj::value* error = json::member(*payload, "error");
    return error && !error->is_null();
  }();
  if (!payload || refused) {
    // Keep what is held: it may be stale, but an empty list here would let the favourite-
    // group rule overwrite the account's favourites on the controller.
    m_favoritesUnread = true;
    co_return false;
  }
  m_favorites = *payload;
  m_favoritesUnread = false;
  co_return true;
}

QCoro::Task<QString> ApiImpl::setFavorite(QString name, FavoriteLists lists) {
  if (name != m_controller.accountName()) co_return kNoAuth;
  // In a site the favourites belong to the account the manager uses on that site.
  QString account = name;
  if (m_controller.siteId())
    if (auto siteAccount = json::getString(m_controller.siteRecord(), "account")) account = *siteAccount;
  bj::object favorite{{"device", json::fromStringList(lists.device)},
                      {"group", json::fromStringList(lists.group)},
                      {"scene", json::fromStringList(lists.scene)}};
  QPointer<ApiImpl> self(this);
  bj::array message{"set_favorite", bj::object{{"name", json::fromQ(account)}, {"favorite", favorite}}};
  const bj::object payload = co_await _requestData(std::move(message));
  const QString word = resultWord(payload);
  // Only lists the controller took become the held favourites.
  if (word != QLatin1String("OK") || !self) co_return word;
  m_favorites = std::move(favorite);
  m_favoritesUnread = false;
  co_return word;
}

void ApiImpl::applyFavoriteGroupRule() {
  if (m_favoritesUnread) return;
  const bj::array* groups = json::getArray(m_favorites, "group");
  if (groups && !groups->empty()) return;
  const QStringList ids = model::groupIds(*this);
  m_favorites["group"] = json::fromStringList(ids);
  if (ids.isEmpty()) return;  // nothing changed
  // At a login the groups are built before the connection is ready, when nothing can be
  // sent yet: the save then waits for the ready state.
  m_favoriteSavePending = true;
  if (m_controller.loginStatus().value() == QLatin1String("login")) saveRuleFavorites();
}

void ApiImpl::saveRuleFavorites() {
  if (!m_favoriteSavePending) return;
  m_favoriteSavePending = false;
  // Saved without waiting; its result changes nothing here.
  (void)setFavorite(m_controller.accountName(), FavoriteLists{favoriteDevice(), favoriteGroup(), favoriteScene()});
}

}  // namespace zelmo
