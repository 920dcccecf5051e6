#pragma once
// The pattern editor: a day pattern's name and its timed entries, each a tile in time
// order; entries are composed in the timed action editor and the whole pattern is sent
// with one "add_pattern" or "modify_pattern" command.
#include <QPointer>
#include <QString>
#include <boost/json.hpp>
#include <memory>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/editor_page.h"
#include "app_export.h"

namespace zelmo {

class ModifyActionDayPage;

class ZELMO_EXPORT ModifyScheduleActionPage : public EditorPage {
  Q_OBJECT
 public:
  // `patterns`: the schedule document's pattern id -> record map; `pattern`: the id to
  // edit, "" for a new pattern.
  explicit ModifyScheduleActionPage(boost::json::object patterns, QString pattern = {}, QWidget* parent = nullptr);

  Observable<QString> name;
  // Written by the timed editor after "done"; the tiles follow it.
  RefreshHolder tilesRefresh;
  bool isEditing() const { return !m_id.isEmpty(); }
  // The entries, time key -> entry.
  const boost::json::object& entries() const { return *m_entries; }
  // The time keys in the order the tiles show them.
  QStringList orderedTimes() const;

  // Opens the timed editor for `time` ("" for a new entry); gives the editor.
  ModifyActionDayPage* openEditor(const QString& time);
  void deleteEntry(const QString& time);
  QCoro::Task<void> save();
  bool hasUnsavedChanges() const override;

 Q_SIGNALS:
  // The reread after an add without answer found the new pattern stored as `id`: this editor
  // edits it from now on.
  void foundStored(const QString& id);

 protected:
  QWidget* build() override;
  // The pattern as the controller holds it beside the entries, which stay; a new pattern the
  // save made is found by its name and actions and edited from now on.
  QCoro::Task<StoredRead> readStored() override;
  // Not the name of another pattern.
  NameCheck names() const override;

 private:
  QString m_id;
  std::shared_ptr<boost::json::object> m_entries;
  // The patterns as last read: the other patterns' names.
  boost::json::object m_patterns;
  QString m_openedName;
  boost::json::object m_openedEntries;
};

}  // namespace zelmo
