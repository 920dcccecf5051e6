#include "ZelmoWidget/scenes/program_list.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ZelmoLib/global_access.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

void ProgramList::loadStateChild(KeyedRegion& r, bool running) {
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
  r.child(QStringLiteral("timeout"), [] {
    auto* label = ZelmoStyle::text(rsys().getWord(QStringLiteral("connection_timeout")), TextStyle{24, 400},
                                   QColor(), Qt::AlignCenter);
    label->setObjectName(QStringLiteral("loadFailed"));
    label->setWordWrap(true);
    return label;
  });
}

}  // namespace zelmo
