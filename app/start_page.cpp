/*
 * Lays out the screen shown during start-up and launches the start-up coroutine on its first show,
 * handing over itself as the page to replace.
 */
#include "start_page.h"

#include <QVBoxLayout>

#include "ZelmoPage/shell/shell_controls.h"
#include "ZelmoLib/page_task.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "zelmo_startup.h"

namespace zelmo {

StartPage::StartPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("startPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* backdrop = new shell::GradientBackdrop({ZelmoColors::active, ZelmoColors::active, ZelmoColors::background});
  auto* col = new QVBoxLayout(backdrop);
  col->addStretch(1);
  col->addWidget(new shell::Logo(0, 0.5), 0, Qt::AlignCenter);
  col->addStretch(1);
  layout->addWidget(backdrop);
}

// A widget can be shown repeatedly; the exchange sets the flag and returns its old value, so later
// shows launch nothing.
void StartPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Started once the page is on its navigator, which the routine replaces it on.
  if (!std::exchange(m_started, true)) launch(ZelmoStartup::start(this));
}

}  // namespace zelmo
