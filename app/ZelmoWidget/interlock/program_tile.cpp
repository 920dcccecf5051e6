/*
 * Lays out one list entry in a frame: a name button that takes the spare width and a switch at the
 * right. Taps on the two parts reach separate callbacks.
 */
#include "ZelmoWidget/interlock/program_tile.h"

#include <QHBoxLayout>

#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"

namespace zelmo {

namespace {

QWidget* row(const QString& name, std::function<void()> onTap, StdSwitch* sw) {
  auto* box = new QWidget;
  auto* line = new QHBoxLayout(box);
  line->setContentsMargins(0, 0, 10, 0);
  line->setSpacing(ZelmoMetrics::gapMedium);
  auto* title = new ZelmoTextButton(name, {.onTap = std::move(onTap), .maxLines = 1});
  title->setObjectName(QStringLiteral("programName"));
  title->setMinimumHeight(50);
  line->addWidget(title, 1);
  line->addWidget(sw, 0, Qt::AlignVCenter);
  return box;
}

}  // namespace

// The switch is created in the initializer list, before the row that takes it in; the layout then
// gives it its parent.
ProgramTile::ProgramTile(const QString& name, bool on, std::function<void()> onTap, std::function<void(bool)> onSwitch,
                         QWidget* parent)
    : Frame({}, {.margin = QMargins(0, 4, 0, 4)}, parent), m_switch(new StdSwitch(std::move(onSwitch), on)) {
  m_switch->setObjectName(QStringLiteral("enableSwitch"));
  nameByLabel(m_switch, name);  // the switch turns the named program on and off
  // Relies on Frame having installed a box layout in its constructor; with another layout the row
  // would not be built.
  if (auto* col = qobject_cast<QBoxLayout*>(layout())) col->addWidget(row(name, std::move(onTap), m_switch));
}

}  // namespace zelmo
