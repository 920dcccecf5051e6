#include "ZelmoPage/schedules/schedule_action_settings_page.h"

#include "ZelmoPage/schedules/schedule_settings_page.h"

#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ZelmoLib/commands/program_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoPage/schedules/modify_schedule_action_page.h"
#include "ZelmoPage/schedules/schedule_support.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/editor_slot.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/scenes/program_list.h"

namespace zelmo {

namespace bj = boost::json;

ScheduleActionSettingsPage::ScheduleActionSettingsPage(QWidget* parent) : UnnamedEditorPage(parent) {
  title = QStringLiteral("act_set");
  setObjectName(QStringLiteral("ScheduleActionSettingsPage"));
  connect(&m_documentRefresh, &ObservableBase::changed, this, [this] { launch(reload()); });
  m_slot = new EditorSlot(this);
  selectedPattern.listen(this, [this](const QString& before, const QString& next) {
    if (!m_choosing) chosen(before, next);
  });
}

ModifyScheduleActionPage* ScheduleActionSettingsPage::patternEditor() const {
  return qobject_cast<ModifyScheduleActionPage*>(m_slot->editor());
}

bool ScheduleActionSettingsPage::hasUnsavedChanges() const {
  const ModifyScheduleActionPage* shown = patternEditor();
  return shown && shown->hasUnsavedChanges();
}

bj::object ScheduleActionSettingsPage::patternMap() const {
  const bj::object* patterns = json::getObject(m_document, "pattern");
  return patterns ? *patterns : bj::object{};
}

void ScheduleActionSettingsPage::showChoice(const QString& id) {
  m_choosing = true;
  selectedPattern.set(id);
  m_choosing = false;
  if (m_menu) m_menu->choose(id);
}

void ScheduleActionSettingsPage::chosen(const QString& before, const QString& id) {
  if (id.isEmpty()) return;
  // The pattern shown goes only once its edits may; its editor is made of the pattern as
  // read again now.
  m_slot->clear(
      [this, id] {
        m_pending = id;
        addingPattern = false;
        // The page is read and built again: the keyboard's place goes back to the menu, where
        // the pattern was picked, not to whatever comes next in the window.
        m_focusMenu = true;
        m_documentRefresh.bump();
      },
      [this, before] { showChoice(before); });
}

void ScheduleActionSettingsPage::addPattern() {
  m_slot->clear([this] {
    // Emptying the choice hides the delete button; it makes no editor.
    showChoice(QString());
    m_pending = QString();
    addingPattern = true;
    m_focusEditor = true;
    m_documentRefresh.bump();
  });
}

void ScheduleActionSettingsPage::showPending() {
  if (!m_pending || load.value() != int(Load::Done)) return;
  const QString id = *std::exchange(m_pending, std::nullopt);
  m_slot->replace([this, id] {
    auto* editor = new ModifyScheduleActionPage(patternMap(), id);
    // A new pattern found stored after a save without answer is chosen as any other: the
    // menu and the delete button show it once the document is read with it, and the editor,
    // which edits it from now on, stays.
    connect(editor, &ModifyScheduleActionPage::foundStored, this, [this](const QString& found) {
      launch([](QPointer<ScheduleActionSettingsPage> self, QString found) -> QCoro::Task<void> {
        if (!self) co_return;
        self->addingPattern = false;
        self->showChoice(found);
        co_await self->reload();
      }(this, found));
    });
    if (std::exchange(m_focusEditor, false)) {
      // The button pressed has gone with the old content: the user goes on with the name.
      QTimer::singleShot(0, editor, [editor = QPointer<QWidget>(editor)] {
        if (QWidget* name = editor ? editor->findChild<QWidget*>(QStringLiteral("patternName")) : nullptr)
          name->setFocus(Qt::OtherFocusReason);
      });
    }
    return editor;
  });
}

QWidget* ScheduleActionSettingsPage::build() {
  ZelmoPage::build();
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  auto* state = region([this](KeyedRegion& r) {
    const Load s = Load(r.watch(load));
    if (s != Load::Done) {
      ProgramList::loadStateChild(r, s == Load::Running, [this] { launch(reload()); });
      return;
    }
    // Each reading shows anew: the menu's choices come from it.
    r.child(QStringLiteral("content#") + QString::number(m_reads), [this] { return content(); });
  });
  state->setObjectName(QStringLiteral("patternPage"));
  col->addWidget(state);
  col->addWidget(m_slot, 1);
  // The delete button of the pattern chosen, under its editor.
  auto* del = new ZelmoButton(QStringLiteral("delete"), {.callback = [this] { launch(remove()); },
                                                         .color = ZelmoColors::alert,
                                                         .width = 200,
                                                         .height = ZelmoMetrics::largeButtonHeight,
                                                         .labelStyle = ZelmoStyle::buttonLabel});
  del->setObjectName(QStringLiteral("deletePattern"));
  col->addWidget(del, 0, Qt::AlignHCenter);
  auto showDelete = [this, del] {
    del->setVisible(load.value() == int(Load::Done) && !selectedPattern.value().isEmpty());
  };
  bind(selectedPattern, del, [showDelete](const QString&) { showDelete(); });
  bind(load, del, [showDelete](int) { showDelete(); });
  launch(reload());
  return box;
}

QCoro::Task<void> ScheduleActionSettingsPage::reload() {
  co_await alive(schedules::reread(this, m_reads, load, m_document));
  showPending();
}

QCoro::Task<StoredRead> ScheduleActionSettingsPage::readStored() {
  co_await alive(reload());
  if (load.value() != int(Load::Done)) co_return std::nullopt;
  co_return QList<HeldDifference>{};
}

QWidget* ScheduleActionSettingsPage::content() {
  auto* page = new QWidget;
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  // The back arrow went with the previous reading's app bar.
  setBackButton();
  appBar = createAppBar(titleLabel(), {.leading = leading});
  col->addWidget(appBar);
  if (!addingPattern) {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(ZelmoMetrics::pagePadding);
    std::vector<PopupMenuEntry> entries;
    for (const auto& [id, p] : patternMap()) {
      const bj::object* rec = p.if_object();
      entries.push_back({json::toQ(id), rec ? json::stringOr(*rec, "name") : json::toQ(id)});
    }
    auto* menu = new ZelmoPopupMenu(
        selectedPattern, selectedPattern.value(), std::move(entries),
        {.hintText = rsys().getWord(QStringLiteral("sel_action")), .isKeyword = false, .width = 250});
    menu->setObjectName(QStringLiteral("patternMenu"));
    m_menu = menu;
    nameByLabel(menu, rsys().getWord(QStringLiteral("act_set")));
    if (std::exchange(m_focusMenu, false))
      QMetaObject::invokeMethod(
          menu, [menu] { menu->button()->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
    row->addWidget(menu);
    row->addStretch(1);
    auto* add = new StdIconButton(
        QStringLiteral("assets/icons/add.svg"), [this] { addPattern(); }, 26, ZelmoColors::active);
    add->setObjectName(QStringLiteral("addPattern"));
    add->setAccessibleName(rsys().getWord(QStringLiteral("add_act_set")));
    row->addWidget(add);
    col->addWidget(header);
    col->addWidget(schedules::divider());
  }
  return page;
}

QCoro::Task<void> ScheduleActionSettingsPage::remove() {
  if (isSending()) co_return;  // a request of this page is still out
  const QString id = selectedPattern.value();
  if (id.isEmpty()) co_return;
  const bj::object patterns = patternMap();
  const bj::object* pattern = json::getObject(patterns, json::toStd(id));
  if (co_await alive(ZelmoDialog::confirmDelete(this, QStringLiteral("conf_del_pattern"),
                                                pattern ? json::stringOr(*pattern, "name") : id)) != true)
    co_return;
  co_await alive(editFlow({
      .send = [id]() -> QCoro::Task<Sent> {
        std::shared_ptr<ZelmoController> c = rsys().currentShared();
        if (!c) co_return Sent::notSent(QString::fromLatin1(not_sent::kOffline));
        co_return co_await c->programs().deleteActions(id);
      },
      .reread = ScheduleSettingsPage::rereadBeside(this),
      .after =
          [](const Sent& outcome) {
            if (outcome) rsys().popPage();
          },
      .removes = true,
  }));
}

}  // namespace zelmo
