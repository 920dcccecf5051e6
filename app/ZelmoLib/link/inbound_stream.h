#pragma once
// The inbound frame stream of one connection attempt: the links write the frames they
// receive and their own events into it, the connection reads them in order. Frames and
// events travel apart (each with its own signal), so that nothing a peer sends can pass for
// an event of a link.
#include <QObject>
#include <boost/json.hpp>
#include <deque>

#include "app_export.h"

namespace zelmo {

class ZelmoWs;

class ZELMO_LINK_EXPORT InboundStream : public QObject {
  Q_OBJECT
 public:
  explicit InboundStream(QObject* parent = nullptr);
  ~InboundStream() override;

  bool isOpen() const { return m_open; }
  // Queues a frame [tag, route, message] received from the peer. Returns false (and
  // queues nothing) once the stream is closed. Delivery is asynchronous and in order: each
  // queued frame is emitted as frameArrived on a later event-loop turn, so a handler may
  // dispose or delete links safely. Frames still queued when the stream is closed are
  // dropped.
  bool write(boost::json::array frame, ZelmoWs* from);
  // Queues an event of the link itself, [null, null, [event, arg]], in the same order as
  // the frames; it is emitted as eventArrived.
  bool writeEvent(boost::json::array event, ZelmoWs* from);
  void close();

  // Builds the internal event [null, null, [event]] or [null, null, [event, arg]].
  static boost::json::array event(std::string_view word);
  static boost::json::array event(std::string_view word, boost::json::value arg);

 Q_SIGNALS:
  // `from` is the link that wrote the frame (the link whose socket delivered it); it may be
  // null for frames written by the connection itself. Compare it by pointer only. The stream
  // drops the frame once the signal returns: a listener may move out of it what it keeps (the
  // connection takes a list out of its reply), and listeners after it see what is left.
  void frameArrived(boost::json::array& frame, zelmo::ZelmoWs* from);
  // An event of the link `from` ("connection_closed", "ip_update", ...).
  void eventArrived(const boost::json::array& event, zelmo::ZelmoWs* from);

 private:
  struct Queued {
    boost::json::array frame;
    ZelmoWs* from = nullptr;
    bool event = false;
  };
  bool enqueue(Queued item);
  void deliverOne();

  bool m_open = true;
  std::deque<Queued> m_queue;
};

}  // namespace zelmo

// Connecting to frameArrived needs the link class complete (for the signal's meta type).
#include "ZelmoLib/link/zelmo_ws.h"
