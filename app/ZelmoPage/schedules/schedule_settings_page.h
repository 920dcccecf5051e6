#pragma once
// The schedule hub: the side menu with the pattern list, the calendar list and the
// controller's schedule programs (name and enable switch each), which open the program
// editor. The programs are read from the controller whenever the list's refresh holder
// changes.
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <functional>
#include <optional>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/zelmo_page_with_side_menu.h"
#include "ZelmoPage/schedules/schedule_support.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT ScheduleSettingsPage : public ZelmoPageWithSideMenu {
  Q_OBJECT
 public:
  explicit ScheduleSettingsPage(QWidget* parent = nullptr);

  using Load = schedules::ListLoad;
  // Bumped by the editors after a save or delete; every bump reads the programs again.
  RefreshHolder listRefresh;
  Observable<int> load{int(Load::Running)};
  const boost::json::object& document() const { return m_document; }

  void openProgram(std::optional<QString> id);
  void openPatterns();
  void openCalendars();
  // The switch of a program: sends "enable", then reads the list again.
  QCoro::Task<void> enableProgram(QString id, bool on);
  // Once the list is read again, the keyboard goes to the program saved: `id`, or for a new
  // one (none yet) the program called `name`.
  void focusSaved(const QString& id, const QString& name);
  // The schedule list beside `editor` (its side-menu page), if any.
  static ScheduleSettingsPage* beside(const QWidget* editor);
  // What bumps the program list beside `editor`, found now: a pattern or a calendar saved or
  // deleted changes the times and days the list shows under each program. Nothing once the
  // list has gone.
  static std::function<void()> rereadBeside(const QWidget* editor);

 protected:
  QList<QWidget*> contentPages() override;
  QWidget* build() override;

 private:
  QCoro::Task<void> reload();
  void programTiles(KeyedRegion& r);
  // After the list is read again, the focus goes back to the switch of the program it
  // was on, or to the switch of the program after it; after a save, to the program's row.
  void keepFocus(KeyedRegion& list);

  boost::json::object m_document;
  int m_reads = 0;
  // The reading the tiles show: they stay while the next one runs, and a finished reading
  // shows in tiles of its own.
  int m_tileReading = 0;
  // The programs in list order when a switch with the focus was toggled, and its program.
  QStringList m_focusOrder;
  QString m_focusProgram;
  QString m_focusName;
  // Whether the focus goes to the program's row (after a save) rather than its switch.
  bool m_focusRow = false;
};

}  // namespace zelmo
