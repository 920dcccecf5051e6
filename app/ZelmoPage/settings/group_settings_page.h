#pragma once
// The controller's groups: a side-menu list that opens the group editor for one group or
// for a new one; the list reads the groups again after each change.
#include <QStringList>
#include <boost/json.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ZelmoLib/latest_task.h"
#include "ZelmoWidget/kit/zelmo_page_with_side_menu.h"
#include "ZelmoWidget/settings/settings_parts.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT GroupSettingsPage : public ZelmoPageWithSideMenu {
  Q_OBJECT
 public:
  explicit GroupSettingsPage(QWidget* parent = nullptr);

  RefreshHolder listRefresh;
  // The editors' point list (id -> {"name", "icon", "usage"}), read once per opening; shared
  // with the editors, which copy none of it.
  std::shared_ptr<const boost::json::object> pointList = std::make_shared<const boost::json::object>();
  Observable<bool> pointListLoaded{false};
  Observable<settings::LoadState> groupLoad{settings::LoadState::Loading};
  // The last read failed after an earlier one succeeded: the groups listed are those of the
  // earlier read, and the list says that they could not be read again.
  Observable<bool> reReadFailed{false};
  QStringList groupIds;

  // Opens the editor of a group, or of a new group with an empty id.
  void openEditor(const QString& groupId);
  // Reads the groups again once an editor beside the list changed them; the keyboard then
  // goes to the row of `id` (a group added: its new row), or to the list.
  void rereadAndFocus(std::optional<QString> id);

 protected:
  QWidget* build() override;
  QList<QWidget*> contentPages() override;

 private:
  QCoro::Task<void> loadPointList();
  QCoro::Task<void> loadGroups();
  QWidget* listFocus(const std::optional<QString>& id) const;
  // What an editor of `groupId` is given of the groups listed: the record of its group, the
  // name of each other one.
  boost::json::object groupsFor(const QString& groupId);
  // The groups' names, taken from the connection when an editor first opens after a read.
  std::vector<std::pair<std::string, QString>> m_groupNames;
  bool m_groupsTaken = false;
  LatestTask m_loads;
  bool m_readOnce = false;
  // Set by `rereadAndFocus`: the next read moves the keyboard.
  bool m_focusAfterRead = false;
  std::optional<QString> m_focusId;
  QStringList m_listedBefore;
};

}  // namespace zelmo
