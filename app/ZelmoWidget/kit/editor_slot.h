#pragma once
// The place where a list page shows, in place, the editor of the item chosen in it. What
// replaces or clears the editor (a menu pick, the list's "+", a delete) asks first, as every
// way out does: only once the edits of the shown editor may go ("discard_changes", whose
// default, Enter, keeps them) does the next editor take its place. Kept, the editor stays
// with what was typed, and the list is told so (it shows its earlier choice again).
#include <QPointer>
#include <QWidget>
#include <functional>

#include "app_export.h"

class QVBoxLayout;

namespace zelmo {

class ZelmoPage;

class ZELMO_KIT_EXPORT EditorSlot : public QWidget {
  Q_OBJECT
 public:
  explicit EditorSlot(QWidget* parent = nullptr);

  // The editor shown; none while the slot is empty.
  ZelmoPage* editor() const { return m_editor; }
  // Once the shown editor's edits may go, puts the editor `make` gives in its place (none:
  // the slot stays empty) and runs `then`; kept, runs `kept` instead. While a question is
  // open, a second change is refused the same way (`kept`).
  void replace(std::function<ZelmoPage*()> make, std::function<void()> then = {}, std::function<void()> kept = {});
  // The same, leaving the slot empty.
  void clear(std::function<void()> then = {}, std::function<void()> kept = {});
  // Whether a question about the shown editor is open.
  bool isAsking() const { return m_asking; }

 private:
  void put(ZelmoPage* next);

  QVBoxLayout* m_box;
  QPointer<ZelmoPage> m_editor;
  bool m_asking = false;
};

}  // namespace zelmo
