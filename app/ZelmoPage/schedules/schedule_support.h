#pragma once
// Small pieces shared by the schedule pages.
#include <QString>
#include <boost/json.hpp>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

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

// The schedule settings document of the current connection ({} when refused); none when
// the request got no answer.
QCoro::Task<std::optional<boost::json::object>> readDocument();
// Where a list page's reading of the document stands.
enum class ListLoad { Running, Failed, Done };
// Reads the document into `doc` for `page`: `load` is Running while it reads, then Done,
// or Failed when the request timed out; the answer to an older reading than the page's
// last (`reads` counts them) is dropped.
QCoro::Task<void> reread(ZelmoPage* page, int& reads, Observable<int>& load, boost::json::object& doc);
// Sends under the page's waiting screen: what `send` gives, false when there is no
// connection or another send of the page is still out (`busy`); none when no answer came
// (the page has said so, see `ZelmoPage::saveRequest`).
QCoro::Task<std::optional<bool>> covered(ZelmoPage* page, bool& busy,
                                         std::function<QCoro::Task<bool>(ZelmoController&)> send);
// The end of a save or delete: "succeed" shown while the side-menu page stack pops, or the
// word `failKey` as an error (as a message with `asMessage`) over the page, which stays.
QCoro::Task<void> report(ZelmoPage* page, bool ok, QString failKey, bool asMessage = false);

}  // namespace zelmo::schedules
