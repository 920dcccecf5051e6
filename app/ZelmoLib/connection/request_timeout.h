#pragma once
// The errors of a request that went out and got no answer. Its outcome is unknown: the
// controller may have carried it out. Thrown through the request's task; a caller says
// "may have been applied" and reads again what the controller holds, never "failed".
#include <stdexcept>

#include "app_export.h"

namespace zelmo {

// Sent, and no answer came: the link was lost, closed or reset, or the reply was no answer.
class ZELMO_MODEL_EXPORT RequestUnanswered : public std::runtime_error {
 public:
  RequestUnanswered() : std::runtime_error("no answer from the controller") {}
  explicit RequestUnanswered(const char* what) : std::runtime_error(what) {}
};

// Sent, and the reply did not come in time.
class ZELMO_MODEL_EXPORT RequestTimeout : public RequestUnanswered {
 public:
  RequestTimeout() : RequestUnanswered("no reply from the controller in time") {}
};

}  // namespace zelmo
