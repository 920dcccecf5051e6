#pragma once
// The pattern list: a menu of the controller's day patterns, "+" for a new one, the pattern
// editor of the chosen pattern below it, and the deletion of the chosen pattern.
#include <QPointer>
#include <QString>
#include <boost/json.hpp>
#include <optional>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/editor_page.h"
#include "ZelmoPage/schedules/schedule_support.h"
#include "app_export.h"

namespace zelmo {

class EditorSlot;
class ModifyScheduleActionPage;
class ZelmoPopupMenu;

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
  // A pick of the menu: `id` once the editor shown may go, else the menu shows `before` again.
  void chosen(const QString& before, const QString& id);
  // Shows `id` as the chosen pattern (the menu, the delete button) without another editor.
  void showChoice(const QString& id);
  // Puts the editor of the pattern waiting for the document's read, once it is read.
  void showPending();
  QWidget* content();
  boost::json::object patternMap() const;

  RefreshHolder m_documentRefresh;
  boost::json::object m_document;
  EditorSlot* m_slot = nullptr;
  QPointer<ZelmoPopupMenu> m_menu;
  // The pattern whose editor is made once the document is read again ("" for a new one).
  std::optional<QString> m_pending;
  bool m_choosing = false;
  int m_reads = 0;
  bool m_focusMenu = false;
  bool m_focusEditor = false;
};

}  // namespace zelmo
