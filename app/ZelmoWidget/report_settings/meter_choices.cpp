/*
 * Turns point ids into the rows that a multi-choice list shows, looking each one up in the
 * controller's model.
 */
#include "ZelmoWidget/report_settings/meter_choices.h"

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoWidget/kit/zelmo_icons.h"

namespace zelmo::report_settings {

namespace bj = boost::json;

bj::object pointInfo(const ZelmoController* c, const QString& id) {
  if (!c) return {};
  const auto info = c->model().pointData(id);
  // A copy is returned, so the caller's object does not depend on the model.
  return info ? *info : bj::object{};
}

bj::object choiceRows(const ZelmoController* c, const QStringList& keys, const SelectionMap& selection) {
  bj::object rows;
  for (const QString& id : keys) {
    const bj::object p = pointInfo(c, id);
    const QString asset = ZelmoIcons::pointIconMap()
                              .value(json::stringOr(p, "icon"))
                              .value_or(QStringLiteral("assets/icons/question.svg"));
    // A point without a name shows its id, so its row can still be told apart; an id missing from
    // the selection comes out unticked.
    rows[json::toStd(id)] = bj::object{{"label", json::fromQ(json::stringOr(p, "name", id))},
                                       {"selected", selection.value(id, false)},
                                       {"icon", json::fromQ(asset)}};
  }
  return rows;
}

}  // namespace zelmo::report_settings
