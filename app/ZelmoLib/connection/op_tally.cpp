#include "ZelmoLib/connection/op_tally.h"

#include <algorithm>

#include "ZelmoLib/connection/frame_parts.h"
#include "ZelmoLib/connection/outcome.h"
#include "ZelmoLib/json_util.h"

namespace zelmo {

namespace bj = boost::json;

OpTally::~OpTally() { lost(); }

std::shared_ptr<OpWindow> OpTally::sent() {
  if (!m_open || m_open->complete() || m_open->givenUp()) m_open = std::make_shared<OpWindow>();
  ++m_open->m_requests;
  Q_EMIT m_open->changed();
  return m_open;
}

bool OpTally::replied(const bj::array& message) {
  if (!m_open) return false;
  const bool owed = !m_open->complete();
  const QString refusal = refusalOf(message);
  // (A controller that answers without end saturates the counts: a window never owes more
  // than its requests anyway.)
  constexpr int kMost = 1 << 29;
  if (refusal.isEmpty()) {
    m_open->m_taken = std::min(m_open->m_taken + 1, kMost);
  } else {
    m_open->m_refused = std::min(m_open->m_refused + 1, kMost);
    m_open->m_refusal = refusal;
  }
  m_open->m_last = message;
  // A reply it did not owe is counted all the same: it says a refusal may have come, and
  // that the window's counts are not all its own.
  auto window = m_open;
  Q_EMIT window->changed();
  return owed;
}

void OpTally::lost() {
  auto window = std::exchange(m_open, nullptr);
  if (!window || window->complete()) return;
  window->m_lost = true;
  Q_EMIT window->changed();
}

QString OpTally::refusalOf(const bj::array& message) {
  // A site's reply comes as ["msm", [site, ["op", {...}]]].
  const bj::array* reply = &message;
  if (frame::wordOf(message) == "msm") {
    const auto* payload = json::at(message, 1);
    const auto* p = payload ? payload->if_array() : nullptr;
    const auto* inner = p ? json::at(*p, 1) : nullptr;
    reply = inner ? inner->if_array() : nullptr;
  }
  const auto* payload = reply && frame::wordOf(*reply) == "op" ? json::at(*reply, 1) : nullptr;
  const auto* o = payload ? payload->if_object() : nullptr;
  if (!o) return QString::fromLatin1(refused_why::kBadReply);
  if (const auto* result = json::member(*o, "result"); result && result->is_string() && result->get_string() == "NG")
    return QStringLiteral("NG");
  if (!o->empty() && o->begin()->key() == "error") return QStringLiteral("error");
  return {};
}

}  // namespace zelmo
