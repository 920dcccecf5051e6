#pragma once
// A framed entry of a program editor: icon, title, the lines under it and a delete icon
// ("deleteItem"); a tap on the title opens it. The interlock editor lists its conditions and
// actions with it, and the editors list stored targets they cannot offer with it, so that
// those can be removed.
#include <QString>
#include <functional>
#include <vector>

#include "ZelmoWidget/interlock/interlock_text.h"
#include "app_export.h"

class QWidget;

namespace zelmo {

ZELMO_KIT_EXPORT QWidget* interlockTile(const QString& icon, const QString& title,
                                        const std::vector<InterlockText::Line>& lines, std::function<void()> onTap,
                                        std::function<void()> onDelete);

}  // namespace zelmo
