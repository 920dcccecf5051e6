#pragma once
// The group editor: name, icon, members and the two target points of one group, or of a
// new group; saved with one command of the controller's "group" family.
#include <QStringList>
#include <boost/json.hpp>
#include <memory>
#include <optional>

#include "ZelmoLib/selection_map.h"
#include "ZelmoWidget/kit/editor_page.h"
#include "app_export.h"

namespace zelmo {

class GroupSettingsPage;

class ZELMO_EXPORT ModifyGroupSettingsPage : public EditorPage {
  Q_OBJECT
 public:
  // `pointList`: the list page's point list, shared, never copied (none: empty);
  // `pointListLoaded`: whether it is the controller's; until it is, nothing saves. `groups`:
  // the record of the group edited and the names of the others.
  ModifyGroupSettingsPage(std::shared_ptr<const boost::json::object> pointList, bool pointListLoaded,
                          boost::json::object groups, RefreshHolder& listRefresh,
                          std::optional<QString> id = std::nullopt, QWidget* parent = nullptr);

  bool isEdit() const { return m_id.has_value(); }
  bool canSave() const { return m_pointListLoaded; }

  Observable<QString> name;
  Observable<QString> icon;
  // The chosen points: id -> true (an id without an entry, or false, is not chosen).
  Observable<SelectionMap> selection;
  Observable<QString> tempTarget{QStringLiteral("none")};
  Observable<QString> valueTarget{QStringLiteral("none")};

  // The selected points in point-list order, then the stored members the point list does
  // not hold (kept as they were).
  QStringList members() const;
  // The selected points in point-list order: the rows of the member list.
  QStringList listedMembers() const;
  // "none" -> {"label": "none"}, then the points that may be the target.
  boost::json::object tempTargetOptions() const;
  boost::json::object valueTargetOptions() const;

  QCoro::Task<void> save();
  QCoro::Task<void> deleteGroup();
  bool hasUnsavedChanges() const override;

 protected:
  QWidget* build() override;
  // After a save or delete without answer, with the groups read again at the login: the
  // group as the controller holds it (the one the save made, if it did) beside the entries,
  // which stay.
  QCoro::Task<StoredRead> readStored() override;
  // Not the name of another group; one that keeps its stored name is not refused for it.
  NameCheck names() const override;

 private:
  QString usageOf(const QString& id) const;
  // Of `ids`, those the point list holds, each once, in point-list order; worked out from
  // their places in the list, never by a walk of every point.
  QStringList inListOrder(const QStringList& ids) const;
  // The point-list record of `id`, or none.
  const boost::json::object* pointRecord(const QString& id) const;
  void selectionChanged();
  void openMemberSheet();
  // The name, icon, targets and members as the editor holds them.
  QStringList entries() const;
  // The same of a group's record.
  QStringList entriesOf(const boost::json::object& record) const;
  // A save or delete through `editFlow`: made, the groups are read once and the editor closes.
  EditSteps groupSteps(std::function<QCoro::Task<Sent>()> send, bool removes);
  // The group list this editor shows beside, if any.
  GroupSettingsPage* listBeside() const;

  std::shared_ptr<const boost::json::object> m_pointList;
  bool m_pointListLoaded;
  boost::json::object m_groups;
  QPointer<RefreshHolder> m_listRefresh;
  std::optional<QString> m_id;
  boost::json::object m_record;
  QString m_sentName;
  QStringList m_unknownMembers;
  QStringList m_opened;
  QList<QWidget*> m_items;
  bool m_deleting = false;
};

}  // namespace zelmo
