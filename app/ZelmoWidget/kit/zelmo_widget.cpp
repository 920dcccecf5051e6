/*
 * Defaults for state-aware controls: an empty subtitle and a build without a widget.
 */
#include "ZelmoWidget/kit/zelmo_widget.h"

namespace zelmo {

ZelmoWidget::ZelmoWidget(QWidget* parent) : BuiltWidget(parent) {}

QString ZelmoWidget::getSubtitleOutput(StateRef&) { return {}; }

QWidget* ZelmoWidget::build() {
  markBuilt();
  return nullptr;
}

}  // namespace zelmo
