#include "ZelmoPage/schedules/schedule_action_settings_page.h"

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
  selectedPattern.listen(this, [this](const QString&, const QString& next) { chosen(next); });
}

ModifyScheduleActionPage* ScheduleActionSettingsPage::patternEditor() const { return m_editor; }

bool ScheduleActionSettingsPage::hasUnsavedChanges() const { return m_editor && m_editor->hasUnsavedChanges(); }

bj::object ScheduleActionSettingsPage::patternMap() const {
  const bj::object* patterns = json::getObject(m_document, "pattern");
  return patterns ? *patterns : bj::object{};
}

void ScheduleActionSettingsPage::chosen(const QString& id) {
  if (id.isEmpty()) return;
  m_editorPatterns = patternMap();
  m_editorPattern = id;
  ++m_editorSerial;
  addingPattern = false;
  // The page is read and built again: the keyboard's place goes back to the menu, where the
  // pattern was picked, not to whatever comes next in the window.
  m_focusMenu = true;
  m_documentRefresh.bump();
}

void ScheduleActionSettingsPage::addPattern() {
  {
    // Emptying the choice hides the delete button; it makes no editor.
    selectedPattern.set(QString());
  }
  m_editorPatterns = patternMap();
  m_editorPattern.clear();
  ++m_editorSerial;
  addingPattern = true;
  m_focusEditor = true;
  m_documentRefresh.bump();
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
  col->addWidget(state, 1);
  launch(reload());
  return box;
}

QCoro::Task<void> ScheduleActionSettingsPage::reload() {
  co_await alive(schedules::reread(this, m_reads, load, m_document));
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
  if (m_editorSerial > 0) {
    m_editor = new ModifyScheduleActionPage(m_editorPatterns, m_editorPattern);
    // A new pattern found stored after a save without answer is chosen as any other: the
    // menu and the delete button show it, and an editor of it takes this one's place.
    connect(m_editor, &ModifyScheduleActionPage::foundStored, this, [this](const QString& id) {
      launch([](QPointer<ScheduleActionSettingsPage> self, QString id) -> QCoro::Task<void> {
        // The menu offers it once the document is read with it.
        if (!self) co_return;
        co_await self->reload();
        if (self) self->selectedPattern.set(id);
      }(this, id));
    });
    col->addWidget(m_editor, 1);
    if (std::exchange(m_focusEditor, false)) {
      // The button pressed has gone with the old content: the user goes on with the name.
      QTimer::singleShot(0, m_editor, [editor = QPointer<QWidget>(m_editor)] {
        if (QWidget* name = editor ? editor->findChild<QWidget*>(QStringLiteral("patternName")) : nullptr)
          name->setFocus(Qt::OtherFocusReason);
      });
    }
  } else {
    col->addStretch(1);
  }
  if (!selectedPattern.value().isEmpty()) {
    auto* del = new ZelmoButton(QStringLiteral("delete"), {.callback = [this] { launch(remove()); },
                                                           .color = ZelmoColors::alert,
                                                           .width = 200,
                                                           .height = ZelmoMetrics::largeButtonHeight,
                                                           .labelStyle = ZelmoStyle::buttonLabel});
    del->setObjectName(QStringLiteral("deletePattern"));
    col->addWidget(del, 0, Qt::AlignHCenter);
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
      .after =
          [](const Sent& outcome) {
            if (outcome) rsys().popPage();
          },
      .removes = true,
  }));
}

}  // namespace zelmo
