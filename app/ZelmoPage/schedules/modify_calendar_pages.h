#pragma once
// The schedule calendars of the controller: the calendar list page, which offers the
// calendars in a menu with "+" and delete, and the calendar editor it embeds, which edits
// the name and the day rules (on the month calendar, in a bottom sheet), lists the rules in
// words and sends the calendar with one "add_calendar" or "modify_calendar" command.
#include <QPointer>
#include <QString>
#include <boost/json.hpp>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/editor_page.h"
#include "ZelmoLib/latest_task.h"
#include "app_export.h"

namespace zelmo {

class Calendar;
class EditorSlot;
class ZelmoPopupMenu;

enum class CalendarLoad { Running, Failed, Done };

class ZELMO_EXPORT ModifyCalendarPage : public EditorPage {
  Q_OBJECT
 public:
  // `listRefreshHolder` is bumped after a successful save; `calendarId` "" edits a new calendar.
  explicit ModifyCalendarPage(RefreshHolder* listRefreshHolder, QString calendarId = {}, QWidget* parent = nullptr);

  QString calendarId;
  Observable<int> load{int(CalendarLoad::Running)};
  Observable<boost::json::object> calendarHolder;
  Observable<QString> nameHolder;
  bool isLoaded = false;

  QCoro::Task<void> save();
  bool hasUnsavedChanges() const override;
  // Opens the rule sheet over the record's rules; gives its calendar (for tests).
  Calendar* openRuleSheet();
  // The rule list in words of a map with "date" and "dow"; none when it has no line.
  QWidget* getCalendarTiles(const boost::json::object& rules) const;
  // The lines of that list: headings as word keys in brackets ("[specified_by_date]").
  QStringList ruleLines(const boost::json::object& rules) const;

  // The record once the rule sheet has closed: `source` is the map the calendar edited,
  // `record` the record before. Months without weekday rules are dropped; the record
  // becomes empty only when it is left without any rule.
  static boost::json::object recordAfterSheet(const boost::json::object& record, const boost::json::object& source,
                                              const QString& name);

 Q_SIGNALS:
  // The reread after an add without answer found the new calendar stored as `id`: this editor
  // edits it from now on.
  void foundStored(const QString& id);

 protected:
  QWidget* build() override;
  // The calendar as the controller holds it beside the entries, which stay; a new calendar
  // the save made is found by its name and days and edited from now on.
  QCoro::Task<StoredRead> readStored() override;
  // Not the name of another calendar.
  NameCheck names() const override;

 private:
  QCoro::Task<void> loadDocument();
  QWidget* content();

  QPointer<RefreshHolder> m_listRefresh;
  QHash<QString, QString> m_monthWords;
  QHash<QString, QString> m_weekWords;
  QHash<QString, QString> m_weekdayWords;
  // The schedule document as last read: the other calendars' names.
  boost::json::object m_document;
  // The name and rules once read (none before).
  std::optional<boost::json::array> m_opened;
};

class ZELMO_EXPORT ModifyScheduleCalendarPage2 : public UnnamedEditorPage {
  Q_OBJECT
 public:
  explicit ModifyScheduleCalendarPage2(QWidget* parent = nullptr);

  Observable<int> load{int(CalendarLoad::Running)};
  Observable<QString> selectedCalendarId;
  Observable<bool> isAddingCalendar{false};
  // Popup entries: calendar id -> {"label": name}, in the controller's order.
  boost::json::object calendarItems;
  ModifyCalendarPage* editor() const;

  // "+": an editor for a new calendar, the menu hidden, once the edits of the calendar shown
  // may go.
  void addCalendar();
  QCoro::Task<void> deleteCalendar();
  // The calendar open in the editor holds edits.
  bool hasUnsavedChanges() const override;

 protected:
  QWidget* build() override;
  // The calendars read again after a delete without answer (a delete has no entries to keep).
  QCoro::Task<StoredRead> readStored() override;

 private:
  QCoro::Task<void> reload();
  QWidget* header(KeyedRegion& r);
  ModifyCalendarPage* makeEditor(const QString& id);
  // Shows `id` as the chosen calendar (the menu, the delete button) without another editor.
  void showChoice(const QString& id);

  EditorSlot* m_slot = nullptr;
  QPointer<ZelmoPopupMenu> m_menu;
  // The calendar the editor shown edits ("" for a new one or none).
  QString m_shownId;
  Observable<int> m_itemsVersion{0};
  LatestTask m_loads;
  bool m_loadedOnce = false;
  bool m_choosing = false;
};

}  // namespace zelmo
