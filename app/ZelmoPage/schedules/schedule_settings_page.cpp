#include "ZelmoPage/schedules/schedule_settings_page.h"

#include <QApplication>
#include <QLabel>
#include <QFrame>
#include <QHBoxLayout>

#include "ZelmoLib/commands/program_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoPage/schedules/modify_schedule_page.h"
#include "ZelmoPage/schedules/schedule_action_settings_page.h"
#include "ZelmoPage/schedules/schedule_support.h"
#include "ZelmoPage/shell/page_table.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/scenes/program_list.h"
#include "ZelmoWidget/schedules/schedule_rows.h"

namespace zelmo {

namespace bj = boost::json;

ScheduleSettingsPage::ScheduleSettingsPage(QWidget* parent) : ZelmoPageWithSideMenu(parent) {
  title = QStringLiteral("schedule");
  auto* back = new StdIconButton(QStringLiteral("assets/icons/arrow_left.svg"), [this] { Navigator::pop(this); },
                                 {.size = 24, .color = ZelmoColors::fontBlack});
  back->setObjectName(QStringLiteral("backButton"));
  leading = back;
  setLent(back);
  connect(&listRefresh, &ObservableBase::changed, this, [this] { launch(reload()); });
}

QWidget* ScheduleSettingsPage::build() {
  QWidget* w = ZelmoPageWithSideMenu::build();
  launch(reload());
  return w;
}

QCoro::Task<void> ScheduleSettingsPage::reload() { co_await alive(schedules::reread(this, m_reads, load, m_document)); }

QList<QWidget*> ScheduleSettingsPage::contentPages() {
  auto* patterns =
      new ZelmoTextButton(QStringLiteral("act_set"), {.chevron = true, .onTap = [this] { openPatterns(); }});
  patterns->setObjectName(QStringLiteral("act_set"));
  auto* calendars =
      new ZelmoTextButton(QStringLiteral("cal_set"), {.chevron = true, .onTap = [this] { openCalendars(); }});
  calendars->setObjectName(QStringLiteral("cal_set"));

  auto* heading = new QWidget;
  auto* row = new QHBoxLayout(heading);
  row->setContentsMargins(12, 12, 4, 4);
  row->addWidget(ZelmoStyle::text(rsys().getWord(QStringLiteral("program")), ZelmoStyle::title), 1);
  auto* add = new StdIconButton(
      QStringLiteral("assets/icons/add.svg"), [this] { openProgram(std::nullopt); }, 26, ZelmoColors::active);
  add->setObjectName(QStringLiteral("addProgram"));
  add->setAccessibleName(rsys().getWord(QStringLiteral("add_sched")));
  row->addWidget(add);
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setStyleSheet(QStringLiteral("color:%1").arg(ZelmoColors::lightGray.name()));

  auto* programs = new KeyedRegion([this](KeyedRegion& r) { programTiles(r); });
  programs->setObjectName(QStringLiteral("programList"));
  connect(programs, &KeyedRegion::rebuilt, this, [this, programs] { keepFocus(*programs); });
  // A list made anew (the page built again) has had its first build already; it shows on
  // the next turn.
  QMetaObject::invokeMethod(
      programs, [this, programs] { keepFocus(*programs); }, Qt::QueuedConnection);
  return {patterns, calendars, heading, line, programs};
}

void ScheduleSettingsPage::programTiles(KeyedRegion& r) {
  const Load state = Load(r.watch(load));
  const bj::object* programs = json::getObject(m_document, "program");
  // Read again while its tiles show: they stay until the new reading is in, and so does
  // the keyboard focus on them.
  const bool rereading = state == Load::Running && programs && !programs->empty();
  if (state != Load::Done && !rereading) {
    ProgramList::loadStateChild(r, state == Load::Running, [this] { launch(reload()); });
    return;
  }
  if (rereading) ProgramList::readingChild(r);
  if (state == Load::Done) m_tileReading = m_reads;
  if (!programs) return;
  for (const auto& [k, v] : *programs) {
    const bj::object* program = v.if_object();
    if (!program) continue;
    const QString id = json::toQ(k);
    // A record without a text name shows its id; one without a boolean "exec" shows off.
    const QString name = json::getString(*program, "name").value_or(id);
    const bool exec = json::getBool(*program, "exec").value_or(false);
    // A tile shows one reading: the switch shows what that reading stored, also after a
    // refused toggle.
    r.child(id + QChar('\n') + name + QChar('\n') + (exec ? u'1' : u'0') + QChar('\n') + QString::number(m_tileReading),
            [&] {
              auto* sw = new StdSwitch([this, id](bool on) { launch(enableProgram(id, on)); }, exec);
              sw->setObjectName(QStringLiteral("enable_") + id);
              sw->setAccessibleName(readableControllerText(name));
              auto* tile = new NameRow(name, {}, sw, [this, id] { openProgram(id); });
              tile->setObjectName(QStringLiteral("program_") + id);
              // When it runs, on this page rather than a page deeper.
              const QStringList times = schedules::programTimes(*program, m_document);
              if (times.isEmpty()) return new Frame({tile}, {.margin = QMargins(0, 4, 0, 4)});
              auto* when =
                  ZelmoStyle::text(times.join(QLatin1Char('\n')), ZelmoStyle::message.withColor(ZelmoColors::fontGray));
              when->setObjectName(QStringLiteral("times_") + id);
              when->setTextFormat(Qt::PlainText);
              when->setWordWrap(true);
              when->setContentsMargins(10, 0, 10, 6);
              tile->setAccessibleDescription(times.join(QStringLiteral("; ")));
              return new Frame({tile, when}, {.margin = QMargins(0, 4, 0, 4)});
            });
  }
}

void ScheduleSettingsPage::focusSaved(const QString& id, const QString& name) {
  m_focusProgram = id;
  m_focusName = id.isEmpty() ? name : QString();
  m_focusOrder.clear();
  // The row that opens the program, not its switch: the next Space there must not switch
  // the program just saved off.
  m_focusRow = true;
}

ScheduleSettingsPage* ScheduleSettingsPage::beside(const QWidget* editor) {
  for (QWidget* w = editor ? editor->parentWidget() : nullptr; w; w = w->parentWidget())
    if (auto* list = qobject_cast<ScheduleSettingsPage*>(w)) return list;
  return nullptr;
}

std::function<void()> ScheduleSettingsPage::rereadBeside(const QWidget* editor) {
  return [list = QPointer<ScheduleSettingsPage>(beside(editor))] {
    if (list) list->listRefresh.bump();
  };
}

void ScheduleSettingsPage::keepFocus(KeyedRegion& list) {
  if ((m_focusProgram.isEmpty() && m_focusName.isEmpty()) || Load(load.value()) == Load::Running) return;
  QString program = std::exchange(m_focusProgram, QString());
  const QString named = std::exchange(m_focusName, QString());
  const QStringList order = std::exchange(m_focusOrder, QStringList());
  const QString part = std::exchange(m_focusRow, false) ? QStringLiteral("program_") : QStringLiteral("enable_");
  const bj::object* programs = json::getObject(m_document, "program");
  if (!programs) return;
  // A new program is known by its name until the list gives its id.
  if (program.isEmpty())
    for (const auto& [k, v] : *programs)
      if (const bj::object* rec = v.if_object(); rec && json::stringOr(*rec, "name") == named) program = json::toQ(k);
  // The program itself, else the nearest one after it in the old order, else before it.
  QStringList candidates{program};
  const int at = int(order.indexOf(program));
  for (int i = at + 1; at >= 0 && i < order.size(); ++i) candidates << order.at(i);
  for (int i = at - 1; i >= 0; --i) candidates << order.at(i);
  for (const QString& id : candidates) {
    if (!programs->contains(json::toStd(id))) continue;
    // The tiles of the last build are hidden until they go.
    for (QWidget* w : list.findChildren<QWidget*>(part + id))
      if (w->isVisible()) {
        // (after the notice of the save, while one shows)
        moveFocus(w);
        return;
      }
  }
}

QCoro::Task<void> ScheduleSettingsPage::enableProgram(QString id, bool on) {
  // A switch toggled by keys keeps the focus across the reading of the list that follows.
  if (QWidget* f = QApplication::focusWidget(); f && f->objectName() == QStringLiteral("enable_") + id) {
    m_focusProgram = id;
    m_focusRow = false;
    m_focusOrder.clear();
    if (const bj::object* programs = json::getObject(m_document, "program"))
      for (const auto& [k, v] : *programs) m_focusOrder << json::toQ(k);
  }
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  Sent sent = Sent::notSent(QString::fromLatin1(not_sent::kOffline));
  if (c) {
    sent = co_await alive(c->programs().enableScheduleProgram(id, on));
  }
  // The list shows what the controller keeps, whatever the answer was.
  listRefresh.bump();
  co_await tell(sent, QString());
}

void ScheduleSettingsPage::openProgram(std::optional<QString> id) {
  rsys().popPage();
  rsys().pushPage(new ModifySchedulePage(&listRefresh, id.value_or(QString())));
}

void ScheduleSettingsPage::openPatterns() {
  rsys().popPage();
  rsys().pushPage(new ScheduleActionSettingsPage);
}

void ScheduleSettingsPage::openCalendars() {
  rsys().popPage();
  rsys().pushPage(
      PageTable::make(QStringLiteral("ModifyScheduleCalendarPage2"), {.titleKey = QStringLiteral("cal_set")}));
}

}  // namespace zelmo
