#pragma once
// What the kit needs of the application and cannot be handed by a widget's creator: the
// connection of the logged-in controller, for the page frame (every other part of the kit is
// handed its connection by its creator).
// The kit declares it and the pages layer installs its one implementation at start, so that
// nothing in the kit reaches above itself.
#include <memory>

#include "app_export.h"

namespace zelmo {

class ZelmoController;

class ZELMO_KIT_EXPORT Session {
 public:
  virtual ~Session();

  // The connection of the logged-in controller; null when there is none. A new login
  // replaces it: hold it for a request, never past it.
  virtual std::shared_ptr<ZelmoController> currentController() const = 0;

  // The installed session (none installed: no current connection).
  static void install(Session* session);
  static void uninstall(Session* session);
  static ZelmoController* current();
  static std::shared_ptr<ZelmoController> currentShared();
};

}  // namespace zelmo
