#pragma once
// What the shell pages ask about the controller: its model's role (the multi-site manager,
// the models without automation, the model without emergency stop), the stored and the
// current model, feature words and the account class, answered safely without a connection.
#include <QString>

#include "app_export.h"

namespace zelmo {

class ZelmoController;

namespace shell {

// The "model" of the selected controller's stored entry ("" without one).
ZELMO_EXPORT QString storedModel();
// The "model" of the current connection's controller information (the entered site's
// controller's in site mode); "" without a connection.
ZELMO_EXPORT QString currentModel();
ZELMO_EXPORT bool isMultiSiteManagerModel(const QString& model);
ZELMO_EXPORT bool isWithoutAutomation(const QString& model);
ZELMO_EXPORT bool isWithoutEmergencyStop(const QString& model);

// The current connection's answers; false and "" without one.
ZELMO_EXPORT bool available(const QString& feature);
ZELMO_EXPORT QString accountClass();
ZELMO_EXPORT bool isAdmin();
// Whether a site of a multi-site manager is entered.
ZELMO_EXPORT bool inSiteMode();

}  // namespace shell
}  // namespace zelmo
