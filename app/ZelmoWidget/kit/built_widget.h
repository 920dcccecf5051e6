#pragma once
// The common machinery of pages and state-aware controls: a widget whose `build` makes its
// content once, when the widget is first polished (just before it is first shown). What
// changes afterwards follows its holders in place (bindings) or changes inside keyed
// regions; the content itself is never made again.
#include <QPointer>
#include <QWidget>

#include "ZelmoWidget/kit/state_ref.h"
#include "app_export.h"

class QAbstractScrollArea;
class QVBoxLayout;

namespace zelmo {

// Scrolls `area` to `offset` now or, when its content is not laid out yet, as soon as the
// content is large enough.
ZELMO_KIT_EXPORT void scrollToOffset(QAbstractScrollArea* area, QPoint offset);

class ZELMO_KIT_EXPORT BuiltWidget : public QWidget {
  Q_OBJECT
 public:
  explicit BuiltWidget(QWidget* parent = nullptr);

  // Whether the build has run.
  bool isBuilt() const { return m_built; }
  // Builds done so far: 0 or 1.
  int buildCount() const { return m_buildCount; }
  // Runs the build now when it has not run yet.
  void ensureBuilt();
  // The content the build made.
  QWidget* shownContent() const { return m_content; }

 protected:
  // Makes the content; runs once.
  virtual QWidget* build() = 0;
  // Called (once per event-loop turn) after a holder watched outside any region changed.
  virtual void watchedChanged() {}

  // The widget's own state reference: holders watched by `build` itself.
  StateRef& stateRef() { return m_ref; }
  bool inBuild() const { return m_inBuild; }
  void markBuilt() { m_built = true; }

  bool event(QEvent* e) override;

 private:
  StateRef m_ref;
  QVBoxLayout* m_layout;
  QPointer<QWidget> m_content;
  bool m_built = false;
  bool m_inBuild = false;
  bool m_pending = false;
  int m_buildCount = 0;
};

}  // namespace zelmo
