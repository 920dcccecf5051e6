#pragma once
// "What runs and why": every heating, cooling and ventilation unit of the site with what it
// runs now and what last set it, filterable by what it runs. The rows follow the pushes; the
// causes come from today's event history, read when the view opens and again once units are
// set anew, and the view says when it was read.
#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <boost/json.hpp>
#include <optional>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/observable.h"
#include "ZelmoLib/status/unit_activity.h"
#include "ZelmoWidget/kit/entry_list.h"
#include "ZelmoLib/latest_task.h"
#include "ZelmoWidget/kit/point_rows.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

class QLabel;
class QTimer;

namespace zelmo {

class ZelmoTextButton;

class ZELMO_EXPORT UnitActivityPage : public ZelmoPage {
  Q_OBJECT
 public:
  explicit UnitActivityPage(QWidget* parent = nullptr);
  ~UnitActivityPage() override;

  // The filter tabs' word keys: every unit, then each run state in `RunState`'s order.
  static const QStringList& filterKeys();
  // The chosen tab.
  Observable<int> filter{0};

  UnitActivity* activity() const { return m_activity; }
  EntryList* list() const { return m_list; }
  // What the row of a unit shows.
  EntryRow rowOf(const QString& id) const;
  // The words about the event history read: when, or why there is none.
  QString historyNote() const;

  // Reads today's event history and what names the runs' targets, and takes the causes.
  QCoro::Task<void> readCauses();

 protected:
  QWidget* build() override;

 private:
  // `pushed`: after a push or a read, which may take the keyboard's unit out of the filter.
  void showRows(bool pushed = false);
  // Whether something stands over the view (a sheet, a dialog, another page): the keyboard
  // and the reader are there, and the list moves neither.
  bool covered() const;
  // Once the view is no longer covered: the keyboard's row goes back to the unit that was
  // current when it was covered, or, where the unit left the list meanwhile, to the row now
  // in its place, and the page says once where the unit went.
  void uncovered();
  bool eventFilter(QObject* watched, QEvent* event) override;
  QString causeText(const QString& id) const;
  // The name a cause of `kind` shows for its run.
  QString runName(const RunCause& cause, RunCause::Kind kind) const;

  mutable PointRows m_icons;
  UnitActivity* m_activity = nullptr;
  QPointer<EntryList> m_list;
  QPointer<QLabel> m_counts;
  QPointer<QLabel> m_note;
  QPointer<QLabel> m_noneInState;
  QPointer<QLabel> m_left;
  QPointer<QWidget> m_tabs;
  QPointer<ZelmoTextButton> m_retry;
  QTimer* m_reread = nullptr;
  // The changeover programs as last read; none when the read failed.
  std::optional<boost::json::object> m_changeovers;
  LatestTask m_reads;
  // The unit of the keyboard's row and its place when a change came while the view was
  // covered; empty when none did.
  QString m_heldKey;
  int m_heldRow = -1;
  bool m_reading = false;
  bool m_readFailed = false;
};

}  // namespace zelmo
