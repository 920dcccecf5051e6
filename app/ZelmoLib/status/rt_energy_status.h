#pragma once
// The real-time energy values of all meters and the holder of their one notifier.
#include <boost/json.hpp>
#include <memory>

#include "ZelmoLib/observable.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_MODEL_EXPORT RtEnergyStatus : public StatusNotifier {
  Q_OBJECT
 public:
  RtEnergyStatus();
  ~RtEnergyStatus() override;

  // Publishes `energy` (meter identifier -> meter record) as the new state.
  void init(boost::json::object energy);
  // Applies a push (meter identifier -> current values with their list positions) to the
  // meters held, then publishes, whether or not anything changed.
  void cos(const boost::json::object& push);
};

// The one energy notifier of a connection.
class ZELMO_MODEL_EXPORT RtEnergyStatusProvider {
 public:
  RtEnergyStatusProvider();
  const std::shared_ptr<RtEnergyStatus>& get() const { return m_status; }

 private:
  std::shared_ptr<RtEnergyStatus> m_status;
};

}  // namespace zelmo
