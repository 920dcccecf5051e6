#pragma once
// The schedule program editor: name, targets, the pattern of each weekday and of each chosen
// calendar; saved with one "add_program" or "modify_program" command, or deleted.
#include <QPointer>
#include <QString>
#include <array>
#include <boost/json.hpp>
#include <memory>
#include <vector>

#include "ZelmoLib/observable.h"
#include "ZelmoLib/selection_map.h"
#include "ZelmoWidget/kit/editor_page.h"
#include "ZelmoWidget/schedules/program_record.h"
#include "app_export.h"

class QBoxLayout;

namespace zelmo {

class ZELMO_EXPORT ModifySchedulePage : public EditorPage {
  Q_OBJECT
 public:
  // `listRefresh`: the program list's holder, bumped after a save or delete; an empty
  // `scheduleId` makes a new program.
  explicit ModifySchedulePage(RefreshHolder* listRefresh, QString scheduleId = {}, QWidget* parent = nullptr);

  enum class Load { Running, Failed, Missing, Done };
  Observable<int> load{int(Load::Running)};

  Observable<QString> programName;
  // Sunday to Saturday: a pattern id, or "" for none.
  std::array<Observable<QString>, 7> weekdayPatterns;
  // The ticked targets (id -> true); a target not offered counts not.
  Observable<SelectionMap> targetSelection;
  Observable<SelectionMap> calendarSelection;
  // Calendar id -> its pattern holder, one per selected calendar.
  struct CalendarPattern {
    QString calendar;
    std::unique_ptr<Observable<QString>> pattern;
    int serial = 0;
  };
  std::vector<CalendarPattern> calendarPatterns;
  boost::json::object patternChoices;
  boost::json::object calendarChoices;
  const boost::json::object& loadedSettings() const { return m_settings; }
  bool isEditMode() const { return !m_id.isEmpty(); }

  // The targets ticked now, in choice order.
  QStringList targets() const;
  // The run rules for the choices now.
  RunRules runRules() const;

  QWidget* openTargetSheet();
  QWidget* openCalendarSheet();
  QCoro::Task<void> save();
  QCoro::Task<void> remove();
  bool hasUnsavedChanges() const override;

 protected:
  QWidget* build() override;
  // The program as the controller holds it beside the entries, which stay; a new program
  // the save made is found by its name and targets and edited from now on.
  QCoro::Task<StoredRead> readStored() override;
  // Not the name of another program.
  NameCheck names() const override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QCoro::Task<void> loadDocuments();
  void initialise(const boost::json::object& interlocks);
  QWidget* editor();
  QWidget* targetSection();
  QWidget* weekSection();
  QWidget* calendarSection();
  QWidget* patternMenu(Observable<QString>& holder);
  QWidget* openSheet(QWidget* content, const QString& titleKey);
  // The targets offered, read from the connection when shown.
  struct TargetList;
  void arrange();
  // The name, week, targets and calendar patterns as the editor holds them.
  QStringList entries() const;

  QPointer<RefreshHolder> m_listRefresh;
  QString m_id;
  boost::json::object m_settings;
  boost::json::object m_interlocks;
  // The entries once the program was read (none before).
  std::optional<QStringList> m_opened;
  int m_serial = 0;
  std::shared_ptr<const TargetList> m_targets;
  QPointer<QWidget> m_editor;
  QBoxLayout* m_sections = nullptr;
  QList<QPointer<QWidget>> m_frames;
};

}  // namespace zelmo
