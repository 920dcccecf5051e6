#pragma once
// The 500 ms debounce of the operation controls. A pending send belongs to the connection,
// not to the page that made it: closing the page still sends the last value. Each send is
// keyed (a point and attribute, or a group control); a new value under a key restarts that
// key's timer and replaces its send, so only the last value of a quick series goes out.
// When the timer fires, the send runs only if the connection it was made for is still the
// current one; a send pending for a replaced connection is dropped.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <boost/json.hpp>
#include <chrono>
#include <functional>

#include "app_export.h"

class QTimer;

namespace zelmo {

class ZelmoController;

class ZELMO_MODEL_EXPORT PendingSends : public QObject {
  Q_OBJECT
 public:
  using Send = std::function<void(ZelmoController&)>;
  static constexpr std::chrono::milliseconds kDelay{500};

  // The debounce of `controller`, made on first use as its child, so it lives and dies
  // with the connection.
  static PendingSends& of(ZelmoController& controller);

  // (Re)starts the timer of `key`; `send` runs when it fires.
  void delaySend(const QString& key, Send send);
  // `operate(pointId, {attr: value})` after the delay, one pending per point and attribute.
  void delayOperate(const QString& pointId, const QString& attr, boost::json::value value);
  // `groupOperate(groupId, attrs)` after the delay, one pending per group and control.
  void delayGroupOperate(const QString& groupId, const QString& control, boost::json::object attrs);

  bool isPending(const QString& key) const;
  int pendingCount() const;

 private:
  explicit PendingSends(ZelmoController& controller);
  void fire(const QString& key);

  ZelmoController& m_controller;
  struct Entry {
    QTimer* timer = nullptr;
    Send send;
  };
  QHash<QString, Entry> m_entries;
};

}  // namespace zelmo
