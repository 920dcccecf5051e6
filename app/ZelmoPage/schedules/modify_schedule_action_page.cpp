/*
 * Edits one schedule pattern, its name and its actions keyed by time, and sends it to the
 * controller as an add or a modify. The entries sit in one shared JSON object that the tiles, the
 * sheet for a single entry and the save all work on; because a plain JSON object announces no
 * change, a bump of tilesRefresh has to follow an edit for the tiles to be drawn again. A save
 * goes from confirmation through validation to sending, and the page closes only on success. When
 * the stored state is read again, the entries stay as typed and the differences from the
 * controller's record are reported.
 */
#include "ZelmoPage/schedules/modify_schedule_action_page.h"

#include "ZelmoPage/schedules/schedule_settings_page.h"

#include <QScrollArea>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "ZelmoLib/commands/program_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoPage/schedules/modify_action_page.h"
#include "ZelmoPage/schedules/schedule_support.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/schedules/schedule_action_tile.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

// "07:30" -> 730; a key that is no time sorts last.
int timeOrder(const QString& key) {
  // The colon is dropped before parsing, so "06:15" gives 615 and sorts ahead of "18:00" with
  // 1800.
  bool ok = false;
  const int n = QString(key).remove(QLatin1Char(':')).toInt(&ok);
  return ok ? n : std::numeric_limits<int>::max();
}

}  // namespace

// The patterns are copied into the member, not moved, because the body still looks up the record
// in the parameter. An id without a record leaves the entries empty.
ModifyScheduleActionPage::ModifyScheduleActionPage(bj::object patterns, QString pattern, QWidget* parent)
    : EditorPage(parent), m_id(std::move(pattern)), m_entries(std::make_shared<bj::object>()), m_patterns(patterns) {
  setObjectName(QStringLiteral("ModifyScheduleActionPage"));
  // Shown inside the pattern screen without a bar of its own; known by that screen's title.
  title = QStringLiteral("act_set");
  if (const bj::object* record = isEditing() ? json::getObject(patterns, json::toStd(m_id)) : nullptr) {
    name.set(json::stringOr(*record, "name"));
    if (const bj::object* action = json::getObject(*record, "action")) *m_entries = *action;
  }
  // The baseline for unsaved changes is taken after the record is loaded; taken earlier, merely
  // opening an existing pattern would count as an edit.
  m_openedName = name.value();
  m_openedEntries = *m_entries;
}

// Compares values instead of keeping a dirty flag, so undoing an edit by hand makes the page
// unchanged again. JSON object equality ignores key order: deleting an entry and adding the same
// one back is no change.
bool ModifyScheduleActionPage::hasUnsavedChanges() const {
  return name.value() != m_openedName || *m_entries != m_openedEntries;
}

// The JSON object iterates in insertion order, so an entry added late would otherwise be listed
// last. The stable sort keeps keys that are no time in their stored order at the end.
QStringList ModifyScheduleActionPage::orderedTimes() const {
  QStringList keys;
  for (const auto& m : *m_entries) keys.append(json::toQ(m.key()));
  std::stable_sort(keys.begin(), keys.end(),
                   [](const QString& a, const QString& b) { return timeOrder(a) < timeOrder(b); });
  return keys;
}

QWidget* ModifyScheduleActionPage::build() {
  ZelmoPage::build();
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(ZelmoMetrics::pagePadding);
  col->setSpacing(ZelmoMetrics::gapMedium);
  auto* input = new ZelmoTextInput(
      name.value(), &name, {.counter = true, .hasElevation = true, .hintText = QStringLiteral("name"), .length = 30});
  input->setObjectName(QStringLiteral("patternName"));
  col->addWidget(input);

  auto* head = new QWidget;
  auto* row = new QHBoxLayout(head);
  row->setContentsMargins(4, 4, 4, 0);
  row->addWidget(ZelmoStyle::text(rsys().getWord(QStringLiteral("act_of_the_day")), ZelmoStyle::title), 1);
  // An empty time asks the editor for a new entry; the tiles pass their own time instead.
  auto* add = new StdIconButton(
      QStringLiteral("assets/icons/add.svg"), [this] { openEditor(QString()); }, 26, ZelmoColors::active);
  add->setObjectName(QStringLiteral("addEntry"));
  add->setAccessibleName(rsys().getWord(QStringLiteral("add_act_of_the_day")));
  row->addWidget(add);
  col->addWidget(head);

  auto* tiles = region([this](KeyedRegion& r) {
    r.watch(tilesRefresh);
    for (const QString& t : orderedTimes()) {
      // An entry whose value is not an object still gets a tile, built from an empty object, so it
      // stays visible and can be deleted.
      const bj::object* entry = json::getObject(*m_entries, json::toStd(t));
      const bj::object shown = entry ? *entry : bj::object{};
      // A changed entry is a new tile; an unchanged one stays.
      r.child(t + QChar('\n') + json::writeQ(shown), [&] {
        return new ScheduleActionTile(
            shown, [this, t] { deleteEntry(t); }, [this, t] { openEditor(t); }, t);
      });
    }
  });
  tiles->setObjectName(QStringLiteral("entryTiles"));
  tiles->setTrailingStretch(true);  // few tiles stand at the top at their own height
  col->addWidget(schedules::verticalScroll(tiles), 1);
  col->addWidget(schedules::divider());
  auto* saveButton = new ZelmoButton(QStringLiteral("save"), {.callback = [this] { launch(save()); },
                                                              .color = ZelmoColors::active,
                                                              .width = 200,
                                                              .height = ZelmoMetrics::largeButtonHeight,
                                                              .labelStyle = ZelmoStyle::buttonLabel});
  saveButton->setObjectName(QStringLiteral("savePattern"));
  col->addWidget(saveButton, 0, Qt::AlignHCenter);
  return box;
}

ModifyActionDayPage* ModifyScheduleActionPage::openEditor(const QString& time) {
  // The editor receives the shared pointer itself, so it works on this page's entries and not on a
  // copy, and they live as long as either holds them.
  auto* editor = new ModifyActionDayPage(tilesRefresh, m_entries, time);
  // The lambda captures nothing and takes its values as parameters: a coroutine's parameters are
  // kept in its frame, while captures would die with the temporary lambda. The editor is returned
  // without waiting for the sheet to close.
  launch([](QPointer<ModifyScheduleActionPage> self, QWidget* editor) -> QCoro::Task<void> {
    if (!self) co_return;
    co_await ZelmoBottomSheet::show(
        self, {.content = editor,
               .heightFactor = ZelmoMetrics::sheetTall,
               .leftTitle = ZelmoStyle::text(rsys().getWord(QStringLiteral("add_act_of_the_day")), ZelmoStyle::title)});
  }(this, editor));
  return editor;
}

void ModifyScheduleActionPage::deleteEntry(const QString& time) {
  // stable_erase keeps the order of the remaining entries, where a plain erase would move the last
  // one into the gap. The time may belong to the callback of a tile that the bump removes, so it
  // must not be used after the bump.
  m_entries->stable_erase(json::toStd(time));
  tilesRefresh.bump();
}

QCoro::Task<void> ModifyScheduleActionPage::save() {
  if (isSending()) co_return;  // a request of this page is still out
  if (co_await alive(ZelmoDialog::confirm(this, QStringLiteral("conf_save"))) != true) co_return;
  // Snapshots taken after the confirmation: validation and sending see the same values even if the
  // fields change while the request is out.
  const QString n = name.value();
  const QString id = m_id;
  const bj::object entries = *m_entries;
  co_await alive(editFlow({
      .validate = [n, empty = entries.empty()]() -> QCoro::Task<QString> {
        // A name of blanks only counts as missing, and a missing name is reported before missing
        // actions.
        if (n.trimmed().isEmpty()) co_return QStringLiteral("no_name");
        co_return empty ? QStringLiteral("no_action") : QString();
      },
      .send = [id, n, entries]() -> QCoro::Task<Sent> {
        // The shared pointer keeps the controller alive across the awaited command, even if the
        // current controller changes meanwhile.
        std::shared_ptr<ZelmoController> c = rsys().currentShared();
        if (!c) co_return Sent::notSent(QString::fromLatin1(not_sent::kOffline));
        if (!id.isEmpty()) co_return co_await c->programs().modifyActions(id, {n, entries});
        // The add answers with a string, which is dropped so that both branches return the same
        // type.
        co_return (co_await c->programs().addActions({n, entries})).then([](QString) { return Done{}; });
      },
      // The program list shows the pattern's times under each program that runs it.
      .reread = ScheduleSettingsPage::rereadBeside(this),
      .after =
          [](const Sent& outcome) {
            if (outcome) rsys().popPage();
          },
  }));
}

NameCheck ModifyScheduleActionPage::names() const {
  // The callbacks may run after the page is gone, hence the guarded pointer. They read the members
  // when called, so they use the patterns and id of the latest reread.
  QPointer<const ModifyScheduleActionPage> self = this;
  return NameCheck([self] { return self ? self->name.value() : QString(); },
                   [self] { return self ? schedules::otherNames(&self->m_patterns, self->m_id) : QStringList(); });
}

QCoro::Task<StoredRead> ModifyScheduleActionPage::readStored() {
  Outcome<bj::object> read = co_await alive(schedules::readDocument());
  if (!read || read->empty()) co_return std::nullopt;
  // A new pattern that the controller made is found by its name and actions: the editor
  // edits it from now on, so that a second save changes it rather than making it again.
  if (!isEditing())
    if (const bj::object* patterns = json::getObject(*read, "pattern"))
      for (const auto& [pid, p] : *patterns) {
        const bj::object* rec = p.if_object();
        const bj::object* action = rec ? json::getObject(*rec, "action") : nullptr;
        // Name and actions must both match; the first such record wins.
        if (rec && json::stringOr(*rec, "name") == name.value() && action && *action == *m_entries) {
          m_id = json::toQ(pid);
          // Stored as entered: nothing of it is left unsaved.
          m_openedName = name.value();
          m_openedEntries = *m_entries;
          Q_EMIT foundStored(m_id);
          break;
        }
      }
  // Copied before the member is replaced, because the comparison below needs the record as it was
  // known before this read.
  const bj::object before = m_patterns;
  if (const bj::object* patterns = json::getObject(*read, "pattern")) m_patterns = *patterns;
  if (!isEditing()) co_return QList<HeldDifference>{};
  const bj::object* known = json::getObject(before, json::toStd(m_id));
  const bj::object* held = json::getObject(m_patterns, json::toStd(m_id));
  // The pattern is no longer stored: reported as a single difference in the name, with nothing on
  // the controller's side.
  if (!held) co_return QList<HeldDifference>{{QStringLiteral("name"), QString(), name.value()}};
  const bj::object entered{{"name", json::fromQ(name.value())}, {"action", *m_entries}};
  // The actions time by time, each in the words its tile says.
  const auto actionWords = [](const bj::value& v) {
    QStringList times;
    if (const bj::object* byTime = v.if_object())
      for (const auto& [time, entry] : *byTime) {
        // An entry "07:30" with the words "a" and "b" reads "07:30 a, b"; one without words shows
        // its time alone.
        const bj::object* e = entry.if_object();
        const QStringList said = e ? ScheduleActionTile::spokenOf(ScheduleActionTile::itemsOf(*e)) : QStringList();
        times << (said.isEmpty() ? json::toQ(time)
                                 : json::toQ(time) + QLatin1Char(' ') + said.join(QStringLiteral(", ")));
      }
    // Sorted so that the same entries stored in another order give the same text.
    times.sort();
    return times.join(QStringLiteral("; "));
  };
  co_return jsonDifferences(*held, entered, known ? *known : bj::object(),
                            {{"name", QStringLiteral("name")}, {"action", QStringLiteral("action"), actionWords}});
}

}  // namespace zelmo
