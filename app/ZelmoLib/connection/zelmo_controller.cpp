/*
 * Builds a controller connection with its command services, and tells which controller, account
 * and reply key its requests concern. The constructor makes one `ApiImpl`, whose request side,
 * account and model the services share as each needs, then sets up the life cycle through
 * `initConnection`. A site held in `m_siteId` switches the controller information and the account
 * id to that site's. `sendSync` and `sendOp` take a request's key from `replyKey` before any site
 * wrapping, and for an entered site's request pass it through `siteReplyKey`.
 */
#include "ZelmoLib/connection/zelmo_controller.h"

#include <array>

#include "ZelmoLib/api/account_info.h"
#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/api/data_model.h"
#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/commands/account_commands.h"
#include "ZelmoLib/commands/document_commands.h"
#include "ZelmoLib/commands/program_commands.h"
#include "ZelmoLib/commands/data_commands.h"
#include "ZelmoLib/commands/billing_commands.h"
#include "ZelmoLib/commands/site_commands.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/ws_cloud.h"

namespace zelmo {

namespace bj = boost::json;

// Members are initialised in the order the header declares them, so `m_api` must stay declared
// ahead of `m_reads` and the services built from it. Destruction runs in reverse, so the services
// go before it.
ZelmoController::ZelmoController(Identity identity, LogoutReason& logoutReason, DateTimeInfo& clock,
                                 LocalSettings& preferences, QObject* parent)
    : QObject(parent),
      m_identity(std::move(identity)),
      m_logoutReason(logoutReason),
      m_clock(clock),
      m_preferences(preferences),
      m_api(std::make_unique<ApiImpl>(*this)),
      m_reads(&m_api->model()),
      m_equipment(std::make_unique<EquipmentCommands>(m_api->requests(), m_api->model(), m_api->account(), *this)),
      m_accounts(std::make_unique<AccountCommands>(m_api->requests(), m_api->account(), *this)),
      m_documents(std::make_unique<DocumentCommands>(m_api->requests())),
      m_programs(std::make_unique<ProgramCommands>(m_api->requests(), m_api->account())),
      m_data(std::make_unique<DataCommands>(m_api->requests(), m_api->account(), m_api->model())),
      m_billing(std::make_unique<BillingCommands>(m_api->requests(), m_api->account())),
      m_sites(std::make_unique<SiteCommands>(m_api->requests(), m_api->model(), *this)) {
  // Comes last because it connects to the model's signals; it also sets `m_state` and the timers,
  // which other methods use without a null check.
  initConnection();
}

// Teardown runs while the members still exist, and completes pending logins with false so that
// their callers resume.
ZelmoController::~ZelmoController() { teardownConnection(); }

ZelmoController::Identity ZelmoController::identityFromEntry(const bj::object& entry) {
  Identity id;
  id.macaddr = json::stringOr(entry, "macaddr");
  id.ipaddr = json::stringOr(entry, "ipaddr");
  id.model = json::stringOr(entry, "model");
  id.version = json::stringOr(entry, "version");
  id.name = json::getString(entry, "localname").value_or(json::stringOr(entry, "name"));
  id.cloud = json::getBool(entry, "cloud").value_or(false);
  id.url = json::stringOr(entry, "url");
  return id;
}

bj::object ZelmoController::controllerInfo() const {
  // The entered site's controller, as the manager's site list describes it.
  if (m_siteId) return m_api->model().getSiteInfo(*m_siteId);
  // The identity follows later updates, but a differing relay address is held back, so "url" is
  // still the kept one.
  return bj::object{{"macaddr", json::fromQ(m_identity.macaddr)},
                    {"ipaddr", json::fromQ(m_identity.ipaddr)},
                    {"name", json::fromQ(m_identity.name)},
                    {"model", json::fromQ(m_identity.model)},
                    {"appVer", kAppVersion},
                    {"version", json::fromQ(m_identity.version)},
                    {"cloud", m_identity.cloud},
                    {"url", json::fromQ(m_identity.url)}};
}

QString ZelmoController::hwKey() const { return WsCloud::relayKeyFor(m_identity.macaddr); }

QString ZelmoController::accountId() const {
  if (m_siteId) return json::stringOr(m_siteControllerInfo, "account_id");
  return m_api->account().accountId();
}

bool ZelmoController::isFunctionFamily(std::string_view word) {
  // A family left out here would have all its sub-commands share one key, and so one queue.
  static constexpr std::array<std::string_view, 12> families = {"schedule",   "interlock", "scene",  "group",
                                                                "changeover", "qor",       "bill",   "data",
                                                                "fm",         "rt_en",     "grctrl", "unit_manage"};
  for (auto f : families)
    if (f == word) return true;
  return false;
}

std::string ZelmoController::replyKey(const bj::array& message) {
  const auto* first = json::at(message, 0);
  auto word = first ? json::asStringView(*first) : std::nullopt;
  // Without a leading string there is no command to wait for, and the key is empty.
  if (!word) return {};
  std::string key(*word);
  if (isFunctionFamily(*word)) {
    // ["schedule", ["get"]] gives "scheduleget"; when the payload is no array, or does not begin
    // with a string, the key stays "schedule".
    if (const auto* payload = json::at(message, 1))
      if (const auto* inner = payload->if_array())
        if (const auto* sub = json::at(*inner, 0))
          if (auto subWord = json::asStringView(*sub)) key += *subWord;
  }
  return key;
}

// Site "7" with key "scheduleget" gives "msm[7]scheduleget", so equal requests to two sites wait
// apart.
std::string ZelmoController::siteReplyKey(const QString& site, const std::string& key) {
  // "msm[site]key", apart from "msm", the key of the manager's own replies.
  return "msm[" + site.toStdString() + "]" + key;
}

}  // namespace zelmo
