#pragma once
// The outcome of a request as one line of text, for comparisons in tests: the reply message
// when answered, else the kind and its word ("refused NG", "not sent offline", "unknown timeout").
#include <QString>
#include <boost/json.hpp>

#include "ZelmoLib/connection/outcome.h"
#include "ZelmoLib/json_util.h"

namespace zelmo::test {

template <class T>
QString outcomeText(const Outcome<T>& outcome) {
  switch (outcome.kind()) {
    case OutcomeKind::Answered:
      return QStringLiteral("answered");
    case OutcomeKind::Refused:
      return QStringLiteral("refused ") + outcome.word();
    case OutcomeKind::NotSent:
      return QStringLiteral("not sent ") + outcome.word();
    case OutcomeKind::Unknown:
      return QStringLiteral("unknown ") + outcome.word();
  }
  return {};
}

inline QString replyText(const Outcome<boost::json::array>& reply) {
  return reply ? json::writeQ(*reply) : outcomeText(reply);
}

}  // namespace zelmo::test
