#pragma once
// The start-up routine: word table, preferences, setpoint tables, unit and language, then
// the first page in place of the start page.
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app_export.h"

class QWidget;

namespace zelmo {

struct ZELMO_EXPORT ZelmoStartup {
  enum class FirstPage { SelectLanguage, RegisterController, Login };

  // Loads what every page needs and replaces the page of `context` by the first page.
  static QCoro::Task<void> start(QWidget* context);
  // The first page for a stored language and a selected controller: the language decides
  // first, then whether a controller is selected.
  static FirstPage firstPage(const std::optional<QString>& language, const std::optional<QString>& selected);
  // The page itself, ready to be shown.
  static QWidget* makeFirstPage(FirstPage which);
};

}  // namespace zelmo
