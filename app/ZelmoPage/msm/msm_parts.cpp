/*
 * Builds two plain widgets for pages to place: a one-pixel light gray line, and a scroll view that
 * owns its content once QScrollArea::setWidget has taken it.
 */
#include "ZelmoPage/msm/msm_parts.h"

#include <QFrame>
#include <QScrollArea>

#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/zelmo_colors.h"

namespace zelmo::msmparts {

QFrame* divider() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("color: %1; background: %1;").arg(ZelmoColors::lightGray.name()));
  return line;
}

QScrollArea* verticalScroll(QWidget* content) {
  auto* scroll = scrollArea();
  scroll->setWidget(content);
  return scroll;
}

}  // namespace zelmo::msmparts
