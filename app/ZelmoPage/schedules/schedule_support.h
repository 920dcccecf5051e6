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
// Sends under the page's waiting screen with `ZelmoPage::send`. Not sent when there is no
// connection ("offline") or another send of the page is still out (`busy`: "busy").
QCoro::Task<Sent> covered(ZelmoPage* page, bool& busy, std::function<QCoro::Task<Sent>(ZelmoController&)> send);
// The end of a save or delete: "succeed" shown while the side-menu page stack pops, or what
// `ZelmoPage::tell` says of it (`failKey` for a refusal) over the page, which stays.
QCoro::Task<void> report(ZelmoPage* page, Sent outcome, QString failKey);

}  // namespace zelmo::schedules
