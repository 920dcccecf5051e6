#pragma once
// The status notifier of one site of a multi-site manager and the registry of their state
// holders.
#include <boost/json.hpp>
#include <memory>

#include "ZelmoLib/observable.h"
#include "ZelmoLib/status/status_registry.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_MODEL_EXPORT SiteStatus : public StatusNotifier {
  Q_OBJECT
 public:
  // `entry` is the site's entry of the site list: {"attr": map, "stat": map, "mac": text,
  // ...}; nothing is published.
  SiteStatus(QString id, boost::json::object entry);
  ~SiteStatus() override;

  // "size" and "location" go into "attr" as they come; any other key into "stat" when it
  // changes its value. Publishes once when anything was taken.
  void cos(const boost::json::object& changes);

  boost::json::object attr() const;  // copies; empty when the entry has none
  boost::json::object stat() const;
  QString version() const;  // "attr" "ver", or ""
  QString model() const;
  QString name() const;
  QString macaddr() const;  // the entry's own "mac", not one inside "attr"
};

// Site identifier -> the site's notifier; "non" with an empty state for any other.
class ZELMO_MODEL_EXPORT SiteStatusProvider : public StatusProvider<SiteStatus> {
 public:
  SiteStatusProvider();
  // Registers the notifier under its identifier, replacing the earlier one; null is ignored.
  void add(std::shared_ptr<SiteStatus> status);
};

using SiteRegistry = StatusRegistry<SiteStatus>;

}  // namespace zelmo
