#pragma once
// Small pieces shared by the schedule pages.
#include <QString>
#include <boost/json.hpp>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/connection/outcome.h"
#include "ZelmoLib/observable.h"

class QFrame;
class QScrollArea;
class QWidget;

namespace zelmo {
class ZelmoController;
class ZelmoPage;
}  // namespace zelmo

namespace zelmo::schedules {

// A thin horizontal line in the divider colour.
QFrame* divider();
// `content` in a vertical scroll view without a frame, on the surface under it.
QScrollArea* verticalScroll(QWidget* content);

// The schedule settings document of the current connection.
QCoro::Task<Outcome<boost::json::object>> readDocument();
// Where a list page's reading of the document stands.
enum class ListLoad { Running, Failed, Done };
// Reads the document into `doc` for `page`: `load` is Running while it reads, then Done,
// or Failed, `doc` unchanged, when it was not read; the answer to an older reading than the
// page's last (`reads` counts them) is dropped.
QCoro::Task<void> reread(ZelmoPage* page, int& reads, Observable<int>& load, boost::json::object& doc);

}  // namespace zelmo::schedules
