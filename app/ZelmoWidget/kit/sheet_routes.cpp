/*
 * Keeps one opener per sheet in a static table indexed by the enum value, and runs it on request.
 */
#include "ZelmoWidget/kit/sheet_routes.h"

#include <array>

#include "ZelmoLib/logging.h"

namespace zelmo {

namespace {
SheetRoutes::Opener& sheetOpener(SheetRoute sheet) {
  static std::array<SheetRoutes::Opener, 4> table;
  // `at` throws for a value beyond the four slots, so a fifth sheet needs a larger table.
  return table.at(std::size_t(sheet));
}
}  // namespace

void SheetRoutes::set(SheetRoute sheet, Opener opener) { sheetOpener(sheet) = std::move(opener); }

Route* SheetRoutes::open(SheetRoute sheet, QWidget* context, const QString& id) {
  const Opener& open = sheetOpener(sheet);
  if (!open) {
    qCWarning(lcUi) << "no sheet registered for" << int(sheet);
    return nullptr;
  }
  return open(context, id);
}

}  // namespace zelmo
