#pragma once
// A multiple choice as the lists report it: entry key -> chosen.
#include <QMap>
#include <QString>

namespace zelmo {

using SelectionMap = QMap<QString, bool>;

}  // namespace zelmo
