#include "ZelmoWidget/scenes/program_list.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ZelmoLib/global_access.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/read_failed_screen.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

void ProgramList::loadStateChild(KeyedRegion& r, bool running, std::function<void()> retry) {
  if (running) {
    r.child(QStringLiteral("spinner"), [] {
      auto* box = new QWidget;
      auto* col = new QVBoxLayout(box);
      col->setContentsMargins(0, 16, 0, 0);
      auto* spinner = new ProgressSpinner;
      spinner->setObjectName(QStringLiteral("loadSpinner"));
      col->addWidget(spinner, 0, Qt::AlignHCenter);
      return box;
    });
    return;
  }
  r.child(QStringLiteral("failed"), [retry] { return ReadFailedScreen::placed(retry, 16); });
}

}  // namespace zelmo
