/*
 * Keeps one unowned pointer to the installed session and asks it for the controller on each call.
 */
#include "ZelmoWidget/kit/session.h"

namespace zelmo {

namespace {

Session*& installed() {
  static Session* session = nullptr;
  return session;
}

}  // namespace

Session::~Session() = default;

void Session::install(Session* session) { installed() = session; }

void Session::uninstall(Session* session) {
  if (installed() == session) installed() = nullptr;
}

// The temporary shared pointer ends here, so another owner must keep the controller alive.
ZelmoController* Session::current() { return currentShared().get(); }

std::shared_ptr<ZelmoController> Session::currentShared() {
  return installed() ? installed()->currentController() : nullptr;
}

}  // namespace zelmo
