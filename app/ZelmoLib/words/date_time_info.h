#pragma once
// The controller clock, set from the login reply and from "time" pushes.
#include <QDateTime>
#include <QElapsedTimer>
#include <boost/json.hpp>

#include "ZelmoLib/observable.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_CORE_EXPORT DateTimeInfo : public Observable<QDateTime> {
 public:
  DateTimeInfo() : Observable<QDateTime>(QDateTime::currentDateTime()) {
    m_since.start();
    QObject::connect(this, &ObservableBase::changed, this, [this] { m_since.restart(); });
  }
  // The controller's clock now: the last reading plus the time elapsed since it was taken.
  QDateTime now() const { return value().addMSecs(m_since.elapsed()); }
  // {"date": "yyyy-MM-dd", "time": "HH:mm:ss"} read as an ISO 8601 local date and time;
  // a missing or malformed member leaves the value unchanged. Returns whether it was read.
  bool setFrom(const boost::json::object& m);

 private:
  QElapsedTimer m_since;
};

}  // namespace zelmo
