#include "ZelmoWidget/equipment/group_screen.h"

#include <QLabel>
#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <optional>
#include <utility>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/equipment/point_types.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/group_status.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoWidget/kit/sheet_routes.h"
#include "ZelmoWidget/equipment/tile_paint.h"
#include "ZelmoLib/page_task.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/read_failed_screen.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/kit/zelmo_icons.h"

namespace zelmo {

namespace bj = boost::json;

namespace {
Chip groupChip(QString icon, QString value, QString unit, QColor bg, QColor fg) {
  return makeChip(std::move(icon), std::move(value), std::move(unit), bg, fg, QMarginsF(0, 0, 3, 0));
}

bool targetCommunicates(ZelmoController* c, const QString& id) {
  return json::getBool(*c->model().pointState(id), "comm_stat").value_or(true);
}

// The members of a group that show on or off in their live status, and how many of them
// are on; none where the group monitors no on/off state or no member shows one. A member
// whose link is down counts for neither.
std::optional<std::pair<int, int>> membersOn(ZelmoController* c, const bj::object& group) {
  const bj::array* mp = json::getArray(group, "mp");
  if (!json::isTrue(group, "mon") || !mp) return std::nullopt;
  int on = 0;
  int switching = 0;
  for (const QString& id : json::toStringList(*mp)) {
    const StateMap state = c->model().pointState(id);
    if (!state || json::getBool(*state, "comm_stat") == false) continue;
    const QString stat = json::stringOr(*state, "stat");
    if (stat != QLatin1String("on") && stat != QLatin1String("off")) continue;
    ++switching;
    if (stat == QLatin1String("on")) ++on;
  }
  if (switching == 0) return std::nullopt;
  return std::pair{on, switching};
}

QStringList words(const bj::object& group, std::string_view section) {
  const bj::array* a = json::getArray(group, section);
  return a ? json::toStringList(*a) : QStringList();
}

// The tiles the last screen of each kind worked out, and of what: a screen opened again over
// groups of the same generation shows them without looking at every group.
struct HeldTiles {
  QPointer<ZelmoController> controller;
  std::uint64_t generation = 0;
  QStringList given;      // with `favorite`: the groups the screen was given
  QStringList favorites;  // with `favorite`: the account's favourite groups then
  QStringList ids;
};

HeldTiles& heldTiles(bool favorite) {
  static HeldTiles held[2];
  return held[favorite ? 1 : 0];
}
}  // namespace

std::vector<Chip> GroupTileLooks::getMonitoringItems(ZelmoController* c, const bj::object& G, const bj::object& S) {
  std::vector<Chip> out;
  // A chip that shows an icon alone is said by its word.
  const auto said = [](Chip chip, const QString& words) {
    chip.spoken = words;
    return chip;
  };
  const auto w = [](const char* key) { return displayLocale().getWord(QString::fromLatin1(key)); };
  if (json::isTrue(S, "error"))
    out.push_back(said(groupChip(kWarningIcon, {}, {}, chipcolors::errorBg, ZelmoColors::alert), w("error")));
  if (json::isTrue(S, "alert"))
    out.push_back(said(groupChip(kWarningIcon, {}, {}, chipcolors::alertBg, chipcolors::alertFg), w("alert")));
  if (json::getBool(S, "comm_stat") == false)
    out.push_back(said(groupChip(kWarningIcon, {}, {}, ZelmoColors::commAlertBg, ZelmoColors::commAlert),
                       w("communication") + QStringLiteral(": ") + w("error")));
  if (json::stringOr(S, "filter") == QLatin1String("on"))
    out.push_back(said(groupChip(QStringLiteral("assets/icons/clean_filter.svg"), {}, {}, {}, {}), w("filter_sign")));
  if (!c) return out;
  if (json::isTrue(G, "temp_mon")) {
    const QString id = json::stringOr(G, "temp_targ");
    const auto info = c->model().pointData(id);
    if (!info->empty() && targetCommunicates(c, id)) {
      const bool valueTemp = equip::typeOf(*info) == QLatin1String("Value") &&
                             json::stringOr(*info, "usage") == QLatin1String("temp") && json::member(*info, "av");
      const auto t = json::getNumber(*info, valueTemp ? "av" : "temp");
      if (t)
        out.push_back(groupChip({}, equip::realText(displayLocale().tempConvert(*t)), "DEG", ZelmoColors::inputArea,
                                ZelmoColors::fontGray));
    }
  }
  if (json::isTrue(G, "value_mon")) {
    const QString id = json::stringOr(G, "value_targ");
    const auto info = c->model().pointData(id);
    if (const bj::value* av = json::member(*info, "av"); av && targetCommunicates(c, id))
      out.push_back(groupChip({}, equip::avText(av, *info), json::stringOr(*info, "unit"), ZelmoColors::inputArea,
                              ZelmoColors::fontGray));
  }
  return out;
}

GroupTileLook GroupTileLooks::of(ZelmoController* c, const bj::object& G, const bj::object& S) {
  GroupTileLook look;
  if (G.empty()) return look;
  look.empty = false;
  look.name = displayLocale().getWord(json::stringOr(G, "name"));
  look.icon = ZelmoIcons::groupIconMap()
                  .value(json::stringOr(G, "icon"))
                  .value_or(QStringLiteral("assets/icons/default_group.svg"));
  look.iconColor = json::isTrue(G, "mon") && json::stringOr(S, "stat") == QLatin1String("on") ? ZelmoColors::active
                                                                                              : ZelmoColors::fontBlack;
  look.chips = getMonitoringItems(c, G, S);
  // How many of the members that switch are on: "3 of 4 on".
  if (const auto running = c ? membersOn(c, G) : std::nullopt)
    look.running = displayLocale().getWord(QStringLiteral("group_members_on")).arg(running->first).arg(running->second);
  return look;
}

bool GroupTileLooks::operable(ZelmoController* c, const bj::object& G) {
  if (!c) return false;
  bool any = false;
  for (const char* s : {"general", "ac", "hrv", "advanced"}) any = any || !words(G, s).isEmpty();
  if (!any) return false;
  const bj::array* mp = json::getArray(G, "mp");
  if (!mp) return false;
  // A member counts as connected by its live status, whose "comm_stat" is true unless the
  // controller said otherwise.
  for (const QString& id : json::toStringList(*mp))
    if (!c->model().pointData(id)->empty() && targetCommunicates(c, id)) return true;
  return false;
}

QString GroupTileLook::accessibleText() const {
  QStringList parts{name};
  if (!running.isEmpty()) parts << running;
  for (const Chip& c : chips)
    if (!ChipPainter::spoken(c).isEmpty()) parts << ChipPainter::spoken(c);
  return parts.join(QStringLiteral(", "));
}

QRectF GroupTilePainter::iconRect(const QRectF& face) {
  return QRectF(face.left() + 8, face.center().y() - 27.5, 55, 55);
}

void GroupTilePainter::paint(QPainter& p, const QRectF& face, const GroupTileLook& look, bool pressed) {
  tilepaint::face(p, face, pressed);
  if (look.empty) return;
  const QRectF well = iconRect(face);
  tilepaint::well(p, well.center(), well.width(), look.icon, 35, look.iconColor);
  const double x = well.right() + 8;
  const TextStyle nameStyle{int(std::lround(ZelmoStyle::message.size * 1.125)), ZelmoStyle::message.weight};
  tilepaint::text(p, QRectF(x, face.top() + 14, face.right() - x - 6, 40), look.name, nameStyle, ZelmoColors::fontBlack,
                  2, Qt::AlignLeft | Qt::AlignVCenter);
  std::vector<Chip> chips = look.chips;
  if (!look.running.isEmpty())
    chips.insert(chips.begin(), groupChip({}, look.running, {}, ZelmoColors::inputArea, ZelmoColors::fontGray));
  tilepaint::chips(p, QPointF(x, face.top() + 14 + 40 + 4), face.right() - 6, chips);
}

// ---- the list source ----

GroupTileSource::GroupTileSource(ZelmoController* controller, QStringList ids, QObject* parent)
    : TileSource(parent), m_controller(controller), m_ids(std::move(ids)), m_rows(this) {
  m_rows.reset(int(m_ids.size()));
  if (!controller) return;
  connect(controller, &ZelmoController::listsReloaded, this, [this] { setIds(m_ids); });
}

void GroupTileSource::setIds(QStringList ids) {
  // Only the tiles drawn so far follow holders, and only they need drawing again; the new
  // holders are followed as the tiles are drawn.
  const std::vector<int> drawn = m_rows.forget();
  if (ids != m_ids) {
    m_ids = std::move(ids);
    m_rows.reset(int(m_ids.size()));
    Q_EMIT reset();
    return;
  }
  for (int row : drawn) Q_EMIT rowChanged(row);
}

// A tile follows its holders from the first time it is drawn or read: a list of thousands of
// groups follows those the user has had in sight, not every member of every group. The
// group's own state comes first.
void GroupTileSource::follow(int row) {
  const bj::object G = m_controller->model().groupData(m_ids[row]);
  std::vector<std::shared_ptr<ObservableBase>> watch = {m_controller->model().getGroupStatusProvider(m_ids[row])};
  // Besides the group's own state, its temperature and value targets.
  for (const auto& [mon, targ] : {std::pair{"temp_mon", "temp_targ"}, std::pair{"value_mon", "value_targ"}})
    if (json::isTrue(G, mon) && !m_controller->model().pointData(json::stringOr(G, targ))->empty())
      watch.push_back(m_controller->model().getPointStatusProvider(json::stringOr(G, targ)));
  // And its members, whose count of those on the tile shows.
  if (const bj::array* mp = json::getArray(G, "mp"); mp && json::isTrue(G, "mon"))
    for (const QString& id : json::toStringList(*mp)) watch.push_back(m_controller->model().getPointStatusProvider(id));
  m_rows.follow(row, std::move(watch));
}

const GroupTileLook& GroupTileSource::look(int row) {
  if (!m_controller) return m_rows.look(row, [] { return GroupTileLook{}; });
  if (!m_rows.followed(row)) follow(row);
  return m_rows.look(row, [&] {
    const bj::object G = m_controller->model().groupData(m_ids[row]);
    const auto* group = m_rows.template first<GroupStatus>(row);
    const StateMap S = group ? group->state() : StateMap();
    return S ? GroupTileLooks::of(m_controller, G, *S) : GroupTileLook{};
  });
}

void GroupTileSource::paint(QPainter& p, const QRectF& face, int row, bool, bool pressed) {
  GroupTilePainter::paint(p, face, look(row), pressed);
}

bool GroupTileSource::tappable(int row) { return !look(row).empty; }

void GroupTileSource::tap(int row, QPointF pos, QWidget* view) {
  const QRectF well = GroupTilePainter::iconRect(QRectF(QPointF(0, 0), QSizeF(1, GroupTilePainter::kHeight)));
  const QString id = m_ids[row];
  if (well.contains(pos)) {
    SheetRoutes::open(SheetRoute::GroupOperation, view, id);
  } else {
    SheetRoutes::open(SheetRoute::GroupMembers, view, id);
  }
}

QString GroupTileSource::accessibleText(int row) { return look(row).accessibleText(); }

QList<TileButton> GroupTileSource::buttons(int row, QSizeF face) {
  // The icon opens the operation sheet where the group can be operated at all.
  if (!m_controller || look(row).empty ||
      !GroupTileLooks::operable(m_controller, m_controller->model().groupData(m_ids[row])))
    return {};
  return {{displayLocale().getWord(QStringLiteral("group_operation")),
           GroupTilePainter::iconRect(QRectF(QPointF(0, 0), face))}};
}

// ---- the screen ----

QStringList GroupScreen::tilesFor(ZelmoController* c, const QStringList& given, bool favorite) {
  QStringList out;
  if (!c) return out;
  auto hasKnownMember = [&](const bj::object& G) {
    const bj::array* mp = json::getArray(G, "mp");
    if (!mp) return false;
    for (const bj::value& id : *mp)
      if (const auto* text = id.if_string(); text && c->model().hasPoint(std::string_view(text->data(), text->size())))
        return true;
    return false;
  };
  const QSet<QString> chosen = favorite ? QSet<QString>(given.begin(), given.end()) : QSet<QString>();
  QSet<QString> listed;
  const QStringList walk = favorite ? c->model().favoriteGroup() : c->model().groupIdList();
  for (const QString& id : walk) {
    if (listed.contains(id) || (favorite && !chosen.contains(id))) continue;
    const bj::object G = c->model().groupData(id);
    if (G.empty() || !hasKnownMember(G)) continue;
    listed.insert(id);
    out << id;
  }
  return out;
}

QStringList GroupScreen::tiles() {
  ZelmoController* c = m_controller;
  if (!c) return {};
  m_generation = c->model().groupsGeneration();
  // A list still being built is not kept: the generation changes once it is whole.
  if (c->model().isBuilding()) return tilesFor(c, m_given, m_favorite);
  HeldTiles& held = heldTiles(m_favorite);
  const QStringList favorites = m_favorite ? c->model().favoriteGroup() : QStringList();
  const QStringList given = m_favorite ? m_given : QStringList();
  if (held.controller != c || held.generation != m_generation || held.given != given || held.favorites != favorites)
    held = {c, m_generation, given, favorites, tilesFor(c, m_given, m_favorite)};
  return held.ids;
}

GroupScreen::GroupScreen(ZelmoController* controller, QStringList groupIds, bool favorite, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_given(std::move(groupIds)), m_favorite(favorite) {
  m_stack = new QStackedLayout(this);
  auto* progress = new QProgressBar;
  progress->setRange(0, 0);
  progress->setTextVisible(false);
  progress->setMaximumWidth(120);
  auto* loading = new QWidget;
  auto* l = new QVBoxLayout(loading);
  l->addWidget(progress, 0, Qt::AlignCenter);
  m_stack->addWidget(loading);
  // The groups held from an earlier read show at once; the read below brings them up to date
  // in place. Without any, the progress indicator shows until the read is in.
  m_ids = tiles();
  if (!m_ids.isEmpty()) showPage(Phase::Done);
  launch([](QPointer<GroupScreen> self) -> QCoro::Task<void> { co_await self->load(); }(this));
}

QCoro::Task<void> GroupScreen::load() {
  QPointer<GroupScreen> self = this;
  ZelmoController* c = m_controller;
  bool ok = false;
  if (c) ok = (co_await c->equipment().updateGroup()).isAnswered();
  if (!self) co_return;
  // A failed read proves nothing about the groups: never "No groups." for it.
  if (!ok) {
    m_ids.clear();
    show(Phase::Failed);
    co_return;
  }
  m_ids = tiles();
  show(Phase::Done);
}

void GroupScreen::retry() {
  if (m_phase == Phase::Loading) return;
  m_phase = Phase::Loading;
  m_stack->setCurrentIndex(0);
  launch([](QPointer<GroupScreen> self) -> QCoro::Task<void> {
    if (self) co_await self->load();
  }(this));
}

void GroupScreen::show(Phase phase) {
  m_phase = phase;
  // Tiles on screen follow the read in place: the list and the user's place in it stay.
  if (phase == Phase::Done && m_list && !m_ids.isEmpty()) {
    // The read kept the groups shown (the same list again): the tiles follow their holders
    // already and are drawn as they are.
    auto* source = static_cast<GroupTileSource*>(m_list->source());
    if (m_generation != m_listGeneration || source->ids() != m_ids) source->setIds(m_ids);
    m_listGeneration = m_generation;
    m_stack->setCurrentWidget(m_list);
  } else {
    showPage(phase);
  }
  Q_EMIT loaded();
}

void GroupScreen::showPage(Phase phase) {
  // What an earlier read showed goes (later: it may hold the button that asked again).
  while (m_stack->count() > 1) {
    QWidget* old = m_stack->widget(1);
    m_stack->removeWidget(old);
    old->hide();
    old->deleteLater();
  }
  m_list = nullptr;
  QWidget* page = nullptr;
  if (phase == Phase::Failed) {
    page = new QWidget;
    auto* l = new QVBoxLayout(page);
    l->addWidget(new ReadFailedScreen([this] { retry(); }), 0, Qt::AlignCenter);
  } else if (m_ids.isEmpty()) {
    page = new QWidget;
    auto* l = new QVBoxLayout(page);
    l->addWidget(m_favorite ? new EmptyScreen("assets/icons/add_to_favorite.svg", "no_fav_group")
                            : new EmptyScreen("assets/icons/no_group.svg", "no_group"),
                 0, Qt::AlignCenter);
  } else {
    m_list = new TileListView(new GroupTileSource(m_controller, m_ids));
    m_listGeneration = m_generation;
    m_list->setAccessibleName(displayLocale().getWord(QStringLiteral("group")));  // the list is named by what it lists
    m_list->setObjectName(QStringLiteral("groupList"));
    page = m_list;
  }
  m_stack->addWidget(page);
  m_stack->setCurrentWidget(page);
}

}  // namespace zelmo
