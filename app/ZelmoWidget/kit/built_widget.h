#pragma once
// The common machinery of pages and state-aware controls: a widget whose content its
// `build` makes from the current state. The first build runs when the widget is first
// polished (just before it is first shown); later builds run once per event-loop turn
// after a watched holder changed. A rebuild swaps in the new content and carries over what
// belongs to a place on the screen (keyboard focus and cursor, scroll offsets, expanded
// tiles) from each old widget to the new widget at the same place.
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "ZelmoWidget/kit/state_ref.h"
#include "app_export.h"

class QAbstractScrollArea;
class QVBoxLayout;

namespace zelmo {

// Implemented by controls whose on-screen state belongs to their place, so that the
// control built in its place by a rebuild starts from it.
class ZELMO_EXPORT PlaceState {
 public:
  virtual ~PlaceState() = default;
  virtual QVariant placeState() const = 0;
  virtual void restorePlaceState(const QVariant& state) = 0;
};

// Carries the place state of `from` and its descendants over to the widgets of `to` at the
// same places: same class and the same position among siblings of that class (or the same
// object name, when one is set).
ZELMO_EXPORT void carryPlaceState(QWidget* from, QWidget* to);

// Scrolls `area` to `offset` now or, when its content is not laid out yet, as soon as the
// content is large enough.
ZELMO_EXPORT void scrollToOffset(QAbstractScrollArea* area, QPoint offset);

class ZELMO_EXPORT BuiltWidget : public QWidget {
  Q_OBJECT
 public:
  explicit BuiltWidget(QWidget* parent = nullptr);
  ~BuiltWidget() override;

  // Whether the first build has run.
  bool isBuilt() const { return m_built; }
  // Builds done so far.
  int buildCount() const { return m_buildCount; }
  // Runs the first build now when it has not run yet.
  void ensureBuilt();
  // The content the last build installed.
  QWidget* shownContent() const { return m_content; }

 protected:
  // Makes the content from the current state. Returning the widget installed last keeps
  // it; any other widget replaces it and the old one is deleted.
  virtual QWidget* build() = 0;
  // Called before the old content is deleted: widgets the page keeps across builds are
  // taken out of it here.
  virtual void reclaim(QWidget* oldContent);
  // Takes `w` back as a hidden child when it sits inside `oldContent`.
  void takeBack(QWidget* w, QWidget* oldContent);

  StateRef& stateRef() { return m_ref; }
  void scheduleRebuild();
  bool inBuild() const { return m_inBuild; }
  void markBuilt() { m_built = true; }

  bool event(QEvent* e) override;

 private:
  void runBuild();
  void install(QWidget* next);

  StateRef m_ref;
  QVBoxLayout* m_layout;
  QPointer<QWidget> m_content;
  bool m_built = false;
  bool m_pending = false;
  bool m_inBuild = false;
  int m_buildCount = 0;
};

}  // namespace zelmo
