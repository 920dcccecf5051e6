#include "ZelmoLib/link/inbound_stream.h"

namespace zelmo {

namespace bj = boost::json;

InboundStream::InboundStream(QObject* parent) : QObject(parent) {}

InboundStream::~InboundStream() = default;

bool InboundStream::write(bj::array frame, ZelmoWs* from) { return enqueue({std::move(frame), from, false}); }

bool InboundStream::writeEvent(bj::array event, ZelmoWs* from) { return enqueue({std::move(event), from, true}); }

bool InboundStream::enqueue(Queued item) {
  if (!m_open) return false;
  m_queue.push_back(std::move(item));
  // One posted call per frame: each handler runs on its own event-loop turn.
  QMetaObject::invokeMethod(this, &InboundStream::deliverOne, Qt::QueuedConnection);
  return true;
}

void InboundStream::close() {
  m_open = false;
  m_queue.clear();
}

void InboundStream::deliverOne() {
  if (!m_open || m_queue.empty()) return;
  Queued item = std::move(m_queue.front());
  m_queue.pop_front();
  if (item.event)
    Q_EMIT eventArrived(item.frame, item.from);
  else
    Q_EMIT frameArrived(item.frame, item.from);
}

bj::array InboundStream::event(std::string_view word) {
  return bj::array{nullptr, nullptr, bj::array{bj::string_view(word.data(), word.size())}};
}

bj::array InboundStream::event(std::string_view word, bj::value arg) {
  return bj::array{nullptr, nullptr, bj::array{bj::string_view(word.data(), word.size()), std::move(arg)}};
}

}  // namespace zelmo
