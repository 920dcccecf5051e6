/*
 * Holds equipment operations back for a short delay, so that of several quick changes to one
 * target only the last is sent. Each key has one single-shot timer and one stored send: delaySend
 * replaces the send and restarts the timer, and fire runs it when the time is up. The object is a
 * child of its controller and is destroyed with it, timers included.
 */
#include "ZelmoLib/equipment/pending_sends.h"

#include <QTimer>

#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"

namespace zelmo {

PendingSends::PendingSends(ZelmoController& controller) : QObject(&controller), m_controller(controller) {
  setObjectName(QStringLiteral("pendingSends"));
}

PendingSends& PendingSends::of(ZelmoController& controller) {
  if (auto* existing = controller.findChild<PendingSends*>(QString(), Qt::FindDirectChildrenOnly)) return *existing;
  return *new PendingSends(controller);
}

void PendingSends::delaySend(const QString& key, Send send) {
  Entry& e = m_entries[key];
  if (!e.timer) {
    e.timer = new QTimer(this);
    e.timer->setSingleShot(true);
    connect(e.timer, &QTimer::timeout, this, [this, key] { fire(key); });
  }
  e.send = std::move(send);
  e.timer->start(kDelay);
}

void PendingSends::delayOperate(const QString& pointId, const QString& attr, boost::json::value value) {
  // The prefix keeps point keys apart from group keys, and the separator keeps "a" + "bc" distinct
  // from "ab" + "c".
  delaySend(QStringLiteral("p\x1f") + pointId + QChar(0x1f) + attr,
            [pointId, attr, value = std::move(value)](ZelmoController& c) {
              boost::json::object attrs;
              attrs[json::toStd(attr)] = value;
              (void)c.equipment().operate(pointId, std::move(attrs));
            });
}

void PendingSends::delayGroupOperate(const QString& groupId, const QString& control, boost::json::object attrs) {
  // The key holds the control, not the attributes, so a later call for the same control replaces
  // the earlier attributes as a whole.
  delaySend(
      QStringLiteral("g\x1f") + groupId + QChar(0x1f) + control,
      [groupId, attrs = std::move(attrs)](ZelmoController& c) { (void)c.equipment().groupOperate(groupId, attrs); });
}

bool PendingSends::isPending(const QString& key) const {
  const auto it = m_entries.find(key);
  return it != m_entries.end() && it->timer->isActive();
}

int PendingSends::pendingCount() const {
  int n = 0;
  for (const Entry& e : m_entries) n += e.timer->isActive() ? 1 : 0;
  return n;
}

void PendingSends::fire(const QString& key) {
  const auto it = m_entries.find(key);
  if (it == m_entries.end()) return;
  // Taken out before it runs, so a send that delays a new one under the same key does not
  // overwrite itself while running.
  Send send = std::exchange(it->send, {});
  if (!send) return;
  if (!m_controller.isCurrent()) {
    qCDebug(lcApi) << "Pending operation dropped: its connection is no longer current";
    return;
  }
  send(m_controller);
}

}  // namespace zelmo
