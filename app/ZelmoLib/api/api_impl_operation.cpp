#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/connection/request_timeout.h"
#include "ZelmoLib/connection/zelmo_controller.h"

namespace zelmo {

namespace bj = boost::json;

bool ApiImpl::isValidName(const QString& name) {
  if (name.isEmpty()) return false;
  // Characters, not UTF-16 units: a character outside the basic plane counts once.
  qsizetype characters = name.size();
  for (qsizetype i = 0; i + 1 < name.size(); ++i)
    if (name[i].isHighSurrogate() && name[i + 1].isLowSurrogate()) --characters;
  return characters <= 50;
}

}

}  // namespace zelmo
