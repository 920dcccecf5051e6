/*
 * Puts one keyed child into the caller's region: while a read runs this goes through the spinner
 * builder that can also be called on its own, otherwise it is the failure screen with its retry
 * button.
 */
#include "ZelmoWidget/scenes/program_list.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/read_failed_screen.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

void ProgramList::loadStateChild(KeyedRegion& r, bool running, std::function<void()> retry) {
  if (running) {
    readingChild(r);
    return;
  }
  // The lambda copies `retry` but holds only a pointer to the region, so the region has to outlive
  // it.
  r.child(QStringLiteral("failed"),
          [retry, region = &r] { return ReadFailedScreen::placed(ReadFailedScreen::retryInto(region, retry), 16); });
}

void ProgramList::readingChild(KeyedRegion& r) {
  r.child(QStringLiteral("spinner"), [] {
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 16, 0, 0);
    auto* spinner = new ProgressSpinner;
    spinner->setObjectName(QStringLiteral("loadSpinner"));
    spinner->setFocusPolicy(Qt::NoFocus);
    setAccessibleRole(spinner, QAccessible::ProgressBar);
    spinner->setAccessibleName(displayLocale().getWord(QStringLiteral("loading")));
    col->addWidget(spinner, 0, Qt::AlignHCenter);
    return box;
  });
}

}  // namespace zelmo
