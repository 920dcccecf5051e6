/*
 * Shows the controller's groups in a side menu and gives the group editor the data it needs.
 * Building the page starts two independent reads: the point list, kept for the editors, and the
 * groups, which fill the menu. A change of listRefresh starts the group read again, and
 * rereadAndFocus takes this path after storing where the keyboard should go. Rows look up their
 * name and icon in the connection by id, so the page itself keeps the ids and a cache of names
 * that is filled when an editor opens.
 */
#include "ZelmoPage/settings/group_settings_page.h"

#include <QLabel>
#include <QTimer>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoPage/settings/modify_group_settings_page.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/entry_list.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;
using settings::LoadState;

GroupSettingsPage::GroupSettingsPage(QWidget* parent) : ZelmoPageWithSideMenu(parent) {
  setObjectName(QStringLiteral("groupSettingsPage"));
  title = QStringLiteral("grp_settings");
  auto* add = new StdIconButton(QStringLiteral("assets/icons/add.svg"), [this] { openEditor(QString()); },
                                {.color = ZelmoColors::active});
  add->setObjectName(QStringLiteral("addGroup"));
  add->setAccessibleName(rsys().getWord(QStringLiteral("add_group")));
  actions = {add};
  setLent(add);
  // The editors are given this same holder, so setting it is how they ask the list for another
  // read.
  listRefresh.listen(this, [this](const qint64&, const qint64&) { launch(loadGroups()); });
}

QWidget* GroupSettingsPage::build() {
  QWidget* frame = ZelmoPageWithSideMenu::build();
  // Neither read waits for the other: the groups can be listed, and an editor opened, before the
  // point list has arrived.
  launch(loadPointList());
  launch(loadGroups());
  return frame;
}

QCoro::Task<void> GroupSettingsPage::loadPointList() {
  ZelmoController* c = rsys().current();
  if (!c) co_return;
  auto points = co_await alive(c->equipment().getPointList());
  if (!points) {
    qCWarning(lcUi) << "group settings: point list not read:" << points.word();
    co_return;
  }
  // A new object replaces the pointer, so whoever holds the earlier list keeps it unchanged. The
  // pointer has to change before pointListLoaded does, or a listener would still find the empty
  // list.
  pointList = std::make_shared<const bj::object>(std::move(*points));
  pointListLoaded.set(true);
}

QCoro::Task<void> GroupSettingsPage::loadGroups() {
  // The shared pointer keeps the controller alive over the wait, as its model is read afterwards.
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c) co_return;
  const LatestTask::Turn turn = m_loads.next();
  groupLoad.set(LoadState::Loading);
  const Sent read = co_await turn(c->equipment().updateGroup());
  if (!read) qCWarning(lcUi) << "group settings: groups not read:" << read.word();
  const bool ok = read.isAnswered();
  // A first read that failed lists nothing: it says so, never that there are no groups.
  const bool focus = std::exchange(m_focusAfterRead, false);
  // Both parts of the focus request are taken out here, so they serve one finished read, failed or
  // not, and a later plain refresh leaves the keyboard where it is.
  std::optional<QString> focusId = std::exchange(m_focusId, std::nullopt);
  if (!ok && !m_readOnce) {
    groupLoad.set(LoadState::Failed);
    if (focus) QTimer::singleShot(0, this, [this] { moveFocus(listFocus(std::nullopt)); });
    co_return;
  }
  // A failed read keeps the groups shown before, marked as not read again.
  reReadFailed.set(!ok && m_readOnce);
  if (ok) {
    m_readOnce = true;
    groupIds = c->model().groupIdList();
    // (the names are taken when an editor opens: ten thousand copies were a long pause here)
    m_groupNames.clear();
    m_groupsTaken = false;
  }
  groupLoad.set(LoadState::Done);
  refresh(refreshProvider);
  if (!focus) co_return;
  // Without a given id, a new group is found by comparing with the ids listed before. The last new
  // one wins: with a, b before and a, c, b, d now, the focus goes to d.
  if (!focusId && ok)
    for (const QString& id : groupIds)
      if (!m_listedBefore.contains(id)) focusId = id;
  // (after the rows were made)
  QTimer::singleShot(0, this, [this, focusId] { moveFocus(listFocus(focusId)); });
}

void GroupSettingsPage::rereadAndFocus(std::optional<QString> id) {
  m_focusAfterRead = true;
  m_focusId = std::move(id);
  m_listedBefore = groupIds;
  // This comes last because the listener starts the read that uses the three fields above, and
  // that read replaces groupIds.
  listRefresh.set(settings::nowMs());
}

QWidget* GroupSettingsPage::listFocus(const std::optional<QString>& id) const {
  if (auto* rows = findChild<EntryList*>(QStringLiteral("groupRows"))) {
    // A missing or unlisted id gives -1; the view then keeps its current row, or takes row 0 when
    // it has none.
    const int row = id ? rows->rowOf(*id) : -1;
    // The list takes the keyboard at the group's row, or where it was.
    rows->view()->setCurrentIndex(
        rows->view()->model()->index(row >= 0 ? row : qMax(0, rows->view()->currentIndex().row()), 0));
    return rows->view();
  }
  // There are no rows after a failed first read or when no group exists, so the region around them
  // is used.
  return findChild<QWidget*>(QStringLiteral("groupList"));
}

bj::object GroupSettingsPage::groupsFor(const QString& groupId) {
  ZelmoController* c = rsys().current();
  if (!c) return {};
  // The names are collected once after a successful read and reused for later editors, until
  // loadGroups clears them.
  if (!m_groupsTaken) {
    m_groupNames.reserve(size_t(groupIds.size()));
    for (const QString& id : groupIds)
      m_groupNames.emplace_back(json::toStd(id), json::stringOr(c->model().groupData(id), "name"));
    m_groupsTaken = true;
  }
  bj::object out;
  out.reserve(m_groupNames.size());
  for (const auto& [id, name] : m_groupNames) out[id] = bj::object{{"name", json::fromQ(name)}};
  if (!groupId.isEmpty()) {
    const std::string id = json::toStd(groupId);
    // With groups 1, 2 and 3 and an editor for 2, the result holds the full record of 2 and just
    // the names of 1 and 3. A new group gets names alone, and an id that is not listed adds
    // nothing.
    if (out.contains(id)) out[id] = c->model().groupData(groupId);
  }
  return out;
}

void GroupSettingsPage::openEditor(const QString& groupId) {
  rsys().popPage();
  rsys().pushPage(new ModifyGroupSettingsPage(pointList, pointListLoaded.value(), groupsFor(groupId), listRefresh,
                                              groupId.isEmpty() ? std::nullopt : std::optional<QString>(groupId)));
}

QList<QWidget*> GroupSettingsPage::contentPages() {
  const bool wide = isWide;
  KeyedRegion* list = settings::loadRegion(
      groupLoad,
      [this, wide](KeyedRegion& r) {
        r.watch(refreshProvider);
        if (r.watch(reReadFailed)) r.child(QStringLiteral("reReadFailed"), reReadFailedNotice);
        if (groupIds.isEmpty()) return;
        // One row a group, read from the connection when it is drawn.
        auto* frame = r.child(QStringLiteral("groups"), [this, wide] {
          auto* rows =
              new EntryList(groupIds,
                            [](const QString& id) -> EntryRow {
                              ZelmoController* c = rsys().current();
                              if (!c) return {QString(), settings::kQuestionIcon};
                              const bj::object g = c->model().groupData(id);
                              return {rsys().getWord(json::stringOr(g, "name")),
                                      settings::assetOf(ZelmoIcons::groupIconMap(), json::stringOr(g, "icon"))};
                            },
                            {.onTap = [this](const QString& id) { openEditor(id); }, .iconWidth = 20});
          // listFocus finds the rows by this name, and the region by "groupList"; a rename here
          // must be made there too.
          rows->setObjectName(QStringLiteral("groupRows"));
          auto* frame = new Frame(
              {rows}, {.margin = {10, 5, 10, 5}, .width = wide ? std::optional<int>(kMenuWidth - 20) : std::nullopt});
          frame->setObjectName(QStringLiteral("groupEntries"));
          return frame;
        });
        // A read again: other groups come and go, the same ones are drawn again.
        if (auto* rows = frame->findChild<EntryList*>()) rows->setKeys(groupIds);
      },
      true, [this] { launch(loadGroups()); });
  list->setObjectName(QStringLiteral("groupList"));
  return {list};
}

}  // namespace zelmo
