#pragma once
// Names the user gives (scenes, groups, programs, categories, locations, rooms) are told
// apart as the user reads them: blanks around and between words and the case of letters
// make no other name.
#include <QString>

namespace zelmo {

inline bool sameName(const QString& a, const QString& b) {
  return a.simplified().compare(b.simplified(), Qt::CaseInsensitive) == 0;
}

}  // namespace zelmo
