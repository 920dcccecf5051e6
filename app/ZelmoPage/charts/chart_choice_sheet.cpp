#include "ZelmoPage/charts/chart_choice_sheet.h"

#include <QLabel>
#include <QScrollArea>

#include "ZelmoLib/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo::chartpages {

namespace bj = boost::json;

QString pointIconAsset(const QString& iconValue) {
  if (const auto asset = ZelmoIcons::pointIconMap().value(iconValue)) return *asset;
  return QStringLiteral("assets/icons/question.svg");
}

QCoro::Task<Ticks> openChoiceSheet(QWidget* context, QString titleWord, std::vector<ChoiceEntry> entries) {
  Observable<SelectionMap> ticks;
  SelectionMap start;
  ChoiceData data;
  for (const ChoiceEntry& e : entries) {
    start.insert(e.id, e.selected);
    data[json::toStd(e.id)] = bj::object{
        {"label", json::fromQ(e.label)}, {"icon", json::fromQ(pointIconAsset(e.pointIcon))}, {"selected", e.selected}};
  }
  ticks.set(start);
  auto* list = new MultiSelection(ticks, data);
  list->setObjectName(QStringLiteral("choiceList"));
  auto* title = ZelmoStyle::text(rsys().getWord(titleWord), ZelmoStyle::title, ZelmoColors::fontBlack, Qt::AlignCenter);
  BottomSheetOptions options;
  options.content = list;
  options.heightFactor = ZelmoMetrics::sheetHalf;
  options.middleTitle = title;
  co_await ZelmoBottomSheet::show(context, std::move(options));
  Ticks out;
  const SelectionMap chosen = ticks.value();
  for (const ChoiceEntry& e : entries) out.emplace_back(e.id, chosen.value(e.id, false));
  co_return out;
}

}  // namespace zelmo::chartpages
