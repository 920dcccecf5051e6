#pragma once
// The controller models this application works with, and what each one lacks.
#include <QString>
#include <QStringList>
#include <span>

#include "app_export.h"
#include "zelmo_version.h"

namespace zelmo {

struct ModelRole {
  const char* word;
  bool multiSiteManager = false;  // sites instead of point lists; no scenes, interlocks, changeover, stop
  bool withoutSchedules = false;  // no schedules, scenes, emergency stop or guest rooms
  bool withoutChangeover = false;
  bool withoutEmStop = false;
};

class ZELMO_LINK_EXPORT ZelmoAppInfo {
 public:
  // The application's version, as it names itself to controllers and the relay.
  static constexpr const char* kAppVersion = ZELMO_VERSION;

  // Every supported model with its role, in list order.
  static std::span<const ModelRole> models();
  // The supported-model list.
  static QStringList getTargetModels();
  // True when `model` is on the list (exact comparison).
  static bool isTarget(const QString& model);
  // The role of a supported model; null for any other word.
  static const ModelRole* role(const QString& model);

  // The model number as the application shows it: the maker's prefix and the model word;
  // empty without a model word.
  static QString modelNumber(const QString& model);

  static QString multiSiteManagerModel();
  static bool isMultiSiteManager(const QString& model);
};

}  // namespace zelmo
