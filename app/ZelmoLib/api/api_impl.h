#pragma once
// The parts of a connection behind its command services and `model()`, made and wired here:
// the account information of the login (account_info.h), the data model (data_model.h) and
// the request side (requests.h). `ZelmoController` owns one; the connection's own code and the
// tests reach its parts here, pages and widgets through the command services and
// `ModelReads`.
#include <memory>

#include "app_export.h"

namespace zelmo {

class ZelmoController;
class AccountInfo;
class DataModel;
class Requests;

class ZELMO_MODEL_EXPORT ApiImpl {
 public:
  explicit ApiImpl(ZelmoController& controller);
  ~ApiImpl();
  ApiImpl(const ApiImpl&) = delete;
  ApiImpl& operator=(const ApiImpl&) = delete;

  // The parts of `controller`.
  static ApiImpl& of(ZelmoController& controller);

  AccountInfo& account() { return *m_account; }
  DataModel& model() { return *m_model; }
  Requests& requests() { return *m_requests; }

 private:
  // Destroyed in reverse: the request side goes first, as the services' coroutines watch it
  // for all three.
  std::unique_ptr<AccountInfo> m_account;
  std::unique_ptr<DataModel> m_model;
  std::unique_ptr<Requests> m_requests;
};

}  // namespace zelmo
