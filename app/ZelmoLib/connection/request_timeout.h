#pragma once
// The error of a request whose reply did not come in time. Thrown through the request's
// task; callers that await an operation treat it as a failed operation.
#include <stdexcept>

#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT RequestTimeout : public std::runtime_error {
 public:
  RequestTimeout() : std::runtime_error("no reply from the controller in time") {}
};

}  // namespace zelmo
