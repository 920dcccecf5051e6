#pragma once
// The meter choices of the three fixed meter groups of the report settings: energy
// generator meters, water consumption meters and recycled water meters. Each tap writes the
// chosen meters into its group of the page's settings map (the group keeps its "name").
// The two water lists exclude each other's choice while both are shown: the page pairs them.
// Each list has a selection holder of its own, so a list that a rebuild has replaced (and
// that waits for its deletion) hears no choice of the list that took its place.
#include <QPointer>
#include <QStringList>
#include <boost/json.hpp>
#include <memory>

#include "ZelmoLib/observable.h"
#include "ZelmoLib/selection_map.h"
#include "ZelmoWidget/kit/zelmo_widget.h"
#include "app_export.h"

namespace zelmo {

class ZelmoController;

class ZELMO_KIT_EXPORT MeterGroupList : public ZelmoWidget {
  Q_OBJECT
 public:
  // `group`: "energy_generator", "water_consumption" or "recycled_water"; the meters are
  // named and told apart by the point data of `controller`.
  MeterGroupList(std::weak_ptr<const ZelmoController> controller, const char* group, boost::json::object& settings,
                 QStringList meters, QWidget* parent = nullptr);

  // The water list that excludes this one's choice and whose choice this one excludes.
  void pairWith(MeterGroupList* other);
  const QStringList& shownKeys() const { return m_shown; }
  // The list's choices, written at every tap.
  Observable<SelectionMap>& selection() { return m_selection; }

 protected:
  QWidget* build() override;

 private:
  void chosenByUser(const SelectionMap& map);
  void partnerChose(const SelectionMap& partnerMap);

  std::weak_ptr<const ZelmoController> m_controller;
  const char* m_group;
  boost::json::object& m_settings;
  Observable<SelectionMap> m_selection;
  QStringList m_meterKeys;  // every meter it could show, in order
  QStringList m_shown;
  QPointer<MeterGroupList> m_partner;
  bool m_quiet = false;
};

// The three lists under their own names.
class ZELMO_KIT_EXPORT CreateEnergyGeneratorList : public MeterGroupList {
  Q_OBJECT
 public:
  CreateEnergyGeneratorList(std::weak_ptr<const ZelmoController> controller, boost::json::object& settings,
                            QStringList energyMeters, QWidget* parent = nullptr);
};

class ZELMO_KIT_EXPORT CreateWaterComsumptionList : public MeterGroupList {
  Q_OBJECT
 public:
  CreateWaterComsumptionList(std::weak_ptr<const ZelmoController> controller, boost::json::object& settings,
                             QStringList waterMeters, QWidget* parent = nullptr);
};

class ZELMO_KIT_EXPORT CreateWaterRecycleList : public MeterGroupList {
  Q_OBJECT
 public:
  CreateWaterRecycleList(std::weak_ptr<const ZelmoController> controller, boost::json::object& settings,
                         QStringList waterMeters, QWidget* parent = nullptr);
};

}  // namespace zelmo
