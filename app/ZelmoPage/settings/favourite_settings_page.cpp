/*
 * Lets the user tick favourite devices, groups and scenes and sends the three lists together on
 * save. The constructor indexes the ids by place and takes the favourites the connection holds;
 * after that, ticks pass from the list widgets through selectionHolders into selection, and
 * chosen() turns that map back into ids in list order. m_opened is the baseline that unsaved
 * changes are measured against; takeHeld, readStored and a successful save move it. The per-kind
 * arrays share one order: devices 0, groups 1, scenes 2.
 */
#include "ZelmoPage/settings/favourite_settings_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "ZelmoLib/commands/account_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/status/group_status.h"
#include "ZelmoLib/status/status_registry.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/settings/settings_parts.h"

namespace zelmo {

namespace bj = boost::json;

namespace {
const char* const kKindWords[] = {"dev", "group", "scene"};
const char* const kLinkWords[] = {"dev_settings", "grp_settings", "scene_settings"};

// What `read` gives of a group's entry, read where the connection holds it (no copy); an
// empty entry for a group it lacks.
template <class Read>
auto fromGroup(ZelmoController* c, const QString& id, Read read) {
  // The empty object is static so that both branches below yield something that can be passed by
  // reference. The local pointer holds the group only while `read` runs, so `read` must return
  // values, not pointers or views into the entry.
  static const bj::object none;
  const std::shared_ptr<GroupStatus> g = c->model().getGroupStatusProvider(id);
  return read(g ? g->entry() : none);
}

// Takes the kind as a plain index: 0 devices, 1 groups, anything else scenes. No controller gives
// an empty list.
QStringList favouritesOf(ZelmoController* c, int kind) {
  if (!c) return {};
  return kind == 0 ? c->model().favoriteDevice() : kind == 1 ? c->model().favoriteGroup() : c->model().favoriteScene();
}
}  // namespace

// One table for the whole program, indexed by kind. A maker is empty until something registers it,
// which openLink checks before calling.
std::array<FavouriteSettingsPage::PageMaker, 3>& FavouriteSettingsPage::linkedPages() {
  static std::array<PageMaker, 3> makers;
  return makers;
}

FavouriteSettingsPage::FavouriteSettingsPage(QWidget* parent) : UnnamedEditorPage(parent) {
  setObjectName(QStringLiteral("favouriteSettingsPage"));
  title = QStringLiteral("fav_settings");
  ZelmoController* c = rsys().current();
  if (c) {
    isAdmin = c->model().accountClass() == QLatin1String("Admin");
    idLists = {c->model().pointIdList(), c->model().groupIdList(), c->model().sceneIdList()};
  }
  // Devices get no map here, since placeOf finds them through the connection's own index.
  for (const int k : {Groups, Scenes}) {
    m_places[k].reserve(idLists[k].size());
    for (int i = 0; i < idLists[k].size(); ++i) m_places[k].insert(idLists[k][i], i);
  }
  listed[Devices] = idLists[Devices];
  listed[Scenes] = idLists[Scenes];
  // Only groups with a member in the point list are offered. (each group's entry read in
  // place: a copy of each of 10,000 groups was most of the page's opening)
  for (const QString& id : idLists[Groups]) {
    // `c` is not null here: without a controller the group list is empty and the loop does not
    // run. A group with no "mp" array, or with none of its members known, is left out.
    const bool known = fromGroup(c, id, [c](const bj::object& g) {
      const bj::array* mp = json::getArray(g, "mp");
      return mp && std::any_of(mp->begin(), mp->end(), [c](const bj::value& m) {
               const auto member = json::asStringView(m);
               return member && c->model().hasPoint(*member);
             });
    });
    if (known) {
      // The row among the offered groups, which can differ from the place in m_places. With groups
      // A, B, C where B has no known member, C has row 1 here but place 2 there.
      m_listedGroups.insert(id, int(listed[Groups].size()));
      listed[Groups] << id;
    }
  }
  // Must follow the loops above, because it reads m_places and m_listedGroups. No listener is
  // attached yet, so it fills `selection` itself.
  takeHeld(c);
  for (int k = 0; k < 3; ++k) {
    // Each list writes its ticked rows at every tick.
    selectionHolders[k].listen(this, [this, k](const SelectionMap&, const SelectionMap& next) {
      selection[k] = next;
      // The widget knows only the groups that have a row. Favourite groups without one are put
      // back at each tick, otherwise the next save would drop them from the favourites.
      if (k == Groups)
        for (const QString& id : m_unlistedGroups) selection[k].insert(id, true);
    });
  }
}

// Resets the ticks and the baseline to the favourites the connection holds, discarding what was
// ticked; readHeld therefore calls it only when nothing is unsaved.
void FavouriteSettingsPage::takeHeld(ZelmoController* c) {
  m_unlistedGroups.clear();
  // The favourites are found by their places: the cost of the favourites, not of every point.
  for (int k = 0; k < 3; ++k) {
    selection[k].clear();
    for (const QString& id : favouritesOf(c, k)) {
      // A favourite that is not in this page's lists is skipped, so it is also absent from the
      // lists a save sends.
      if (placeOf(Kind(k), id) < 0) continue;
      selection[k].insert(id, true);
      if (k == Groups && !m_listedGroups.contains(id)) m_unlistedGroups << id;
    }
    // The holder gets only what can be shown as a row, while `selection` keeps the unlisted groups
    // as chosen.
    SelectionMap ticked = selection[k];
    for (const QString& id : m_unlistedGroups) ticked.remove(id);
    selectionHolders[k].set(ticked);
  }
  // Comes last because it is computed from the selections filled above.
  m_opened = allChosen();
}

// Asks the controller for the favourites again and shows them. The shared pointer keeps the
// connection alive across the wait.
QCoro::Task<void> FavouriteSettingsPage::readHeld() {
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c) co_return;
  // The page shows the favourites held until the read is in, and keeps them when it is not
  // answered.
  const Sent read = co_await alive(c->accounts().updateFavorite());
  if (!read) {
    qCWarning(lcUi) << "favourite settings: favourites not read again:" << read.word();
    co_return;
  }
  // Ticks made while the read was under way win: they stay, and so does the old baseline.
  if (!hasUnsavedChanges()) takeHeld(c.get());
}

std::array<QStringList, 3> FavouriteSettingsPage::allChosen() const {
  return {chosen(Devices), chosen(Groups), chosen(Scenes)};
}

// Both sides are in list order, so the order of ticking does not matter: ticking an item and
// unticking it again counts as no change.
bool FavouriteSettingsPage::hasUnsavedChanges() const { return allChosen() != m_opened; }

// Decides only whether the scenes are shown. Their favourites are still loaded and sent back by a
// save when they are hidden.
bool FavouriteSettingsPage::scenesOffered() const {
  ZelmoController* c = rsys().current();
  return c && c->model().isAvailable(QStringLiteral("scene"));
}

// Gives the place of an id in idLists, or -1 if it has none. For groups this is not the row on
// screen; see m_listedGroups.
int FavouriteSettingsPage::placeOf(Kind kind, const QString& id) const {
  if (kind != Devices) return m_places[kind].value(id, -1);
  // The connection's index gives the place in its point list, which is this page's unless
  // the list was read again since the page opened.
  ZelmoController* c = rsys().current();
  const auto at = c ? c->model().pointRegistry().placeOf(status::key(id)) : std::nullopt;
  if (!at) return -1;
  // The index's place counts only if this page's list has the same id there. If the index says 7
  // but another id stands at 7, the list is searched from the start, which may also end in -1.
  if (qsizetype(*at) < idLists[Devices].size() && idLists[Devices][qsizetype(*at)] == id) return int(*at);
  return int(idLists[Devices].indexOf(id));
}

// Drops ids without a place, sorts the rest by place and removes repeats, so that two lists with
// the same members compare equal. With a, b, c at 0, 1, 2, the input c, x, a, c becomes (2,c),
// (0,a), (2,c) and comes out as a, c.
QStringList FavouriteSettingsPage::inListOrder(Kind kind, const QStringList& ids) const {
  std::vector<std::pair<int, QString>> placed;
  placed.reserve(size_t(ids.size()));
  for (const QString& id : ids)
    if (const int at = placeOf(kind, id); at >= 0) placed.emplace_back(at, id);
  std::sort(placed.begin(), placed.end());
  // unique removes only neighbours, so it relies on the sort just done.
  placed.erase(std::unique(placed.begin(), placed.end()), placed.end());
  QStringList out;
  out.reserve(qsizetype(placed.size()));
  for (auto& [at, id] : placed) out << std::move(id);
  return out;
}

// Gives the name shown for an id when stored and entered lists differ. The id itself stands in
// when there is no name or no controller.
QString FavouriteSettingsPage::labelOf(Kind kind, const QString& id) const {
  ZelmoController* c = rsys().current();
  if (!c) return id;
  const auto word = [&id](const QString& name) { return name.isEmpty() ? id : rsys().getWord(name); };
  if (kind == Devices) return word(json::stringOr(*c->model().pointData(id), "name"));
  if (kind == Groups) return word(fromGroup(c, id, [](const bj::object& g) { return json::stringOr(g, "name"); }));
  return word(json::stringOr(c->model().sceneData(id), "name"));
}

// Describes the rows of one list without building them. A row number is an index into `listed`, so
// rowOf must answer in the same terms: groups use m_listedGroups because some are left out, while
// devices and scenes are listed in full and their place is their row.
CheckRowSource FavouriteSettingsPage::rowsOf(Kind kind) const {
  // Each row is read from the connection by its id when it is drawn or searched.
  const QStringList ids = listed[kind];
  const IconMap* map = kind == Devices  ? &ZelmoIcons::pointIconMap()
                       : kind == Groups ? &ZelmoIcons::groupIconMap()
                                        : &ZelmoIcons::sceneIconMap();
  return {
      .count = int(ids.size()),
      .key = [ids](int row) { return ids.value(row); },
      .read = [ids, kind, map](int row) -> EntryRow {
        ZelmoController* c = rsys().current();
        const QString& id = ids[row];
        // The connection can be gone by the time a row is drawn; the row then shows its id and the
        // asset for an empty icon name.
        if (!c) return {id, settings::assetOf(*map, QString())};
        if (kind == Devices) {
          const auto info = c->model().pointData(id);
          return {rsys().getWord(json::stringOr(*info, "name")),
                  settings::assetOf(*map, json::stringOr(*info, "icon"))};
        }
        if (kind == Groups)
          return fromGroup(c, id, [map](const bj::object& g) -> EntryRow {
            return {rsys().getWord(json::stringOr(g, "name")), settings::assetOf(*map, json::stringOr(g, "icon"))};
          });
        const bj::object scene = c->model().sceneData(id);
        return {rsys().getWord(json::stringOr(scene, "name")), settings::assetOf(*map, json::stringOr(scene, "icon"))};
      },
      .rowOf = [this,
                kind](const QString& id) { return kind == Groups ? m_listedGroups.value(id, -1) : placeOf(kind, id); }};
}

// An id can stand in the map with the value false, so the value is tested and not just the
// presence of the key.
QStringList FavouriteSettingsPage::chosen(Kind kind) const {
  // Put in list order by their places, never a walk of every point.
  QStringList ids;
  const SelectionMap& sel = selection[kind];
  for (auto it = sel.cbegin(); it != sel.cend(); ++it)
    if (it.value()) ids << it.key();
  return inListOrder(kind, ids);
}

Frame* FavouriteSettingsPage::listFrame(Kind kind) {
  auto* frame = new Frame({listOf(kind)}, {.concave = true, .padding = {4, 4, 4, 4}});
  // build() finds the frames by this name to size them again, so the two must stay the same.
  frame->setObjectName(QStringLiteral("favFrame"));
  return frame;
}

// The height is a limit, not a fixed size, and does not fall under 120: a window 300 high in the
// wide layout would leave 300 - 200 = 100, and the frame may still take 120.
void FavouriteSettingsPage::sizeFrame(Frame* frame, int width, int heightLimit) {
  frame->setWidth(width);
  frame->setMaximumHeight(qMax(120, heightLimit));
}

QWidget* FavouriteSettingsPage::listOf(Kind kind) {
  auto* list = new MultiSelection(selectionHolders[kind], rowsOf(kind), {.heart = true});
  // The focus step of save() looks for lists by the "favList:" prefix.
  list->setObjectName(QStringLiteral("favList:") + QLatin1String(kKindWords[kind]));
  return list;
}

// Makes the settings page of a kind only when its link is tapped, and pushes it. A kind without a
// registered maker is logged and nothing opens.
void FavouriteSettingsPage::openLink(Kind kind) {
  const PageMaker& make = linkedPages()[kind];
  if (!make) {
    qCWarning(lcUi) << "favourite settings: no page registered for" << kLinkWords[kind];
    return;
  }
  // The page pointers are passed as arguments, not captured: the lambda object is gone at the end
  // of this statement, while the coroutine keeps copies of its parameters.
  launch([](FavouriteSettingsPage* self, QWidget* page) -> QCoro::Task<void> { co_await self->navigatorPush(page); }(
                                                            this, make()));
}

QWidget* FavouriteSettingsPage::build() {
  ZelmoPage::build();
  QuickBuild(
      [this] {
        appBar = createAppBar(titleLabel(),
                              {.actions = {settings::textAction(QStringLiteral("save"), [this] { launch(save()); })}});
        // Wide: three columns side by side; narrow: tabs over one list and the link button.
        // The region follows the window size: kept widgets take the new sizes in place.
        auto* layout = region([this](KeyedRegion& r) {
          const QSize size = pageSize();
          const bool wide = ZelmoMetrics::isWide(size.width());
          const bool scenes = scenesOffered();
          // Scenes are the last kind, so a count of 2 leaves out just them.
          const int kinds = scenes ? 3 : 2;
          if (wide) {
            QWidget* row = r.child(QStringLiteral("wide"), [this, kinds] {
              auto* row = new QWidget;
              row->setObjectName(QStringLiteral("favColumns"));
              auto* h = new QHBoxLayout(row);
              h->setContentsMargins(0, 0, 0, 0);
              h->setSpacing(ZelmoMetrics::sectionSpacing);
              for (int k = 0; k < kinds; ++k) {
                auto* col = new QVBoxLayout;
                auto* head = new QHBoxLayout;
                head->addWidget(ZelmoStyle::text(rsys().getWord(kKindWords[k]), ZelmoStyle::title), 1);
                if (isAdmin) {
                  auto* link = new StdIconButton(
                      QStringLiteral("assets/icons/tab_setting_default.svg"), [this, k] { openLink(Kind(k)); }, 24,
                      ZelmoColors::fontBlack);
                  link->setObjectName(QStringLiteral("link:") + QLatin1String(kLinkWords[k]));
                  link->setAccessibleName(rsys().getWord(kLinkWords[k]));
                  head->addWidget(link);
                }
                col->addLayout(head);
                col->addWidget(listFrame(Kind(k)));
                col->addStretch(1);
                h->addLayout(col);
              }
              return row;
            });
            // Sizing stands outside the builder because the row is kept when the window changes
            // size. For a window 1200 by 800 with three kinds, each frame gets 1200 * 0.9 / 3 - 16
            // = 344 in width and at most 600 in height.
            for (Frame* frame : row->findChildren<Frame*>(QStringLiteral("favFrame")))
              sizeFrame(frame, int(size.width() * 0.9 / kinds) - 16, size.height() - 200);
            return;
          }
          r.child(QStringLiteral("narrow"), [this, kinds] {
            auto* box = new QWidget;
            box->setObjectName(QStringLiteral("favTabs"));
            auto* v = new QVBoxLayout(box);
            v->setContentsMargins(0, 0, 0, 0);
            QStringList words;
            for (int k = 0; k < kinds; ++k) words << QLatin1String(kKindWords[k]);
            v->addWidget(new TabSelection(words, tabIndex));
            // A region of its own watches the tab, so a change of tab runs this part again and
            // leaves the tab bar alone.
            auto* lists = new KeyedRegion([this, kinds](KeyedRegion& inner) {
              const QSize size = pageSize();
              // The tab index can exceed the kinds on offer: index 2 with only two kinds becomes
              // 1, the groups.
              const int tab = qBound(0, inner.watch(tabIndex), kinds - 1);
              sizeFrame(inner.child(QStringLiteral("list:%1").arg(tab), [this, tab] { return listFrame(Kind(tab)); }),
                        size.width() - 40, size.height() - 250);
              // The footer stands under a divider.
              inner
                  .child(QStringLiteral("divider"),
                         [] {
                           auto* line = new QFrame;
                           line->setObjectName(QStringLiteral("footerDivider"));
                           line->setFrameShape(QFrame::HLine);
                           line->setStyleSheet(QStringLiteral("color:%1").arg(ZelmoColors::lightGray.name()));
                           return line;
                         })
                  ->setFixedWidth(size.width() - 40);
              if (isAdmin)
                inner.child(QStringLiteral("link:%1").arg(tab), [this, tab] {
                  auto* b = new ZelmoButton(kLinkWords[tab], {.callback = [this, tab] { openLink(Kind(tab)); },
                                                              .color = ZelmoColors::active,
                                                              .labelStyle = ZelmoStyle::buttonLabel});
                  b->setObjectName(QStringLiteral("footerLink"));
                  return centredRow(b);
                });
            });
            lists->setItemAlignment(Qt::AlignHCenter);
            v->addWidget(lists);
            return box;
          });
        });
        m_items = {layout};
      },
      m_items);
  return body;
}

// Reads the favourites again and reports the kinds where the controller's list conflicts with the
// entered one. No controller or no answer gives nullopt, with the baseline untouched.
QCoro::Task<StoredRead> FavouriteSettingsPage::readStored() {
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c) co_return std::nullopt;
  auto read = c->accounts().updateFavorite();
  if (!(co_await alive(std::move(read))).isAnswered()) co_return std::nullopt;
  std::array<QStringList, 3> held;
  for (int k = 0; k < 3; ++k) held[k] = inListOrder(Kind(k), favouritesOf(c.get(), k));
  // The baseline moves to what the controller holds now, and the former one is kept for the
  // comparison below. The ticks themselves are not changed.
  const std::array<QStringList, 3> known = std::exchange(m_opened, held);
  const std::array<QStringList, 3> entered = allChosen();
  QList<HeldField> fields;
  for (int k = 0; k < 3; ++k) {
    // A kind whose held list is the one entered or known is no difference: its names (all the
    // groups of a site, often) are not looked up.
    if (held[k] == entered[k] || held[k] == known[k]) continue;
    const auto labels = [this, k](const QStringList& ids) {
      QStringList out;
      for (const QString& id : ids) out << labelOf(Kind(k), id);
      return out.join(QStringLiteral(", "));
    };
    fields << HeldField{QString::fromLatin1(kKindWords[k]), labels(held[k]), labels(entered[k]), labels(known[k])};
  }
  co_return differences(fields);
}

// Fills in the steps of a save and leaves running them to editFlow. The steps hold the page by a
// QPointer or not at all, so they can cope with its being closed in the meantime.
QCoro::Task<void> FavouriteSettingsPage::save() {
  QPointer<FavouriteSettingsPage> self = this;
  EditSteps steps;
  // Held favourites change only once the controller has taken the new lists.
  const std::array<QStringList, 3> sent = allChosen();
  steps.send = [sent]() -> QCoro::Task<Sent> {
    // The controller is looked up when the step runs, not when the save starts; with none, the
    // outcome is "not sent" for being offline.
    std::shared_ptr<ZelmoController> c = rsys().currentShared();
    if (!c) co_return Sent::notSent(QString::fromLatin1(not_sent::kOffline));
    const bj::object* entry = rsys().localSettings.selectedEntry();
    const QString user = entry ? json::stringOr(*entry, "user") : QString();
    co_return co_await c->accounts().setFavorite(user, FavoriteLists{sent[Devices], sent[Groups], sent[Scenes]});
  };
  steps.reread = [] {
    // Does not touch the page. The connection is passed as a parameter, so the coroutine keeps it
    // alive until the answer is in.
    launch([](std::shared_ptr<ZelmoController> c) -> QCoro::Task<void> {
      if (!c) co_return;
      auto read = c->accounts().updateFavorite();
      const Sent got = co_await std::move(read);
      if (!got) qCWarning(lcUi) << "favourite settings: favourites not read again:" << got.word();
    }(rsys().currentShared()));
  };
  // The page stays with the lists saved; the keyboard goes back to the list shown.
  steps.after = [self, sent](const Sent& outcome) {
    // Only a success moves the baseline; otherwise the ticks still count as unsaved. Ticks made
    // after the save began differ from `sent` and stay unsaved too.
    if (self && outcome) self->m_opened = sent;
  };
  steps.focus = [self]() -> QWidget* {
    if (!self) return nullptr;
    // Hidden lists are passed over, and the page itself takes the focus if no list is visible.
    for (auto* list : self->findChildren<QWidget*>())
      if (list->objectName().startsWith(QLatin1String("favList:")) && list->isVisible()) return list;
    return self;
  };
  co_await alive(editFlow(std::move(steps)));
}

}  // namespace zelmo
