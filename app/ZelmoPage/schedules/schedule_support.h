#pragma once
// Small pieces shared by the schedule pages.
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <functional>
#include <optional>

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/connection/outcome.h"
#include "ZelmoLib/observable.h"
#include "app_export.h"

class QFrame;
class QScrollArea;
class QWidget;

namespace zelmo {
class ZelmoController;
class ZelmoPage;
struct EditSteps;
}  // namespace zelmo

namespace zelmo::schedules {

// A thin horizontal line in the divider colour.
QFrame* divider();
// `content` in a vertical scroll view without a frame, on the surface under it.
QScrollArea* verticalScroll(QWidget* content);

// When a program runs, a line per pattern it uses: the days of the week (Sunday first) and
// the calendars it runs on, then the pattern's times ("Mon, Tue: 08:00, 18:30"). `document`
// is the schedule settings document (its "pattern" and "calendar" name the rest). Empty for
// a program that uses no pattern with a time.
ZELMO_EXPORT QStringList programTimes(const boost::json::object& program, const boost::json::object& document);

// The schedule settings document of the current connection.
QCoro::Task<Outcome<boost::json::object>> readDocument();
// Where a list page's reading of the document stands.
enum class ListLoad { Running, Failed, Done };
// Reads the document into `doc` for `page`: `load` is Running while it reads, then Done,
// or Failed, `doc` unchanged, when it was not read; the answer to an older reading than the
// page's last (`reads` counts them) is dropped.
QCoro::Task<void> reread(ZelmoPage* page, int& reads, Observable<int>& load, boost::json::object& doc);

// The end of a schedule editor's save or delete: the list behind it (`listRefresh`) reads
// again, and a change that was made closes the editor.
EditSteps listSteps(EditSteps steps, QPointer<RefreshHolder> listRefresh);
// The names of `entries` (the document's "program", "pattern" or "calendar" map, none when
// it has none), the one of id `except` left out: what a new or renamed one must not be called.
QStringList otherNames(const boost::json::object* entries, const QString& except);

}  // namespace zelmo::schedules
