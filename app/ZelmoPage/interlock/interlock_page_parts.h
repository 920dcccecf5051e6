#pragma once

#include <QString>

#include "ZelmoPage/global_access.h"

// What the interlock pages share.
namespace zelmo::interlock_pages {

// A word of the word table in the user's language.
inline QString word(const QString& key) { return rsys().getWord(key); }

// The icon of a point whose kind has none of its own.
inline const QString kQuestion = QStringLiteral("assets/icons/question.svg");

}  // namespace zelmo::interlock_pages
