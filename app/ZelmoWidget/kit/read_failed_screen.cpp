#include "ZelmoWidget/kit/read_failed_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ZelmoLib/global_access.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

ReadFailedScreen::ReadFailedScreen(std::function<void()> retry, std::optional<int> width, QWidget* parent)
    : WindowWidthShare(0.8, parent) {
  setObjectName(QStringLiteral("readFailed"));
  setExplicitWidth(width);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(ZelmoMetrics::gapMedium);
  auto* icon = ZelmoIcons::icon(QStringLiteral("assets/icons/no_data.svg"), {.color = ZelmoColors::alert, .width = 80});
  col->addWidget(icon, 0, Qt::AlignHCenter);
  auto* text = ZelmoStyle::text(rsys().getWord(QStringLiteral("read_failed")), ZelmoStyle::title,
                                ZelmoColors::fontBlack, Qt::AlignCenter);
  text->setObjectName(QStringLiteral("loadFailed"));
  text->setWordWrap(true);
  col->addWidget(text);
  m_retry = new ZelmoButton(QStringLiteral("retry"), {.callback = std::move(retry)});
  m_retry->setObjectName(QStringLiteral("retryRead"));
  col->addWidget(m_retry, 0, Qt::AlignHCenter);
}

QWidget* ReadFailedScreen::placed(std::function<void()> retry, int top) {
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(ZelmoMetrics::textInset, top, ZelmoMetrics::textInset, 0);
  col->addWidget(new ReadFailedScreen(std::move(retry)), 0, Qt::AlignHCenter);
  col->addStretch(1);
  return box;
}

QSize ReadFailedScreen::sizeHint() const {
  const int w = shareWidth();
  const int h = layout()->hasHeightForWidth() ? layout()->heightForWidth(w) : QWidget::sizeHint().height();
  return {w, h};
}

}  // namespace zelmo
