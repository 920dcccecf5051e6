#pragma once
// The outcome of a request to the controller, decided once where the request is sent and
// carried unchanged by every layer above it, up to the page that says it.
//
//   answered   the controller answered and took the request; the value is what it gave
//   refused    the controller answered and did not take it; `word()` is its own word
//              ("NG", the result word of an account command, an error key, "bad_reply" for
//              a reply that is not of the request's form)
//   not sent   nothing went out; `word()` says why ("offline", "no_right", "wrong_name", ...)
//   unknown    it went out and no answer came (time-out, link lost); the controller may have
//              carried it out, so a page says "may have been applied" and reads again
#include <QString>
#include <optional>
#include <type_traits>
#include <utility>

namespace zelmo {

enum class OutcomeKind { Answered, Refused, NotSent, Unknown };

// The value of an answered request that brings nothing to read.
struct Done {
  bool operator==(const Done&) const = default;
};

// Why a request was not sent: words of our own, never the controller's.
namespace not_sent {
inline constexpr const char* kOffline = "offline";               // no ready link
inline constexpr const char* kNoRight = "no_right";              // the account may not do it
inline constexpr const char* kNoFeature = "no_feature";          // the controller does not offer it
inline constexpr const char* kWrongName = "wrong_name";          // a name the controller would refuse
inline constexpr const char* kNameTaken = "name_taken";          // a name already in use
inline constexpr const char* kUnreadable = "unreadable";         // what it changes could not be read
inline constexpr const char* kInvalid = "invalid";               // an argument the controller would refuse
inline constexpr const char* kRereadPending = "reread_pending";  // an earlier unknown save is not settled
}  // namespace not_sent

// A refusal the controller's answer gives without naming one.
namespace refused_why {
inline constexpr const char* kBadReply = "bad_reply";  // a reply of another form than the request's
}  // namespace refused_why

// Why an answer is unknown.
namespace unknown_why {
inline constexpr const char* kTimeout = "timeout";
inline constexpr const char* kLinkLost = "link_lost";
// An "op" request whose unit did not show the operation within the settling time while the
// replies of its window were not all in (or not all "OK"): it may yet be carried out.
inline constexpr const char* kUnsettled = "unsettled";
}  // namespace unknown_why

template <class T>
class Outcome {
 public:
  using value_type = T;

  static Outcome answered(T value) { return Outcome(OutcomeKind::Answered, std::move(value), {}); }
  static Outcome refused(QString word) { return Outcome(OutcomeKind::Refused, std::nullopt, std::move(word)); }
  static Outcome notSent(QString why) { return Outcome(OutcomeKind::NotSent, std::nullopt, std::move(why)); }
  static Outcome unknown(QString why) { return Outcome(OutcomeKind::Unknown, std::nullopt, std::move(why)); }

  // The same non-answer for another value type (a request whose reply is read further). An
  // answered outcome has no value of this type: it becomes refused "bad_reply", never an
  // answer without a value.
  template <class U>
  explicit Outcome(const Outcome<U>& other) requires(!std::is_same_v<T, U>)
      : m_kind(other.isAnswered() ? OutcomeKind::Refused : other.kind()),
        m_word(other.isAnswered() ? QString::fromLatin1(refused_why::kBadReply) : other.word()) {
    Q_ASSERT(!other.isAnswered());
  }

  OutcomeKind kind() const { return m_kind; }
  bool isAnswered() const { return m_kind == OutcomeKind::Answered; }
  bool isRefused() const { return m_kind == OutcomeKind::Refused; }
  bool isNotSent() const { return m_kind == OutcomeKind::NotSent; }
  bool isUnknown() const { return m_kind == OutcomeKind::Unknown; }
  explicit operator bool() const { return isAnswered(); }

  // The controller's word when refused; why, when not sent or unknown; empty when answered.
  const QString& word() const { return m_word; }

  // Only on an answered outcome.
  const T& value() const& { return *m_value; }
  T& value() & { return *m_value; }
  T&& value() && { return std::move(*m_value); }
  const T& operator*() const& { return *m_value; }
  T& operator*() & { return *m_value; }
  const T* operator->() const { return &*m_value; }
  T* operator->() { return &*m_value; }
  // The value when answered, else `fallback`: for readers to whom every non-answer is alike.
  T valueOr(T fallback) const& { return m_value ? *m_value : std::move(fallback); }
  T valueOr(T fallback) && { return m_value ? std::move(*m_value) : std::move(fallback); }

  // An answered outcome's value turned by `f`; any other outcome carried as it is.
  template <class F>
  auto then(F&& f) && -> Outcome<std::invoke_result_t<F, T&&>> {
    using U = std::invoke_result_t<F, T&&>;
    if (!isAnswered()) return Outcome<U>(*this);
    return Outcome<U>::answered(std::forward<F>(f)(std::move(*m_value)));
  }

 private:
  template <class>
  friend class Outcome;
  Outcome(OutcomeKind kind, std::optional<T> value, QString word)
      : m_kind(kind), m_value(std::move(value)), m_word(std::move(word)) {}

  OutcomeKind m_kind;
  std::optional<T> m_value;
  QString m_word;
};

using Sent = Outcome<Done>;

// The word key that says how a request ended: the one mapping from an outcome to words that
// every page uses. `done` when answered (nothing when empty), `refused` when the controller
// refused it, why when nothing was sent, "save_unknown" when its answer never came. Empty:
// nothing to say (an answered request without `done`; a save held back by a pending reread,
// which was said when it was held back).
inline QString outcomeWordKey(OutcomeKind kind, const QString& why, const QString& done, const QString& refused) {
  switch (kind) {
    case OutcomeKind::Answered:
      return done;
    case OutcomeKind::Refused:
      return refused;
    case OutcomeKind::NotSent:
      if (why == QLatin1String(not_sent::kRereadPending)) return {};
      if (why == QLatin1String(not_sent::kOffline)) return QStringLiteral("not_sent_offline");
      if (why == QLatin1String(not_sent::kNoRight) || why == QLatin1String(not_sent::kNoFeature))
        return QStringLiteral("no_auth");
      if (why == QLatin1String(not_sent::kNameTaken)) return QStringLiteral("same_name");
      if (why == QLatin1String(not_sent::kUnreadable)) return QStringLiteral("not_sent_unreadable");
      return QStringLiteral("not_sent_invalid");
    case OutcomeKind::Unknown:
      return QStringLiteral("save_unknown");
  }
  return {};
}
template <class T>
QString outcomeWordKey(const Outcome<T>& outcome, const QString& done, const QString& refused) {
  return outcomeWordKey(outcome.kind(), outcome.word(), done, refused);
}
// The word key that says how a read ended that gave nothing to show: why when nothing was
// sent, else "read_failed" (refused or no answer: nothing was changed either way). Empty
// when answered.
inline QString readWordKey(OutcomeKind kind, const QString& why) {
  if (kind == OutcomeKind::Answered) return {};
  if (kind == OutcomeKind::NotSent) return outcomeWordKey(kind, why, {}, {});
  return QStringLiteral("read_failed");
}
template <class T>
QString readWordKey(const Outcome<T>& outcome) {
  return readWordKey(outcome.kind(), outcome.word());
}
// Whether an outcome's words are said as an error (the request did not go through) rather
// than as a notice.
inline bool isErrorOutcome(OutcomeKind kind) { return kind == OutcomeKind::Refused || kind == OutcomeKind::NotSent; }

}  // namespace zelmo
