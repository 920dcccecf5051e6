#pragma once
// Every delay of the connection code and the operation controls, in one value that
// tests shorten.
#include <chrono>

#include "app_export.h"

namespace zelmo {

struct ZELMO_CORE_EXPORT Timing {
  using ms = std::chrono::milliseconds;
  ms addressRefresh{300};       // discovery before connecting
  ms discoveryWindow{2000};     // discovery on the registration page
  ms connectTimeout{2000};      // opening a link
  ms cloudLoginTimer{5000};     // waiting for the login reply on the relay
  ms keyExchangeTimeout{5000};  // waiting for the key exchange, or the relay's connect answer
  ms loginReplyTimeout{5000};   // waiting for the login reply on the local link
  ms replyTimeout{180000};      // waiting for a reply, and for each list while the lists load
  // A link that has heard nothing for `quietLink` sends the websocket protocol's ping; when
  // neither the pong nor anything else comes within `pongWait`, the link counts as lost.
  // A lost network is thus noticed within 20 s, while a controller busy with a long reply
  // for up to 10 s (it answers the ping only after the frame it is sending) is not dropped.
  ms quietLink{10000};
  ms pongWait{10000};
  ms reconnectShort{2000};
  ms reconnectMedium{5000};
  ms reconnectLong{10000};
  // How long the members of a group have to show an operation in their live state before
  // the ones that do not are read once.
  ms memberSettle{10000};
  ms sliderDebounce{500};
  ms holdRepeat{64};

  // The application-wide value; tests replace it before building connections.
  static Timing& current();
};

}  // namespace zelmo
