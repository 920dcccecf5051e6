#pragma once
// Keyed regions: the parts of a page or control whose structure depends on state (which
// rows, which section, which layout). A region runs its builder once when made and again,
// once per event-loop turn, after a holder the builder watched has changed. The builder
// names its children by key: a key that survives a rebuild gives back the very widget of
// the build before (focus, press, undo, scroll and expansion intact); only new keys make
// widgets, and only keys that are gone delete theirs. A rebuild waits while the user
// presses, drags or composes text inside the region, and runs when that interaction ends.
//
//   auto* rows = new KeyedRegion([this](KeyedRegion& r) {
//     for (const QString& id : r.watch(idsHolder))
//       r.child(id, [&] { return new PointRow(id); });
//   });
#include <QBoxLayout>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "ZelmoWidget/kit/state_ref.h"
#include "app_export.h"

namespace zelmo {

// Tells whether the user is in the middle of an interaction with a widget: a mouse button
// held down on it (a press, a drag) or input-method text being composed in it.
class ZELMO_KIT_EXPORT InteractionTracker : public QObject {
  Q_OBJECT
 public:
  static InteractionTracker& instance();
  // Whether an interaction runs on `w` or a widget inside it.
  bool busyInside(const QWidget* w) const;

 Q_SIGNALS:
  // An interaction has ended; deferred rebuilds may run.
  void idle();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  InteractionTracker();
  void endSoon();
  QPointer<QWidget> m_pressed;
  QPointer<QWidget> m_composing;
};

class ZELMO_KIT_EXPORT KeyedRegion : public QWidget {
  Q_OBJECT
 public:
  using Builder = std::function<void(KeyedRegion&)>;

  explicit KeyedRegion(Builder builder, Qt::Orientation orientation = Qt::Vertical, QWidget* parent = nullptr);

  // ---- inside the builder ----
  // The holder's value; the region rebuilds when it changes.
  template <class H>
  decltype(auto) watch(H& holder) {
    return m_ref.watch(holder);
  }
  // The child under `key`: the widget of the last build when the key survives (`make` is
  // not called), else the widget that `make()` returns. Children stand in builder order.
  template <class Make>
  auto* child(const QString& key, Make&& make) {
    using W = std::remove_pointer_t<decltype(make())>;
    if (QWidget* kept = reuse(key)) return static_cast<W*>(kept);
    W* made = make();
    adopt(key, made);
    return made;
  }

  // ---- outside ----
  // Rebuilds on the next event-loop turn (or when the interaction inside ends).
  void rebuild();
  // Alignment of every child in the region's box.
  void setItemAlignment(Qt::Alignment alignment) { m_alignment = alignment; }
  // A stretch after the last child.
  void setTrailingStretch(bool on);
  QBoxLayout* boxLayout() const { return m_layout; }
  int buildCount() const { return m_builds; }
  QWidget* childFor(const QString& key) const { return m_byKey.value(key); }
  QStringList keys() const;

 Q_SIGNALS:
  void rebuilt();

 private:
  QWidget* reuse(const QString& key);
  void adopt(const QString& key, QWidget* w);
  void runBuild();
  void reconcile();

  Builder m_builder;
  StateRef m_ref;
  QBoxLayout* m_layout;
  QSpacerItem* m_stretch = nullptr;
  Qt::Alignment m_alignment = {};
  QHash<QString, QPointer<QWidget>> m_byKey;
  std::vector<std::pair<QString, QPointer<QWidget>>> m_order;
  std::vector<std::pair<QString, QPointer<QWidget>>> m_next;
  bool m_building = false;
  bool m_pending = false;
  bool m_deferred = false;
  int m_builds = 0;
};

}  // namespace zelmo
