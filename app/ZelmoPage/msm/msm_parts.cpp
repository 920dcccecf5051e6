#include "ZelmoPage/msm/msm_parts.h"

#include <QFrame>
#include <QPointer>
#include <QScrollArea>

#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"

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

QCoro::Task<void> closeSheetWithSuccess(QWidget* inSheet) {
  Navigator* nav = Navigator::of(inSheet);
  QPointer<QWidget> host = nav ? nav->host() : nullptr;
  Navigator::pop(inSheet);
  if (host) co_await ZelmoDialog::message(host, QStringLiteral("succeed"));
}

}  // namespace zelmo::msmparts
