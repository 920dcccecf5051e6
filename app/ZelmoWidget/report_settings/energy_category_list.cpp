/*
 * Lists the energy categories of the settings map and edits them in place. The plus, a tap on a
 * row and its delete button each launch a coroutine that opens a sheet or dialog and changes the
 * map only once that is confirmed, while the switch writes at once. addEditEnergyCategory fills
 * the one shared Editor before a sheet opens, and the sheet's `take` callback reads the result
 * back from it. A change bumps the list's own refreshProvider, and an addition, edit or deletion
 * also bumps the page's holder. The list can be gone before a sheet closes, so the callbacks hold
 * it weakly and go by the page's holder instead.
 */
#include "ZelmoWidget/report_settings/energy_category_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/report_settings/report_settings_model.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/keyed_region.h"
#include "ZelmoWidget/kit/list_rows.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoLib/page_task.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/sheet_editor.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/report_settings/meter_choices.h"

namespace zelmo {

namespace bj = boost::json;
namespace rs = report_settings;

// The settings map is held by reference and stays the page's; the controller and the page's
// refresh holder are held weakly, so each use has to allow for their being gone.
CreateEnergyCategoryList::CreateEnergyCategoryList(std::weak_ptr<const ZelmoController> controller,
                                                   bj::object& settings, QStringList energyMeters,
                                                   RefreshHolder& pageRefresh, QWidget* parent)
    : ZelmoWidget(parent),
      m_controller(std::move(controller)),
      m_settings(settings),
      m_energyMeters(std::move(energyMeters)),
      m_pageRefresh(&pageRefresh) {
  setObjectName(QStringLiteral("energyCategoryList"));
}

// A missing "categories" or "energy", or one that is not an object, is replaced by an empty
// object, so the result can be used without a check. Such an insertion can invalidate references
// into the map taken earlier.
bj::object& CreateEnergyCategoryList::energyOf(bj::object& settings) {
  if (!settings.contains("categories") || !settings["categories"].is_object()) settings["categories"] = bj::object{};
  auto& cats = settings["categories"].as_object();
  if (!cats.contains("energy") || !cats["energy"].is_object()) cats["energy"] = bj::object{};
  return cats["energy"].as_object();
}

QWidget* CreateEnergyCategoryList::build() {
  ZelmoWidget::build();
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  auto* head = new QHBoxLayout;
  head->addStretch(1);
  auto* add = new StdIconButton(
      QStringLiteral("assets/icons/add.svg"), [this] { launch(addCategory()); }, 24, ZelmoColors::active);
  add->setObjectName(QStringLiteral("addCategory"));
  add->setAccessibleName(displayLocale().getWord(QStringLiteral("add_category")));
  head->addWidget(add);
  col->addLayout(head);
  col->addWidget(new KeyedRegion([this](KeyedRegion& r) {
    r.watch(refreshProvider);
    for (const auto& [k, v] : energy()) {
      const QString key = json::toQ(k);
      // A value that is not an object still gets a row, without a name and with its switch off, so
      // that it can be deleted.
      const bj::object* rec = v.if_object();
      const QString catName = rec ? json::stringOr(*rec, "name") : QString();
      const bool enabled = rec && json::isTrue(*rec, "is_enabled");
      // The key carries what the row shows, so a renamed category gets a new row; the switch
      // shows its own flips, and the row it was flipped in stays.
      r.child(key + QLatin1Char('\n') + catName, [&] {
        // The handlers copy the key and look the record up again when they run, long after this
        // loop; a pointer to the record could be stale by then.
        auto* row = new TapRow([this, key] { launch(editCategory(key)); });
        row->setObjectName(QStringLiteral("category:") + key);
        row->pressableByKeys(catName);  // Enter opens the category; its switch takes Space
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(10, 5, 5, 5);
        auto* sw = new StdSwitch([this, key](bool on) { setCategoryEnabled(key, on); }, enabled);
        sw->setObjectName(QStringLiteral("categorySwitch:") + key);
        nameByLabel(sw, catName);
        line->addWidget(sw);
        auto* label = new ListItem(catName, {.isKeyword = false});
        line->addWidget(label, 1);
        auto* del = new StdIconButton(
            QStringLiteral("assets/icons/delete.svg"), [this, key] { launch(deleteCategory(key)); }, 30,
            ZelmoColors::alert);
        del->setObjectName(QStringLiteral("deleteCategory:") + key);
        del->setAccessibleName(displayLocale().getWord(QStringLiteral("delete_item")).arg(catName));
        line->addWidget(del);
        return new Frame({row}, {.margin = {0, 3, 0, 3}});
      });
    }
  }));
  return box;
}

void CreateEnergyCategoryList::setCategoryEnabled(const QString& key, bool on) {
  auto& map = energy();
  auto* rec = json::getObjectMut(map, json::toStd(key));
  // A category no longer in the map is not made again by a late flip of its switch.
  if (!rec) return;
  // Only the flag changes; the page's other lists stay as they are.
  (*rec)["is_enabled"] = on;
  refreshProvider.bump();
}

QWidget* CreateEnergyCategoryList::addEditEnergyCategory(const QString& newName, const QString& key) {
  const bj::object& map = energy();
  QStringList taken = rs::categoryPoints(map, key);
  // energy() above has made sure that "categories" is an object; as_object() would throw
  // otherwise.
  taken += rs::pointsOf(json::member(m_settings["categories"].as_object(), "energy_generator"));
  const QStringList own = key.isEmpty() ? QStringList() : rs::pointsOf(map.if_contains(json::toStd(key)));
  if (key.isEmpty()) taken += rs::categoryPoints(map);
  SelectionMap sel;
  Editor& editor = *m_editor;
  // Each sheet reuses the same Editor, so meters offered by the last one have to go first. The
  // name and the selection are replaced as a whole further down.
  editor.keys.clear();
  // Without a controller pointInfo gives empty objects, no meter passes the usage test below and
  // the sheet offers none.
  const std::shared_ptr<const ZelmoController> c = m_controller.lock();
  // Sets: a site of thousands of meters is not searched once a meter.
  const QSet<QString> ownSet(own.cbegin(), own.cend()), takenSet(taken.cbegin(), taken.cend());
  for (const QString& id : m_energyMeters) {
    if (json::stringOr(rs::pointInfo(c.get(), id), "usage") != QLatin1String("emeter")) continue;
    // The selection gets an entry for each energy meter, the keys only for those not taken. With
    // meters A, B and C, A the category's own and B taken, the selection is A true, B false, C
    // false and the sheet offers A and C.
    sel.insert(id, ownSet.contains(id));
    if (!takenSet.contains(id)) editor.keys << id;
  }
  editor.name.set(newName);
  // Both callers copy this selection right after the method returns and later compare with it to
  // tell whether the user changed anything.
  editor.selection.set(sel);

  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  auto* input = new ZelmoTextInput(newName, &editor.name, {.hintText = QStringLiteral("name"), .length = 30});
  input->setObjectName(QStringLiteral("categoryName"));
  col->addWidget(new LabeledWidget(QStringLiteral("name"), {.child = input}));
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  col->addWidget(line);
  col->addWidget(ZelmoStyle::text(displayLocale().getWord(QStringLiteral("select_devices")), ZelmoStyle::tileTitle));
  auto* list = new MultiSelection(editor.selection, rs::choiceRows(c.get(), editor.keys, sel));
  list->setObjectName(QStringLiteral("categoryMeters"));
  col->addWidget(list, 1);
  // The sheet's controls write into the editor: it stays while they do.
  connect(content, &QObject::destroyed, content, [keep = m_editor] {});
  return content;
}

// A new category passes an empty `except`, an edited one its own key, so that its present name
// does not count as a duplicate.
QStringList CreateEnergyCategoryList::namesOf(const bj::object& map, const QString& except) {
  QStringList names;
  for (const auto& m : map)
    if (const bj::object* rec = m.value().if_object(); rec && json::toQ(m.key()) != except)
      names << json::stringOr(*rec, "name");
  return names;
}

// Static because the list may already be destroyed when a sheet is confirmed. The page's holder is
// dereferenced without a check here, so callers test it first.
void CreateEnergyCategoryList::applied(QPointer<CreateEnergyCategoryList> list, RefreshHolder& pageRefresh) {
  if (list) list->refreshProvider.bump();
  pageRefresh.bump();
}

// After the sheet or the dialog only what the page owns is used: the settings map, which
// lives as long as the page's refresh holder, and the editor the coroutine holds.

QCoro::Task<void> CreateEnergyCategoryList::addCategory() {
  // The callbacks below work on these locals and not on `this`, which may be gone when they run.
  // `page` also guards `settings`: the plain pointer is good only while the page's holder lives.
  QPointer<CreateEnergyCategoryList> self(this);
  QPointer<RefreshHolder> page = m_pageRefresh;
  bj::object* settings = &m_settings;
  const std::shared_ptr<Editor> editor = m_editor;
  QWidget* content = addEditEnergyCategory(QString(), QString());
  auto* title = ZelmoStyle::text(displayLocale().getWord(QStringLiteral("add_category")), ZelmoStyle::title);
  // Added by "add" alone; a refused name keeps the sheet open with what was typed.
  const auto add = [self, page, settings, editor]() -> QString {
    // With the page gone the settings may be gone too, so nothing is touched. An empty answer
    // means that nothing was refused; the other answers name the reason.
    if (!page) return QString();
    const QString newName = editor->name.value();
    // Blanks are trimmed for this test only; the name is stored as typed.
    if (newName.trimmed().isEmpty()) return QStringLiteral("no_name");
    bj::object& map = energyOf(*settings);
    // Two categories whose names read the same cannot be told apart in the report.
    if (ZelmoPage::nameTaken(namesOf(map, QString()), newName)) return QStringLiteral("same_name");
    const QString key = rs::nextCategoryKey(map);
    map[json::toStd(key)] =
        bj::object{{"is_enabled", true},
                   {"name", json::fromQ(newName)},
                   {"points", json::fromStringList(rs::chosen(editor->keys, editor->selection.value()))}};
    applied(self, *page);
    return QString();
  };
  // What was typed or ticked is asked about before any other way out drops it.
  const SelectionMap none = editor->selection.value();
  // An untouched selection is not an empty map, as it holds each energy meter with false. It is
  // therefore compared with the copy taken at opening.
  const auto changed = [editor, none] { return !editor->name.value().isEmpty() || editor->selection.value() != none; };
  // Added, the keyboard goes to the new category's row (the last one).
  const auto edited = [self]() -> QWidget* {
    if (!self) return nullptr;
    const bj::object& map = self->energy();
    // New keys are appended and deleteCategory erases without reordering, so the last key is the
    // one just added.
    return map.empty() ? nullptr : self->shownRow(json::toQ(map.crbegin()->key()));
  };
  auto* sheet = new EntriesSheet(
      {.content = content, .changed = changed, .take = add, .word = QStringLiteral("add"), .edited = edited});
  // Nothing after this wait uses the list, which may be destroyed while the sheet is open.
  co_await ZelmoBottomSheet::show(this,
                                  {.content = sheet, .heightFactor = ZelmoMetrics::sheetFull, .middleTitle = title});
}

QWidget* CreateEnergyCategoryList::shownRow(const QString& key) const {
  // Several children can bear the same object name, so the first visible one is taken.
  for (QWidget* w : findChildren<QWidget*>(QStringLiteral("category:") + key))
    if (w->isVisible()) return w;
  return nullptr;
}

// The key is taken by value because the coroutine and its callbacks outlive the caller's string.
QCoro::Task<void> CreateEnergyCategoryList::editCategory(QString key) {
  QPointer<CreateEnergyCategoryList> self(this);
  QPointer<RefreshHolder> page = m_pageRefresh;
  bj::object* settings = &m_settings;
  const std::shared_ptr<Editor> editor = m_editor;
  const bj::object* rec = json::getObject(energy(), json::toStd(key));
  if (!rec) co_return;
  // The fields are copied out now, since the map can change while the sheet is open and `rec`
  // might then point nowhere.
  const bool enabled = json::isTrue(*rec, "is_enabled");
  const QString oldName = json::stringOr(*rec, "name");
  const QStringList before = rs::pointsOf(energy().if_contains(json::toStd(key)));
  QWidget* content = addEditEnergyCategory(json::stringOr(*rec, "name"), key);
  const SelectionMap initial = editor->selection.value();
  auto* title = ZelmoStyle::text(displayLocale().getWord(QStringLiteral("edit_category")), ZelmoStyle::title);
  // Changed by "done" alone; a category keeps a name (one emptied or left as blanks is
  // refused) and takes none of another's: refused, the sheet stays open with what was typed.
  const auto change = [self, page, settings, editor, key, enabled, oldName, before, initial]() -> QString {
    if (!page) return QString();
    const QString name = editor->name.value();
    if (name.trimmed().isEmpty()) return QStringLiteral("no_name");
    if (ZelmoPage::nameTaken(namesOf(energyOf(*settings), key), name, oldName)) return QStringLiteral("same_name");
    // Untouched, the category keeps its meters, also those the editor could not show.
    const QStringList points =
        editor->selection.value() == initial ? before : rs::chosen(editor->keys, editor->selection.value());
    // The record is written anew from these three fields, so a field added to categories has to be
    // carried over here. If it held A and B and the editor could show only A, a mere rename still
    // writes both; once the ticks differ, the points come from what the editor offers.
    energyOf(*settings)[json::toStd(key)] =
        bj::object{{"is_enabled", enabled}, {"name", json::fromQ(name)}, {"points", json::fromStringList(points)}};
    applied(self, *page);
    return QString();
  };
  const auto changed = [editor, oldName, initial] {
    return editor->name.value() != oldName || editor->selection.value() != initial;
  };
  auto* sheet = new EntriesSheet({.content = content, .changed = changed, .take = change, .edited = [self, key] {
                                    return self ? self->shownRow(key) : nullptr;
                                  }});
  co_await ZelmoBottomSheet::show(this, {.content = sheet, .middleTitle = title});
}

QCoro::Task<void> CreateEnergyCategoryList::deleteCategory(QString key) {
  QPointer<CreateEnergyCategoryList> self(this);
  QPointer<RefreshHolder> page = m_pageRefresh;
  bj::object& settings = m_settings;
  // `rec` is read only for the dialog's text, before the wait; afterwards the category is found
  // again by its key.
  const bj::object* rec = json::getObject(energyOf(settings), json::toStd(key));
  const auto answer = co_await ZelmoDialog::confirmDelete(this, QStringLiteral("conf_del_category"),
                                                          rec ? json::stringOr(*rec, "name") : QString());
  // Any answer but true leaves the map alone. The page is tested before `settings` is touched, and
  // a key that has gone meanwhile is simply not found by the erase.
  if (!page || answer != true) co_return;
  // The others keep their order.
  energyOf(settings).stable_erase(json::toStd(key));
  applied(self, *page);
}

}  // namespace zelmo
