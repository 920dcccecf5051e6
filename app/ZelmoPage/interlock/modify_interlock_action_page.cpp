/*
 * Fills the sheet that sets what one interlock program does to one target. The constructor gathers
 * the ids that may be chosen, build lays out the target menu and an action editor, and done moves
 * the editor's entry into the action map that the caller passed by reference. The observables tab
 * and selected drive the flow: a new tab empties selected, and a change of either runs the region
 * in build again, which makes a new editor when the target differs. The caller's map is written
 * only by done and must outlive the sheet.
 */
#include "ZelmoPage/interlock/modify_interlock_action_page.h"

#include "ZelmoPage/interlock/program_list_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/point_rows.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/scenes/operation_screen_2.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

const QStringList kOperable = {"Switch",  "Level", "LevelSw", "Ac",  "Hrv",    "Rgbw",
                               "Shutter", "Lock",  "Dehumi",  "Apu", "Chiller"};
// The place in this list is the tab number: an id that starts with "grp" belongs to tab 1, one
// with "int" to tab 4. The order must match kTabs, as targetsOf compares the two numbers.
const QStringList kPrefixes = {"", "grp", "sce", "sch", "int"};
const QString question = QStringLiteral("assets/icons/question.svg");

// The point member is a list of member ids for a group and the target's own id for the other
// kinds, so build has to look inside it only for groups.
bj::object target(const QString& label, const QString& icon, bj::value point) {
  return bj::object{{"label", json::fromQ(label)}, {"icon", json::fromQ(icon)}, {"point", std::move(point)}};
}

}  // namespace

const QStringList ModifyInterlockActionPage::kTabs = {"dev", "group", "scene", "schedule", "interlock"};

ModifyInterlockActionPage::ModifyInterlockActionPage(RefreshHolder* refresh, QString targetId,
                                                     const bj::object& schedule, const bj::object& programs,
                                                     bj::object working, bj::object& actions, QWidget* parent)
    : ProgramEntrySheet(refresh, parent),
      m_target(std::move(targetId)),
      m_working(std::move(working)),
      m_actions(actions) {
  // An entry already stored for this target replaces the working one passed in, so the editor
  // opens with the saved action. It is a copy; edits reach m_actions only through done.
  if (!m_target.isEmpty())
    if (const bj::object* stored = json::getObject(m_actions, json::toStd(m_target))) m_working = *stored;
  selected.set(m_target);
  auto points = std::make_shared<QStringList>();
  // Set before the controller is looked up, so pointIds() and targetsOf() have a list to read, if
  // an empty one, when there is no controller.
  m_pointIds = points;
  if (ZelmoController* c = rsys().current()) {
    // One walk over the held entries; no row is made for any point.
    *points = PointRows::idsWhere(c->model(), [](const bj::object& p) {
      const std::string_view type = PointRows::text(p, "type");
      return kOperable.contains(QLatin1StringView(type.data(), qsizetype(type.size())));
    });
    for (const QString& id : c->model().groupIdList()) {
      const bj::object g = c->model().groupData(id);
      const QString icon = ZelmoIcons::groupIconMap()
                               .value(json::stringOr(g, "icon"))
                               .value_or(QStringLiteral("assets/icons/default_group.svg"));
      const bj::array* members = json::getArray(g, "mp");
      m_targets[json::toStd(id)] = target(json::stringOr(g, "name"), icon, members ? *members : bj::array());
    }
    for (const QString& id : c->model().sceneIdList()) {
      const bj::object s = c->model().sceneData(id);
      const QString icon = ZelmoIcons::sceneIconMap()
                               .value(json::stringOr(s, "icon"))
                               .value_or(QStringLiteral("assets/icons/default_scene.svg"));
      m_targets[json::toStd(id)] = target(json::stringOr(s, "name"), icon, json::fromQ(id));
    }
  }
  // Without schedule programs (no feature, or their read failed) the page offers none.
  if (const bj::object* sched = json::getObject(schedule, "program"))
    for (const auto& m : *sched)
      if (const bj::object* rec = m.value().if_object())
        m_targets[m.key()] =
            target(json::stringOr(*rec, "name"), QStringLiteral("assets/icons/schedule.svg"), bj::string(m.key()));
  for (const auto& m : programs)
    if (const bj::object* rec = m.value().if_object())
      m_targets[m.key()] =
          target(json::stringOr(*rec, "name"), QStringLiteral("assets/icons/interlock.svg"), bj::string(m.key()));
  // A target belongs to one tab, so a new tab drops the choice. Without this the menu of the new
  // tab would be asked to show an id it does not hold.
  connect(&tab, &ObservableBase::changed, this, [this] { selected.set(QString()); });
}

QStringList ModifyInterlockActionPage::targetsOf(int t) const {
  QStringList out = t >= 1 && t <= 4 ? QStringList() : *m_pointIds;
  for (const auto& m : m_targets) {
    const QString id = json::toQ(m.key());
    const QString head = id.left(3);
    // An unknown prefix gives -1, and only an empty id gives 0. So "grp12" has kind 1 and is
    // listed for tab 1 alone, while "abc1" has kind -1 and is appended after the points for tab 0.
    const int kind = int(kPrefixes.indexOf(head));
    if (t >= 1 && t <= 4 ? kind == t : kind <= 0) out.append(id);
  }
  return out;
}

QWidget* ModifyInterlockActionPage::build() {
  ZelmoPage::build();
  const bool adding = m_target.isEmpty();
  QWidget* tabs = nullptr;
  if (adding) {
    tabs = new TabSelection(kTabs, tab);
    tabs->setObjectName(QStringLiteral("targetTabs"));
  }
  auto* content = region([this, adding](KeyedRegion& r) {
    const int t = r.watch(tab);
    const QString chosen = r.watch(selected);
    if (adding) {
      // The menu of a tab is kept while its choice changes: at thousands of points making it
      // again for each choice would cost a walk of them all.
      QWidget* targets = r.child(QStringLiteral("targets#") + QString::number(t), [&] {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        const QString key = kTabs.value(t, kTabs.first());
        line->addWidget(
            ZelmoStyle::text(rsys().getWord(QStringLiteral("select")) + QChar(' ') + rsys().getWord(key) + QChar(':'),
                             ZelmoStyle::std),
            1);
        const ZelmoPopupMenu::Options options{.hintText = rsys().getWord(QStringLiteral("select")),
                                              .isKeyword = false,
                                              .width = std::max(200, width() / 2)};
        ZelmoPopupMenu* menu = nullptr;
        if (t >= 1 && t <= 4) {
          bj::object choices;
          for (const QString& id : targetsOf(t)) choices[json::toStd(id)] = m_targets.at(json::toStd(id));
          menu = new ZelmoPopupMenu(selected, selected.value(), ZelmoPopupMenu::entriesOf(choices), options);
        } else {
          // The points, each read from the point list when drawn.
          menu = new ZelmoPopupMenu(selected, selected.value(),
                                    PointRows::menu(
                                        m_pointIds,
                                        [](const QString& id) {
                                          ZelmoController* c = rsys().current();
                                          return c ? c->model().pointData(id) : nullptr;
                                        },
                                        ZelmoIcons::pointIconMap(), question),
                                    options);
        }
        menu->setObjectName(QStringLiteral("targetMenu"));
        nameByLabel(menu, rsys().getWord(key));
        line->addWidget(menu);
        auto* w = new QWidget;
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(row);
        v->addWidget(programDivider());
        return w;
      });
      // A choice set from outside the menu (a tab's reset) shows in it; its own it shows itself.
      if (auto* menu = targets->findChild<ZelmoPopupMenu*>(QStringLiteral("targetMenu"));
          menu && menu->chosenKey() != chosen)
        menu->choose(chosen);
    }
    // The editor is kept while the target stays the same, so values being set survive another run
    // of the region. It is made anew for another target, or when the QPointer has gone null
    // because the old widget was deleted.
    if (chosen != m_madeFor || (!m_editor && !chosen.isEmpty())) {
      QStringList points;
      // A group is edited through its member points; any other target is passed as a list of one.
      // A group that m_targets does not hold gives an empty list.
      if (chosen.startsWith(QLatin1String("grp"))) {
        const bj::object* rec = json::getObject(m_targets, json::toStd(chosen));
        if (const bj::array* members = rec ? json::getArray(*rec, "point") : nullptr)
          points = json::toStringList(*members);
      } else if (!chosen.isEmpty()) {
        points = {chosen};
      }
      // The tab stays 0 when an existing action is opened, as no tabs are shown then, so the
      // prefix decides for groups: a stored "grp12" still gives kind 1.
      const int kind = chosen.startsWith(QLatin1String("grp")) ? 1 : t;
      m_madeFor = chosen;
      // The count goes into the child key below, so each new editor has a key of its own and is
      // not taken for the one before it.
      ++m_editors;
      m_editor = new OperationScreen2(rsys().current(), points, kind, m_working);
      m_editor->setObjectName(QStringLiteral("actionEditor"));
      // Taken from the editor and not from the stored record, so differences the editor itself
      // makes on loading do not count as changes. It is set once; taking it again from a later
      // editor would hide edits made before.
      if (chosen == m_target && !m_openedEntry) m_openedEntry = m_editor->getActions();
    }
    if (m_editor) r.child(QStringLiteral("editor#") + QString::number(m_editors), [&] { return m_editor.data(); });
  });
  content->setObjectName(QStringLiteral("actionContent"));
  return programEditorColumn(
      tabs, content, [this] { done(); }, 300);
}

bool ModifyInterlockActionPage::hasUnsavedChanges() const {
  if (selected.value() != m_target) return true;
  return m_editor && m_openedEntry && m_editor->getActions() != *m_openedEntry;
}

bool ModifyInterlockActionPage::done() {
  const QString chosen = selected.value();
  // The target being edited is let through, since its own entry is in the map and is to be written
  // over.
  if (!chosen.isEmpty() && m_actions.contains(json::toStd(chosen)) && chosen != m_target) {
    refuse(QStringLiteral("target_alrdy_selected"));
    return false;
  }
  // A value that is no number is said, never left out of the entry unsaid.
  if (const QString problem = m_editor ? m_editor->valueProblem() : QString(); !problem.isEmpty()) {
    // Only an existing editor can report a problem, so m_editor is not null here. findChild gives
    // null if the editor has no such row.
    refuse(QStringLiteral("invalid_input"), problem, m_editor->findChild<QWidget*>(QStringLiteral("row_av")));
    return false;
  }
  bj::object entry = m_editor ? m_editor->getActions() : bj::object();
  if (chosen.isEmpty() || entry.empty()) {
    refuse(QStringLiteral("no_action"));
    return false;
  }
  m_actions[json::toStd(chosen)] = std::move(entry);
  return closeWritten();
}

}  // namespace zelmo
