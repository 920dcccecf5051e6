/*
 * Lets the user tick the meters of one group and stores the choice in the settings map at once.
 * The constructor works out which meters to offer, without those a competing group holds, and then
 * listens to its own selection. A user's tick runs through chosenByUser, which writes the group's
 * points and tells the paired list; partnerChose there changes what is shown and stores nothing.
 * pairWith works one way, so two lists that should follow each other each need the call.
 */
#include "ZelmoWidget/report_settings/meter_group_list.h"

#include <QVBoxLayout>
#include <cstring>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/report_settings/report_settings_model.h"
#include "ZelmoWidget/kit/keyed_region.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/report_settings/meter_choices.h"

namespace zelmo {

namespace bj = boost::json;
namespace rs = report_settings;

namespace {

const bj::object& categoriesOf(bj::object& settings) {
  if (!settings.contains("categories") || !settings["categories"].is_object()) settings["categories"] = bj::object{};
  return settings["categories"].as_object();
}

// The meters another group holds, which this group does not offer unless it holds them.
QStringList excludedFor(const char* group, const bj::object& cats) {
  if (std::strcmp(group, "energy_generator") == 0) {
    const auto* energy = json::getObject(cats, "energy");
    return energy ? rs::categoryPoints(*energy) : QStringList();
  }
  // The two water groups exclude each other; any name other than the two compared here is treated
  // like "recycled_water".
  const char* other = std::strcmp(group, "water_consumption") == 0 ? "recycled_water" : "water_consumption";
  return rs::pointsOf(json::member(cats, other));
}

}  // namespace

MeterGroupList::MeterGroupList(std::weak_ptr<const ZelmoController> controller, const char* group, bj::object& settings,
                               QStringList meters, QWidget* parent)
    : ZelmoWidget(parent), m_controller(std::move(controller)), m_group(group), m_settings(settings) {
  setObjectName(QLatin1String(group) + QStringLiteral("List"));
  markSpansRow(this);  // its check list spans the tile
  const bj::object& cats = categoriesOf(m_settings);
  const QStringList own = rs::pointsOf(json::member(cats, group));
  const std::shared_ptr<const ZelmoController> c = m_controller.lock();
  const rs::PointInfo info = [&c](const QString& id) { return rs::pointInfo(c.get(), id); };
  // Worked out without exclusions, this gives the full set in its fixed order, from which
  // partnerChose can bring back a meter that the partner gives up.
  const rs::Offer all = rs::offerFor(meters, {}, own, info);
  m_meterKeys = all.keys;
  const rs::Offer offer = rs::offerFor(meters, excludedFor(group, cats), own, info);
  m_shown = offer.keys;
  m_quiet = true;
  m_selection.set(offer.selection);
  m_quiet = false;
  // Listening starts after the first selection is set, so building the list writes no points.
  m_selection.listen(this, [this](const SelectionMap&, const SelectionMap& map) {
    if (!m_quiet) chosenByUser(map);
  });
}

// The partner is a plain pointer and not owned: it has to live as long as this list can be ticked,
// or be reset with null.
void MeterGroupList::pairWith(MeterGroupList* other) { m_partner = other; }

void MeterGroupList::chosenByUser(const SelectionMap& map) {
  rs::setGroupPoints(m_settings, m_group, rs::chosen(m_shown, map));
  if (m_partner) m_partner->partnerChose(map);
}

void MeterGroupList::partnerChose(const SelectionMap& partnerMap) {
  // The partner's choice leaves this list; what it gave up comes back, not chosen. The
  // group's stored points change only with this list's own next choice.
  SelectionMap mine = m_selection.value();
  // If the partner has A true and B false and this list has A false and C true, A goes, B comes in
  // unticked and C stays ticked.
  for (auto it = partnerMap.begin(); it != partnerMap.end(); ++it) {
    if (it.value())
      mine.remove(it.key());
    else if (!mine.contains(it.key()))
      mine.insert(it.key(), false);
  }
  // Rebuilt from m_meterKeys and not from the map, so that a returning meter takes its old place.
  m_shown.clear();
  for (const QString& id : m_meterKeys)
    if (mine.contains(id)) m_shown << id;
  // Without the flag this change would count as the user's: it would be stored and sent to the
  // partner, and two paired lists would keep answering each other.
  m_quiet = true;
  m_selection.set(mine);
  m_quiet = false;
  refreshProvider.bump();
}

QWidget* MeterGroupList::build() {
  ZelmoWidget::build();
  return new KeyedRegion([this](KeyedRegion& r) {
    r.watch(refreshProvider);
    // The key is the set of shown ids, so a new choice list is made when a meter comes or goes,
    // not for a mere tick.
    r.child(m_shown.join(QLatin1Char('\n')), [this] {
      auto* list =
          new MultiSelection(m_selection, rs::choiceRows(m_controller.lock().get(), m_shown, m_selection.value()));
      list->setObjectName(objectName() + QStringLiteral("Choices"));
      return list;
    });
  });
}

// The group name is both the key under "categories" and what excludedFor goes by, so a new group
// needs a branch there.
CreateEnergyGeneratorList::CreateEnergyGeneratorList(std::weak_ptr<const ZelmoController> controller,
                                                     bj::object& settings, QStringList energyMeters, QWidget* parent)
    : MeterGroupList(std::move(controller), "energy_generator", settings, std::move(energyMeters), parent) {}

CreateWaterComsumptionList::CreateWaterComsumptionList(std::weak_ptr<const ZelmoController> controller,
                                                       bj::object& settings, QStringList waterMeters, QWidget* parent)
    : MeterGroupList(std::move(controller), "water_consumption", settings, std::move(waterMeters), parent) {}

CreateWaterRecycleList::CreateWaterRecycleList(std::weak_ptr<const ZelmoController> controller, bj::object& settings,
                                               QStringList waterMeters, QWidget* parent)
    : MeterGroupList(std::move(controller), "recycled_water", settings, std::move(waterMeters), parent) {}

}  // namespace zelmo
