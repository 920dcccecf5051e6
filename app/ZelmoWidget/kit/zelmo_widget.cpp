#include "ZelmoWidget/kit/zelmo_widget.h"

namespace zelmo {

ZelmoWidget::ZelmoWidget(QWidget* parent) : BuiltWidget(parent) {}

QWidget* ZelmoWidget::build() {
  markBuilt();
  stateRef().watch(refreshProvider);
  return shownContent() ? shownContent() : new QWidget;
}

}  // namespace zelmo
