#pragma once
// The status notifier of one guest-room unit and the registry of their state holders.
#include <boost/json.hpp>
#include <memory>

#include "ZelmoLib/observable.h"
#include "ZelmoLib/status/status_registry.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_MODEL_EXPORT UnitStatus : public StatusNotifier {
  Q_OBJECT
 public:
  // `status` is the unit's status map as the controller gave it; nothing is published.
  UnitStatus(QString id, boost::json::object status);
  ~UnitStatus() override;

  // Takes every changed, non-null value; publishes once when anything changed.
  void cos(const boost::json::object& changes);

  // False unless the status holds the boolean true: a unit whose link state is unknown is
  // not shown as reachable.
  bool connectionStat() const;
  QString rentStat() const;  // "off" when absent
  QString occStat() const;   // "off" when absent
  bool remoteRentOperation() const;
};

// Unit identifier -> the unit's notifier; "non" with an empty state for any other.
class ZELMO_MODEL_EXPORT UnitStatusProvider : public StatusProvider<UnitStatus> {
 public:
  UnitStatusProvider();
  // Registers the notifier only when its identifier has no state holder yet.
  void add(std::shared_ptr<UnitStatus> status);
  // Forgets every registered notifier; the default stays.
  void discard();
};

using UnitRegistry = StatusRegistry<UnitStatus>;

}  // namespace zelmo
