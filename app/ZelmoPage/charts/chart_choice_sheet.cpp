/*
 * Turns a list of entries into tickable rows on a bottom sheet and gives the awaiting caller the
 * resulting ticks. Each entry feeds two structures keyed by its id, the starting ticks and the row
 * data. The list works on an observable held by the coroutine, which is read back once the sheet
 * has closed.
 */
#include "ZelmoPage/charts/chart_choice_sheet.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo::chartpages {

namespace bj = boost::json;

QString pointIconAsset(const QString& iconValue) {
  if (const auto asset = ZelmoIcons::pointIconMap().value(iconValue)) return *asset;
  return QStringLiteral("assets/icons/question.svg");
}

QCoro::Task<Ticks> openChoiceSheet(QWidget* context, QString titleWord, std::vector<ChoiceEntry> entries, int maxTicks,
                                   QString limitWord) {
  // Lives in the coroutine's frame, so it outlasts the wait for the sheet and can still be read
  // afterwards.
  Observable<SelectionMap> ticks;
  SelectionMap start;
  ChoiceData data;
  for (const ChoiceEntry& e : entries) {
    start.insert(e.id, e.selected);
    // Entries with the same id share one slot here, where the later label and icon replace the
    // earlier.
    data[json::toStd(e.id)] = bj::object{
        {"label", json::fromQ(e.label)}, {"icon", json::fromQ(pointIconAsset(e.pointIcon))}, {"selected", e.selected}};
  }
  ticks.set(start);
  auto* list = new MultiSelection(ticks, data, {.maxTicks = maxTicks});
  list->setObjectName(QStringLiteral("choiceList"));
  QWidget* content = list;
  if (!limitWord.isEmpty()) {
    content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    auto* limit = ZelmoStyle::text(rsys().getWord(limitWord), ZelmoStyle::std, ZelmoColors::fontBlack, Qt::AlignCenter);
    limit->setObjectName(QStringLiteral("choiceLimit"));
    limit->setWordWrap(true);
    col->addWidget(limit);
    col->addWidget(list, 1);
    list->view()->setAccessibleDescription(limit->text());
  }
  auto* title = ZelmoStyle::text(rsys().getWord(titleWord), ZelmoStyle::title, ZelmoColors::fontBlack, Qt::AlignCenter);
  BottomSheetOptions options;
  options.content = content;
  options.heightFactor = ZelmoMetrics::sheetHalf;
  options.middleTitle = title;
  co_await ZelmoBottomSheet::show(context, std::move(options));
  Ticks out;
  const SelectionMap chosen = ticks.value();
  // Walking the entries, not the map, keeps their order; an id the map lacks counts as unticked.
  // With a, b and only b ticked: (a, false), (b, true).
  for (const ChoiceEntry& e : entries) out.emplace_back(e.id, chosen.value(e.id, false));
  co_return out;
}

}  // namespace zelmo::chartpages
