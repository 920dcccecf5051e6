#pragma once

#include <boost/json.hpp>
#include <string>

#include "ZelmoLib/json_util.h"

// Beside frame::word and frame::payload (ZelmoLib/link/link_frame.h), which read a whole frame:
// the connection's dispatchers take a frame apart step by step.
namespace zelmo::frame {

// The message of a frame [tag, route, message]; null when the frame has none.
inline const boost::json::array* messageOf(const boost::json::array& frame) {
  const auto* m = json::at(frame, 2);
  return m ? m->if_array() : nullptr;
}

inline boost::json::array* messageOf(boost::json::array& frame) {
  auto* m = frame.size() > 2 ? &frame[2] : nullptr;
  return m ? m->if_array() : nullptr;
}

// The word a message starts with; empty when it starts with none.
inline std::string wordOf(const boost::json::array& message) {
  const auto* first = json::at(message, 0);
  auto word = first ? json::asStringView(*first) : std::nullopt;
  return word ? std::string(*word) : std::string();
}

}  // namespace zelmo::frame
