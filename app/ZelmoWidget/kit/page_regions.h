#pragma once
// The parts of a screen the keyboard jumps between, as landmarks of a web page: a page's
// header (its app bar, the home page's top bar), its navigation (a side menu, the navigation
// bar) and its content. F6 moves the keyboard to the first control of the next part, Shift+F6
// to the one before; the first Tab stop of a full-screen page is a "skip to content" link,
// drawn only while it has the keyboard, that takes the keyboard past the header and the
// navigation into the content.
#include <QAbstractButton>
#include <functional>

#include "app_export.h"

namespace zelmo {

enum class PageRegion { Header, Navigation, Content };

// Marks `widget` (a container) as a part of its page.
ZELMO_KIT_EXPORT void markRegion(QWidget* widget, PageRegion region);

// The first control of the content that `scope` shows: the first Tab stop whose innermost
// part is a content; else the first one in no header and no navigation; else the first one
// in no header. None when `scope` holds no Tab stop.
ZELMO_KIT_EXPORT QWidget* contentStart(QWidget* scope);

// Moves the keyboard from where it is in `scope` to the first control of the next part (in
// Tab order, round to the first), or of the part before; false when there is no other part.
ZELMO_KIT_EXPORT bool focusNextRegion(QWidget* scope, bool forward);

// A widget whose Tab chain is put in order only as the keyboard moves (its parts are made
// after the chain was, as their regions build) gives the function that orders it here, and
// runs it from its `focusNextPrevChild`; F6 runs it too before it goes from part to part, so
// that F6 meets the parts in the order Tab does.
ZELMO_KIT_EXPORT void setTabOrderer(QWidget* widget, std::function<void()> order);
// Runs the orderers of `scope` and of the shown widgets inside it, inner ones first, as Tab
// runs those around the focus.
ZELMO_KIT_EXPORT void orderTabChains(QWidget* scope);

// The "skip to content" link of a full-screen route: the first of its Tab stops. Screen
// readers meet it only while it has the keyboard; its words follow a change of language.
class ZELMO_KIT_EXPORT SkipLink : public QAbstractButton {
  Q_OBJECT
 public:
  // `scope`: the route whose content it skips to.
  explicit SkipLink(QWidget* scope);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  // Escape does what it does on the page it stands over.
  void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace zelmo
