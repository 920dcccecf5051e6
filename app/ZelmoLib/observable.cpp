/*
 * Swaps a notifier's whole state map, then signals, so handlers read the new map.
 */
#include "ZelmoLib/observable.h"

namespace zelmo {

StatusNotifier::StatusNotifier(QString id, QObject* parent)
    : ObservableBase(parent), m_id(std::move(id)), m_state(std::make_shared<const boost::json::object>()) {}

void StatusNotifier::publish(boost::json::object next) {
  m_state = std::make_shared<const boost::json::object>(std::move(next));
  Q_EMIT changed();
}

// `next` must not be null: `publishIfChanged` dereferences the held map without a test.
void StatusNotifier::publishShared(StateMap next) {
  m_state = std::move(next);
  Q_EMIT changed();
}

bool StatusNotifier::publishIfChanged(boost::json::object next) {
  if (*m_state == next) return false;
  publish(std::move(next));
  return true;
}

}  // namespace zelmo
