/*
 * Ties the change signals of holders to one rebuild function, for one build at a time:
 * `beginBuild` clears the connections, then `subscribe` and `listen` collect new ones.
 */
#include "ZelmoWidget/kit/state_ref.h"

namespace zelmo {

namespace {
StateRef* g_active = nullptr;
}  // namespace

StateRef* StateRef::active() { return g_active; }

// Scopes nest: each puts back the reference it displaced, so they must end in reverse order.
StateRef::Scope::Scope(StateRef* ref) : m_previous(std::exchange(g_active, ref)) {}

StateRef::Scope::~Scope() { g_active = m_previous; }

StateRef::StateRef(QObject* owner, std::function<void()> rebuild) : m_owner(owner), m_rebuild(std::move(rebuild)) {}

StateRef::~StateRef() {
  // The connections are bound to the owner, which may outlive this object, while their lambdas
  // capture `this`.
  beginBuild();
  if (g_active == this) g_active = nullptr;
}

void StateRef::subscribe(ObservableBase& holder) {
  if (m_watched.contains(&holder)) return;
  m_watched.insert(&holder);
  m_connections.push_back(QObject::connect(&holder, &ObservableBase::changed, m_owner, [this] { m_rebuild(); }));
  // A holder that goes away while watched must not be matched by a new one at its address.
  m_connections.push_back(
      QObject::connect(&holder, &QObject::destroyed, m_owner, [this, h = &holder] { m_watched.remove(h); }));
}

void StateRef::listen(StatusNotifier& notifier, std::function<void(const StateMap&, const StateMap&)> fn) {
  // `last` starts as the state at subscription, so the first change reports that as the previous
  // one.
  m_connections.push_back(QObject::connect(&notifier, &ObservableBase::changed, m_owner,
                                           [n = &notifier, last = notifier.state(), fn = std::move(fn)]() mutable {
                                             StateMap next = n->state();
                                             fn(std::exchange(last, next), next);
                                           }));
}

void StateRef::beginBuild() {
  for (auto& c : m_connections) QObject::disconnect(c);
  m_connections.clear();
  m_watched.clear();
}

}  // namespace zelmo
