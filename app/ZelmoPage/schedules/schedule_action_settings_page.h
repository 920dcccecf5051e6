#pragma once
// The pattern list: a menu of the controller's day patterns, "+" for a new one, the pattern
// editor of the chosen pattern below it, and the deletion of the chosen pattern.
#include <QPointer>
#include <QString>
#include <boost/json.hpp>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/editor_page.h"
#include "ZelmoPage/schedules/schedule_support.h"
#include "app_export.h"

namespace zelmo {

class ModifyScheduleActionPage;

class ZELMO_EXPORT ScheduleActionSettingsPage : public UnnamedEditorPage {
  Q_OBJECT
 public:
  explicit ScheduleActionSettingsPage(QWidget* parent = nullptr);

  using Load = schedules::ListLoad;
  Observable<int> load{int(Load::Running)};
  Observable<QString> selectedPattern;
  bool addingPattern = false;
  const boost::json::object& document() const { return m_document; }
  ModifyScheduleActionPage* patternEditor() const;
  // The pattern open in the editor holds edits.
  bool hasUnsavedChanges() const override;

  void addPattern();
  QCoro::Task<void> remove();

 protected:
  QWidget* build() override;

 private:
  QCoro::Task<void> reload();
  // The patterns read again after a delete without answer (a delete has no entries to keep).
  QCoro::Task<StoredRead> readStored() override;
  void chosen(const QString& id);
  QWidget* content();
  boost::json::object patternMap() const;

  RefreshHolder m_documentRefresh;
  boost::json::object m_document;
  // What the next editor is made from: the pattern map at the moment of the choice.
  boost::json::object m_editorPatterns;
  QString m_editorPattern;
  int m_editorSerial = 0;
  QPointer<ModifyScheduleActionPage> m_editor;
  int m_reads = 0;
  bool m_focusMenu = false;
  bool m_focusEditor = false;
};

}  // namespace zelmo
