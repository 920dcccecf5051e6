/*
 * Lists the scenes the account may edit, opens the editor for one of them or for a new one, and
 * builds the scene tab. A bump of `listRefresh` starts `reload`, which has the controller read its
 * scenes and sets `load`; the list region watches both and draws its rows from the model, not from
 * a copy. `rereadAndFocus` is the same path with a request left in three fields, which the next
 * finished read takes up to move the keyboard.
 */
#include "ZelmoPage/scenes/scene_settings_page.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoPage/scenes/modify_scene_settings.h"
#include "ZelmoWidget/equipment/scene_screen.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/scenes/program_list.h"
#include "ZelmoWidget/shell/tab_title.h"

namespace zelmo {

namespace bj = boost::json;

SceneSettingsPage::SceneSettingsPage(QWidget* parent) : ZelmoPageWithSideMenu(parent) {
  title = QStringLiteral("scene");
  auto* back = new StdIconButton(QStringLiteral("assets/icons/arrow_left.svg"), [this] { Navigator::pop(this); },
                                 {.size = 24, .color = ZelmoColors::fontBlack});
  back->setObjectName(QStringLiteral("backButton"));
  leading = back;
  setLent(back);
  auto* add = new StdIconButton(QStringLiteral("assets/icons/add.svg"), [this] { openEditor(std::nullopt); },
                                {.color = ZelmoColors::active});
  add->setObjectName(QStringLiteral("addButton"));
  actions = {add};
  setLent(add);
  connect(&listRefresh, &ObservableBase::changed, this, [this] { launch(reload()); });
}

// The bump starts `reload` at once through the connection made in the constructor, so the request
// and the ids listed so far have to be in place before it; taken later, the old ids could already
// include the new scene.
void SceneSettingsPage::rereadAndFocus(std::optional<QString> id) {
  m_focusAfterRead = true;
  m_focusId = std::move(id);
  m_listedBefore = listedIds();
  listRefresh.bump();
}

// Rows are found by the object name `sceneButtonList` gives them. A scene that has no row, such as
// one just deleted, leaves the keyboard on the list.
QWidget* SceneSettingsPage::listFocus(const std::optional<QString>& id) const {
  if (id)
    if (auto* row = findChild<QWidget*>(QStringLiteral("scene_") + *id)) return row;
  return findChild<QWidget*>(QStringLiteral("sceneList"));
}

QWidget* SceneSettingsPage::build() {
  QWidget* w = ZelmoPageWithSideMenu::build();
  launch(reload());
  return w;
}

QCoro::Task<void> SceneSettingsPage::reload() {
  // A list that could not be read stays unread until a read succeeds: a Retry while the link
  // is down does not show what was held before as if it had been read.
  const bool wasFailed = load.value() == int(Load::Failed);
  // This overwrites the state that `wasFailed` was just taken from, so the two may not change
  // places.
  load.set(int(Load::Running));
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  // A re-read that fails leaves the connection's list as it is; the list shows it, unless
  // what it holds was never read, or the list said it could not be read. An unanswered one
  // may hide a change: it shows none.
  Sent read = Sent::answered({});
  if (c) {
    read = co_await alive(c->equipment().updateScene());
  }
  // A refused read after a good one gives Done and keeps the rows; the same refusal while the
  // state was Failed, or while the model's scenes are unread, gives Failed. An unknown outcome
  // gives Failed in either case.
  const bool failed = read.isUnknown() || (!read && (wasFailed || c->model().scenesUnread()));
  load.set(int(failed ? Load::Failed : Load::Done));
  // Taking the request clears it, so a later Retry or bump does not pull the keyboard away again.
  if (!std::exchange(m_focusAfterRead, false)) co_return;
  std::optional<QString> id = std::exchange(m_focusId, std::nullopt);
  // An added scene has no id to pass, so it is found by comparison: with 1 and 2 listed before and
  // 1, 2 and 5 now, 5 gets the keyboard. After a delete nothing is new and the list gets it.
  if (!id && !failed)
    for (const QString& listed : listedIds())
      if (!m_listedBefore.contains(listed)) id = listed;
  // (after the rows were made)
  QTimer::singleShot(0, this, [this, id] { moveFocus(listFocus(id)); });
}

QStringList SceneSettingsPage::listedIds() const {
  ZelmoController* c = rsys().current();
  if (!c) return {};
  const QString own = c->accountId();
  const QString cls = c->model().accountClass();
  QStringList ids;
  for (const QString& id : c->model().sceneIdList()) {
    const QString owner = json::stringOr(c->model().sceneData(id), "owner");
    if (owner == own || owner == cls) ids.append(id);
  }
  return ids;
}

QList<QWidget*> SceneSettingsPage::contentPages() {
  auto* list = new KeyedRegion([this](KeyedRegion& r) { sceneButtonList(r); });
  list->setObjectName(QStringLiteral("sceneList"));
  return {list};
}

QWidget* SceneSettingsPage::sceneButtonList(KeyedRegion& r) {
  const Load state = Load(r.watch(load));
  r.watch(listRefresh);
  if (state != Load::Done) {
    ProgramList::loadStateChild(r, state == Load::Running, [this] { launch(reload()); });
    return nullptr;
  }
  ZelmoController* c = rsys().current();
  // Without a controller `listedIds` is empty, so `c` is not used in the loop.
  for (const QString& id : listedIds()) {
    const bj::object scene = c->model().sceneData(id);
    const QString name = json::stringOr(scene, "name");
    const QString icon = json::stringOr(scene, "icon");
    // The key carries all that the row shows, so a new name or icon gives a new key. The builder
    // refers to loop variables and has to run within this call.
    r.child(id + QChar('\n') + name + QChar('\n') + icon, [&] {
      const QString asset =
          ZelmoIcons::sceneIconMap().value(icon).value_or(QStringLiteral("assets/icons/question.svg"));
      auto* b = new ZelmoTextButton(name, {.leading = new IconView(asset, QSize(30, 30)),
                                           .chevron = true,
                                           .onTap = [this, id] { openEditor(id); },
                                           .maxLines = 1});
      b->setObjectName(QStringLiteral("scene_") + id);
      b->setMinimumHeight(50);
      return new Frame({b}, {.margin = QMargins(0, 4, 0, 4)});
    });
  }
  return nullptr;
}

// The editor gets this page's `listRefresh`; its bump after a save or delete is what runs `reload`
// here.
void SceneSettingsPage::openEditor(std::optional<QString> id) {
  rsys().popPage();
  rsys().pushPage(new ModifySceneSettingsPage(&listRefresh, std::move(id)));
}

ScenePage::ScenePage(QWidget* parent) : ZelmoPage(parent) {
  setObjectName(QStringLiteral("scenePage"));
  // No title bar: the tab's word heads the page.
  title = QStringLiteral("scene");
}

QWidget* ScenePage::build() {
  ZelmoPage::build();
  watchConnectionStatus();
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(10, 0, 10, 0);
  col->setSpacing(ZelmoMetrics::gapSmall);
  col->addWidget(new TabTitle(QStringLiteral("assets/icons/tab_scene_default.svg"), rsys().getWord(title)));
  col->addWidget(new SceneScreen(rsys().currentShared(), sceneRefresh), 1);
  return box;
}

}  // namespace zelmo
