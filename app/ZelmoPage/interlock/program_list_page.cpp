#include "ZelmoPage/interlock/program_list_page.h"

#include <QTimer>

#include <QFrame>
#include <algorithm>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoWidget/interlock/program_tile.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/keyed_region.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/page_regions.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/scenes/program_list.h"

namespace zelmo {

namespace bj = boost::json;

QFrame* programDivider(Qt::Orientation orientation) {
  auto* line = new QFrame;
  line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
  line->setStyleSheet(QStringLiteral("color:%1").arg(ZelmoColors::lightGray.name()));
  return line;
}

namespace {

// The column of a condition or action sheet: its rows are made as the choices above them are
// made, after Done; Tab follows what the column shows, top to bottom, Done last.
class EditorColumn : public QWidget {
 public:
  EditorColumn() {
    setTabOrderer(this, [this] { tabInShownOrder({this}); });
  }

 protected:
  bool focusNextPrevChild(bool next) override {
    tabInShownOrder({this});
    return QWidget::focusNextPrevChild(next);
  }
};

}  // namespace

QWidget* programEditorColumn(QWidget* head, QWidget* content, std::function<void()> done, int doneWidth) {
  auto* box = new EditorColumn;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(ZelmoMetrics::cardPadding);
  col->setSpacing(ZelmoMetrics::rowSpacing);
  if (head) col->addWidget(head);
  auto* scroll = scrollArea({}, Qt::Vertical | Qt::Horizontal);
  // The rows keep their height; the room below them stays empty.
  auto* holder = new QWidget;
  auto* holderColumn = new QVBoxLayout(holder);
  holderColumn->setContentsMargins(0, 0, 0, 0);
  holderColumn->addWidget(content);
  holderColumn->addStretch(1);
  scroll->setWidget(holder);
  col->addWidget(scroll, 1);
  col->addWidget(programDivider());
  auto* doneButton = new ZelmoButton(QStringLiteral("done"), {.callback = std::move(done),
                                                              .color = ZelmoColors::active,
                                                              .width = doneWidth,
                                                              .height = ZelmoMetrics::largeButtonHeight,
                                                              .labelStyle = ZelmoStyle::buttonLabel});
  doneButton->setObjectName(QStringLiteral("done"));
  col->addWidget(doneButton, 0, Qt::AlignHCenter);
  return box;
}

ProgramListPage::ProgramListPage(const QString& titleKey, const char* flag, QWidget* parent)
    : ZelmoPageWithSideMenu(parent), m_flag(flag) {
  title = titleKey;
  auto* back = new StdIconButton(QStringLiteral("assets/icons/arrow_left.svg"), [this] { Navigator::pop(this); },
                                 {.size = 24, .color = ZelmoColors::fontBlack});
  back->setObjectName(QStringLiteral("backButton"));
  leading = back;
  setLent(back);
  // A new program is checked against the programs listed: no editor opens on a list that was
  // never read.
  auto* plus = new StdIconButton(QStringLiteral("assets/icons/add.svg"),
                                 [this] {
                                   if (m_loadedOnce) add();
                                 },
                                 {.color = ZelmoColors::active});
  plus->setObjectName(QStringLiteral("addButton"));
  plus->setEnabled(false);
  connect(&load, &ObservableBase::changed, plus, [this, plus] { plus->setEnabled(m_loadedOnce); });
  actions = {plus};
  setLent(plus);
  connect(&listRefresh, &ObservableBase::changed, this, [this] { launch(reload()); });
}

QWidget* ProgramListPage::build() {
  QWidget* w = ZelmoPageWithSideMenu::build();
  launch(reload());
  return w;
}

QCoro::Task<void> ProgramListPage::reload() { co_await reloadNow(); }

QCoro::Task<bool> ProgramListPage::reloadNow() {
  load.set(int(Load::Running));
  Outcome<bj::object> read = co_await alive(readPrograms());
  // A failed re-read keeps the programs of the last load and lists them, marked.
  reReadFailed.set(!read && m_loadedOnce);
  if (read) {
    programs = std::move(read).value();
    m_loadedOnce = true;
  }
  load.set(int(m_loadedOnce ? Load::Done : Load::Failed));
  co_return read.isAnswered();
}

QList<QWidget*> ProgramListPage::contentPages() {
  auto* list = new KeyedRegion([this](KeyedRegion& r) {
    const Load state = Load(r.watch(load));
    if (state != Load::Done) {
      ProgramList::loadStateChild(r, state == Load::Running, [this] { launch(reload()); });
      return;
    }
    if (r.watch(reReadFailed)) r.child(QStringLiteral("reReadFailed"), reReadFailedNotice);
    for (const auto& m : programs) {
      const QString id = json::toQ(m.key());
      const bj::object* record = m.value().if_object();
      if (!record) continue;
      // Keyed by what the tile shows: a program renamed or switched elsewhere gets a new one.
      const QString name = json::stringOr(*record, "name");
      const bool on = json::isTrue(*record, m_flag);
      r.child(id + QChar('\n') + name + (on ? QStringLiteral("\n1") : QStringLiteral("\n0")), [&] {
        auto* tile = new ProgramTile(
            name, on, [this, id] { openEditor(id); }, [this, id](bool enabled) { launch(enable(id, enabled)); });
        tile->setObjectName(QStringLiteral("program_") + id);
        return tile;
      });
    }
  });
  list->setObjectName(QStringLiteral("programList"));
  return {list};
}

QCoro::Task<void> ProgramListPage::reloadAndFocus(std::optional<QString> id) {
  // A program just made is the one the read brings that was not listed before.
  QStringList before;
  if (!id)
    for (const auto& m : programs) before << json::toQ(m.key());
  const bool read = co_await alive(reloadNow());
  if (!id && read)
    for (const auto& m : programs)
      if (!before.contains(json::toQ(m.key()))) id = json::toQ(m.key());
  // (after the rows were made)
  QTimer::singleShot(0, this, [this, id] { moveFocus(listFocus(id)); });
}

QWidget* ProgramListPage::listFocus(const std::optional<QString>& id) const {
  if (id)
    if (auto* tile = findChild<QWidget*>(QStringLiteral("program_") + *id)) return tile;
  return findChild<QWidget*>(QStringLiteral("programList"));
}

QCoro::Task<void> ProgramListPage::enable(QString id, bool on) {
  const Sent sent = co_await alive(sendEnable(id, on));
  if (sent.isUnknown()) {
    // The controller may have switched the program: the list is read again once the link is
    // back, and no refusal is told.
    if (ZelmoController* c = rsys().current())
      connect(
          c, &ZelmoController::listsReloaded, this, [this] { launch(reload()); }, Qt::SingleShotConnection);
  } else if (sent) {
    if (bj::value* v = programs.if_contains(json::toStd(id)); v && v->is_object()) v->as_object()[m_flag] = on;
    co_return;
  } else if (const bj::value* v = programs.if_contains(json::toStd(id)); v && v->is_object()) {
    // The switch goes back to what the controller keeps.
    const bool held = json::isTrue(v->as_object(), m_flag);
    for (auto* tile : findChildren<ProgramTile*>(QStringLiteral("program_") + id))
      if (tile->enableSwitch()->value() != held) tile->enableSwitch()->state().set(held);
  }
  co_await tell(sent, QString());
}

// ---- ProgramEditor ----------------------------------------------------------------------------

ProgramEditor::ProgramEditor(ProgramListPage* list, std::optional<QString> id, QWidget* parent)
    : EditorPage(parent), m_list(list), m_id(std::move(id)) {
  setTabOrderer(this, [this] { orderTabs(); });
}

const bj::object* ProgramEditor::listed() const {
  return m_list && m_id ? json::getObject(m_list->programs, json::toStd(*m_id)) : nullptr;
}

QStringList ProgramEditor::listedNames() const {
  QStringList names;
  if (m_list)
    for (const auto& m : m_list->programs)
      if (const bj::object* rec = m.value().if_object()) names.append(json::stringOr(*rec, "name"));
  return names;
}

bool ProgramEditor::hasUnsavedChanges() const { return m_opened && entries() != *m_opened; }

void ProgramEditor::buildEditor(const QList<QWidget*>& bodyItems, const QList<QWidget*>& header) {
  // The entries as the editor opened with them, before the user could touch them.
  if (!m_opened) m_opened = entries();
  setBackButton();
  auto* saveButton = new ZelmoTextButton(QStringLiteral("save"),
                                         {.labelStyle = ZelmoStyle::std.withColor(ZelmoColors::active).withWeight(600),
                                          .onTap = [this] { launch(send(false)); }});
  saveButton->setObjectName(QStringLiteral("save"));
  QList<QWidget*> footer;
  if (m_id) {
    auto* line = programDivider();
    auto* del = new ZelmoButton(QStringLiteral("delete"), {.callback = [this] { launch(send(true)); },
                                                           .color = ZelmoColors::alert,
                                                           .width = 200,
                                                           .height = 44,
                                                           .labelStyle = ZelmoStyle::buttonLabel});
    del->setObjectName(QStringLiteral("delete"));
    // Read with the program it deletes.
    if (const bj::object* record = listed())
      del->setAccessibleDescription(readableControllerText(json::stringOr(*record, "name")));
    footer = {line, centredRow(del)};
  }
  QuickBuild([&] { appBar = createAppBar(titleLabel(), {.leading = leading, .actions = {saveButton}}); }, bodyItems,
             header, footer);
  m_header = {appBar};
  for (QWidget* w : header) m_header << w;
  m_body.clear();
  for (QWidget* w : bodyItems) m_body << w;
  m_footer.clear();
  for (QWidget* w : footer) m_footer << w;
}

bool ProgramEditor::focusNextPrevChild(bool next) {
  orderTabs();
  return ZelmoPage::focusNextPrevChild(next);
}

void ProgramEditor::orderTabs() {
  // The body's tiles are made as its regions rebuild, after the bottom button: the order
  // they were made in is not the order on screen.
  QList<QWidget*> parts;
  for (const auto& w : std::as_const(m_header))
    if (w) parts << w;
  for (const auto& w : std::as_const(m_body)) {
    if (!w) continue;
    QList<QWidget*> columns;
    for (QWidget* c : w->findChildren<QWidget*>(QStringLiteral("tabColumn")))
      if (c->isVisible()) columns << c;
    std::sort(columns.begin(), columns.end(),
              [w](QWidget* a, QWidget* b) { return a->mapTo(w, QPoint()).x() < b->mapTo(w, QPoint()).x(); });
    if (columns.isEmpty())
      parts << w;
    else
      parts << columns;
  }
  for (const auto& w : std::as_const(m_footer))
    if (w) parts << w;
  tabInShownOrder(parts);
}

QCoro::Task<void> ProgramEditor::send(bool remove) {
  // Nothing goes out while an unanswered request leaves the program unknown.
  QPointer<ProgramEditor> self = this;
  if (!(co_await readyToSave()) || !self) co_return;
  co_await (remove ? self->remove() : self->save());
}

NameCheck ProgramEditor::names() const {
  QPointer<const ProgramEditor> self = this;
  return NameCheck([self] { return self ? self->m_sentName : QString(); },
                   [self] {
                     QStringList others;
                     if (self && self->m_list)
                       for (const auto& [id, p] : self->m_list->programs)
                         if (const bj::object* rec = p.if_object();
                             rec && (!self->m_id || json::toQ(id) != *self->m_id))
                           others << json::stringOr(*rec, "name");
                     return others;
                   },
                   [self] {
                     const bj::object* rec = self ? self->listed() : nullptr;
                     return rec ? json::stringOr(*rec, "name") : QString();
                   });
}

EditSteps ProgramEditor::programSteps(std::function<QCoro::Task<Sent>()> send, const QString& sentName) {
  QPointer<ProgramEditor> self = this;
  m_sentName = sentName;
  EditSteps steps{.removes = sentName.isNull()};
  steps.send = [self, send = std::move(send)]() -> QCoro::Task<Sent> {
    if (self) {
      self->m_listedAtSend.clear();
      if (self->m_list)
        for (const auto& m : self->m_list->programs) self->m_listedAtSend.append(json::toQ(m.key()));
    }
    co_return co_await send();
  };
  steps.after = [self](const Sent& outcome) {
    if (self && outcome) self->close();
  };
  return steps;
}

QCoro::Task<StoredRead> ProgramEditor::readStored() {
  QPointer<ProgramEditor> self = this;
  QPointer<ProgramListPage> list = m_list;
  if (!list || m_replaced) co_return std::nullopt;
  const bool read = co_await list->reloadNow();
  if (!self) throw PageGone();
  if (!read || !list) co_return std::nullopt;
  const bj::value entered = entries();
  if (!m_id) {
    std::optional<QString> made;
    for (const auto& m : list->programs) {
      const QString id = json::toQ(m.key());
      const bj::object* rec = m.value().if_object();
      if (rec && !m_listedAtSend.contains(id) && json::stringOr(*rec, "name") == m_sentName) made = id;
    }
    // The add was not made: the entries stay for another save, checked against the new list.
    if (!made) co_return QList<HeldDifference>{};
    const bj::value held = storedEntries(*made);
    if (held == entered) {
      // Made as entered: nothing of it is left unsaved, and its own editor (with "delete")
      // takes this one's place, losing nothing.
      m_replaced = true;
      m_opened = held;
      list->openEditor(made);
      co_return QList<HeldDifference>{};
    }
    // Made and changed since: this editor edits it from now on.
    m_id = made;
  }
  if (!list->programs.contains(json::toStd(*m_id)))
    co_return QList<HeldDifference>{{QStringLiteral("name"), QString(), json::stringOr(entered.as_object(), "name")}};
  // The entries stay; what the controller holds is what a later change is told against.
  const bj::value held = storedEntries(*m_id);
  const std::optional<bj::value> known = std::exchange(m_opened, held);
  const bj::object* knownObject = known ? known->if_object() : nullptr;
  co_return jsonDifferences(held.is_object() ? held.get_object() : bj::object(),
                            entered.is_object() ? entered.get_object() : bj::object(),
                            knownObject ? *knownObject : bj::object());
}

void ProgramEditor::close() {
  QPointer<ProgramListPage> list = m_list;
  const std::optional<QString> id = m_id;
  // (after a save or delete that was made: the flow lets the editor go unasked)
  rsys().popPage();
  if (list) launch(list->reloadAndFocus(id));
}

QCoro::Task<void> ProgramEditor::removeProgram(std::function<QCoro::Task<Sent>()> send, QString done, QString question,
                                               QString programName) {
  if (!m_id) co_return;
  if (co_await alive(ZelmoDialog::confirmDelete(this, question, programName)) != true) co_return;
  EditSteps steps = programSteps(std::move(send));
  steps.done = std::move(done);
  co_await alive(editFlow(std::move(steps)));
}

}  // namespace zelmo
