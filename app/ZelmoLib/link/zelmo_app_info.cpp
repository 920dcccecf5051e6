/*
 * Answers questions about controller models by scanning one constant table, so adding a model or
 * changing its role means editing a single row.
 */
#include "ZelmoLib/link/zelmo_app_info.h"

#include <array>

namespace zelmo {

namespace {

// Flags are positional and default to false. A size larger than the row count would add entries
// with a null word.
constexpr std::array<ModelRole, 6> kModels{{
    {"alder"},
    {"birch"},
    {"cedar", /*multiSiteManager=*/true},
    {"larch", false, /*withoutSchedules=*/true, /*withoutChangeover=*/true},
    {"rowan", false, /*withoutSchedules=*/true},
    {"hazel", false, false, false, /*withoutEmStop=*/true},
}};

}  // namespace

std::span<const ModelRole> ZelmoAppInfo::models() { return kModels; }

QStringList ZelmoAppInfo::getTargetModels() {
  QStringList out;
  for (const auto& m : kModels) out << QString::fromLatin1(m.word);
  return out;
}

const ModelRole* ZelmoAppInfo::role(const QString& model) {
  for (const auto& m : kModels)
    if (model == QLatin1String(m.word)) return &m;
  return nullptr;
}

bool ZelmoAppInfo::isTarget(const QString& model) { return role(model) != nullptr; }

QString ZelmoAppInfo::modelNumber(const QString& model) {
  return model.isEmpty() ? QString() : QStringLiteral("ZC-") + model;
}

QString ZelmoAppInfo::multiSiteManagerModel() {
  // The first flagged row wins, here cedar; a second flagged row would satisfy isMultiSiteManager
  // yet never be returned here.
  for (const auto& m : kModels)
    if (m.multiSiteManager) return QString::fromLatin1(m.word);
  return {};
}

bool ZelmoAppInfo::isMultiSiteManager(const QString& model) {
  const auto* r = role(model);
  return r && r->multiSiteManager;
}

}  // namespace zelmo
