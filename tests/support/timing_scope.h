#pragma once
// A product delay changed for one step of a test. A test shortens a delay only around the step
// whose expiry it waits for; everything else runs with the product's own delays, so that a
// loaded machine's slow login or slow answer fails nothing. When the scope ends, every delay is
// as it was before.
//
//   test::TimingScope shorter;
//   shorter->replyTimeout = 1500ms;   // the unanswered save below fails after 1.5 s
#include "ZelmoLib/timing.h"

namespace zelmo::test {

// Short pauses for a test program's connections, set once: the discovery before a connection
// and the waits between its attempts. Pacing only; the time-outs stay the product's.
inline void shortenPauses(Timing::ms pause) {
  auto& t = Timing::current();
  t.addressRefresh = pause;
  t.reconnectShort = pause;
  t.reconnectMedium = pause;
  t.reconnectLong = pause;
}

class TimingScope {
 public:
  TimingScope() : m_saved(Timing::current()) {}
  ~TimingScope() { Timing::current() = m_saved; }
  TimingScope(const TimingScope&) = delete;
  TimingScope& operator=(const TimingScope&) = delete;

  Timing* operator->() const { return &Timing::current(); }

 private:
  Timing m_saved;
};

}  // namespace zelmo::test
