/*
 * Creates the account information, the data model and the requests for one controller, both of the
 * latter sharing the one account object, and finds a controller's instance through `of`.
 */
#include "ZelmoLib/api/api_impl.h"

#include "ZelmoLib/api/account_info.h"
#include "ZelmoLib/api/data_model.h"
#include "ZelmoLib/api/requests.h"
#include "ZelmoLib/connection/zelmo_controller.h"

namespace zelmo {

ApiImpl::ApiImpl(ZelmoController& controller)
    : m_account(std::make_unique<AccountInfo>(controller)),
      m_model(std::make_unique<DataModel>(controller, *m_account)),
      m_requests(std::make_unique<Requests>(controller, *m_account)) {}

ApiImpl::~ApiImpl() = default;

ApiImpl& ApiImpl::of(ZelmoController& controller) { return *controller.m_api; }

}  // namespace zelmo
