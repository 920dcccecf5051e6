// Names of groups, scenes, programs, patterns, calendars and accounts.
#include "ZelmoLib/api/command_args.h"

namespace zelmo {

bool isValidName(const QString& name) {
  if (name.isEmpty()) return false;
  // Characters, not UTF-16 units: a character outside the basic plane counts once.
  qsizetype characters = name.size();
  for (qsizetype i = 0; i + 1 < name.size(); ++i)
    if (name[i].isHighSurrogate() && name[i + 1].isLowSurrogate()) --characters;
  return characters <= 50;
}

}  // namespace zelmo
