#pragma once
// Small pieces shared by the schedule pages.
#include <QString>

class QFrame;
class QScrollArea;
class QWidget;

namespace zelmo::schedules {

// A thin horizontal line in the divider colour.
QFrame* divider();
// `content` in a vertical scroll view without a frame, on the surface under it.
QScrollArea* verticalScroll(QWidget* content);
// Shows the message `key` over the window of `page` without waiting for it, so that the
// page may close while the message shows.
void tellLater(QWidget* page, const QString& key);

}  // namespace zelmo::schedules
