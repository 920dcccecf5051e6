#pragma once
// One action of an interlock program in the editor's bottom sheet: to add, the target is
// chosen by kind (device, group, scene, schedule, interlock) and from a list; the action is
// set on the embedded target-list action editor; "done" stores the entry in the program's
// action map.
#include <QPointer>
#include <QString>
#include <boost/json.hpp>
#include <memory>
#include <optional>

#include "ZelmoLib/observable.h"
#include "ZelmoPage/interlock/program_entry_sheet.h"
#include "ZelmoWidget/scenes/operation_screen_2.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT ModifyInterlockActionPage : public ProgramEntrySheet {
  Q_OBJECT
 public:
  ModifyInterlockActionPage(RefreshHolder* refresh, QString target, const boost::json::object& schedule,
                            const boost::json::object& programs, boost::json::object working,
                            boost::json::object& actions, QWidget* parent = nullptr);

  Observable<int> tab{0};
  Observable<QString> selected;
  // The points offered, in list order: each row is read from the point list when drawn.
  const QStringList& pointIds() const { return *m_pointIds; }
  // The other targets: id -> {"label", "icon", "point"}, in the order of groups, scenes,
  // schedule programs and interlock programs.
  const boost::json::object& targets() const { return m_targets; }
  // The targets of a tab, in target-list order.
  QStringList targetsOf(int tab) const;
  OperationScreen2* editor() const { return m_editor; }
  // Stores the entry; false (with the error shown) when refused.
  bool done();
  // Another target chosen, or the entry changed, since the sheet opened ("done" not pressed).
  bool hasUnsavedChanges() const override;

  static const QStringList kTabs;

 protected:
  QWidget* build() override;

 private:
  QString m_target;
  boost::json::object m_working;
  boost::json::object& m_actions;
  std::shared_ptr<const QStringList> m_pointIds;
  boost::json::object m_targets;
  QPointer<OperationScreen2> m_editor;
  QString m_madeFor;
  int m_editors = 0;
  // The entry of the target the sheet opened with, as its editor was made.
  std::optional<boost::json::object> m_openedEntry;
};

}  // namespace zelmo
