/*
 * Turns a stored entry into icons, value chips and text lines, and builds the tile from them. The
 * constructor calls itemsOf once, and both the visible widgets and the accessible description come
 * from that one result, so a new kind of item has to be added there to be seen and heard. Mouse,
 * keyboard and screen reader all end in the same edit callback, while deleting belongs to the
 * button alone.
 */
#include "ZelmoWidget/schedules/schedule_action_tile.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/equipment/point_types.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/words/number_text.h"
#include "ZelmoWidget/equipment/value_icon.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/focus_overlay.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

// Stands in when no icon is known for a stored value, so that the item still shows.
const QString kQuestion = QStringLiteral("assets/icons/question.svg");

// The text of a value as stored: a text unchanged, anything else as JSON text.
QString textOf(const bj::value& v) {
  if (auto s = json::asString(v)) return *s;
  return json::writeQ(v);
}

// A stored set point's number: a number, or a text that reads as one.
std::optional<double> setPointNumber(const bj::value& v) {
  auto n = json::asNumber(v);
  if (!n)
    if (auto s = json::asString(v)) {
      bool ok = false;
      const double d = s->toDouble(&ok);
      if (ok) n = d;
    }
  return n;
}

// A set point in the display unit with at least one fraction digit (24.0, 24.5).
QString setPointText(const bj::value& v) {
  const auto n = setPointNumber(v);
  // What is not a number cannot be converted to the display unit and is shown as stored.
  if (!n) return textOf(v);
  return QString::fromStdString(doubleText(displayLocale().spConvert(*n)));
}

// The chip of a value item.
Chip chipOf(const ScheduleActionTile::Icon& icon) {
  // Used for the drawn chip and for its spoken text, so that both have the same value and unit.
  return makeChip(icon.asset, icon.value, icon.unit, ZelmoColors::active, ZelmoColors::white, QMarginsF(0, 0, 0, 0));
}

// The height is taken once from the content's size hint, so the content must already hold its
// items when it is passed in. Items added later would not make the area taller.
QWidget* sideScroll(QWidget* content) {
  auto* area = scrollArea({}, Qt::Horizontal);
  area->setWidget(content);
  area->setStyleSheet(QStringLiteral("QScrollArea{background:transparent}"));
  content->setAutoFillBackground(false);
  area->setFixedHeight(content->sizeHint().height() + 4);
  return area;
}

}  // namespace

// Walks the entry once and gives each known key one item, either in `icons` or in `texts`. The
// entry's order holds within each list but not across them: {"notify": true, "stat": "on", "sp":
// 24} gives the power icon and a set point chip as icons, and the notify line as a text, which the
// tile shows below them although it is stored first.
ScheduleActionTile::Items ScheduleActionTile::itemsOf(const bj::object& entry) {
  Items items;
  auto word = [](const char* key) { return displayLocale().getWord(QString::fromLatin1(key)); };
  auto enabledWord = [&](const bj::value& v) {
    // A JSON true and the text "true" read the same here, because textOf writes the boolean out as
    // text. Any other value counts as disabled.
    return textOf(v) == QLatin1String("true") ? word("enable") : word("disable");
  };
  // An icon says what it stands for: "Mode: Cool".
  auto spokenOf = [](const QString& key, const bj::value& v) {
    const QString value = textOf(v);
    // A value without a word of its own is read out as stored.
    return displayLocale().getWord(key) + QStringLiteral(": ") + equip::attributeValueWord(key, value).value_or(value);
  };
  // `kind` selects the icon and `key` the spoken word. They are separate because the icons of
  // "fanstep" are looked up under "fanstep3".
  auto kindIcon = [&](const char* kind, const QString& key, const bj::value& v, int height) {
    const auto asset = ZelmoIcons::getIcon(QString::fromLatin1(kind), textOf(v));
    items.icons.append(
        {.asset = asset.value_or(kQuestion), .color = QColor(), .height = height, .spoken = spokenOf(key, v)});
  };
  // `read`: the text as a screen reader gets it, when it differs from the one shown.
  auto addText = [&items](QString shown, QString read) {
    // Both lists grow by one on each call, which keeps them matched index by index. This line must
    // come first, since the next one moves `shown` away.
    items.spoken.append(read.isEmpty() ? shown : std::move(read));
    items.texts.append(std::move(shown));
  };
  for (const auto& [k, v] : entry) {
    const QString key = json::toQ(k);
    if (key == QLatin1String("stat") || key == QLatin1String("off_timer")) {
      // Only the text "on" lights the icon. A JSON true becomes "true" here and shows as off.
      const bool on = textOf(v) == QLatin1String("on");
      items.icons.append({.asset = key == QLatin1String("stat") ? QStringLiteral("assets/icons/power.svg")
                                                                : QStringLiteral("assets/icons/timer.svg"),
                          .color = on ? ZelmoColors::active : ZelmoColors::inactive,
                          .height = 22,
                          .spoken = displayLocale().getWord(key) + QStringLiteral(": ") +
                                    displayLocale().getWord(on ? QStringLiteral("on") : QStringLiteral("off"))});
    } else if (key == QLatin1String("sp")) {
      // A filled `value` makes this a chip. `spoken` can stay empty, because spokenOf takes a
      // chip's words from the chip itself.
      items.icons.append({QStringLiteral("assets/icons/thermometer_cool.svg"), ZelmoColors::white, 15, setPointText(v),
                          QStringLiteral("DEG")});
    } else if (key == QLatin1String("hum_sp")) {
      // A percentage does not depend on the temperature unit, so the stored value is shown without
      // conversion.
      items.icons.append(
          {QStringLiteral("assets/icons/humid.svg"), ZelmoColors::white, 15, textOf(v), QStringLiteral("%")});
    } else if (key == QLatin1String("fanstep")) {
      kindIcon("fanstep3", key, v, 22);
    } else if (key == QLatin1String("mode")) {
      kindIcon("mode", key, v, 22);
    } else if (key == QLatin1String("apu_mode")) {
      kindIcon("apu_mode", key, v, 23);
    } else if (key == QLatin1String("vmode")) {
      kindIcon("vmode", key, v, 25);
    } else if (key == QLatin1String("vamount")) {
      kindIcon("vamount", key, v, 22);
    } else if (key == QLatin1String("notify") || key == QLatin1String("rfan_proh") ||
               key == QLatin1String("rsp_proh") || key == QLatin1String("rmode_proh") ||
               key == QLatin1String("rop_proh")) {
      addText(displayLocale().getWord(key) + QStringLiteral(": ") + enabledWord(v), {});
    } else if (key == QLatin1String("sb_csp") || key == QLatin1String("sb_hsp")) {
      // TimedEntry stores "--" for a setback that is switched off. It is shown without the degree
      // unit, which would make no sense after it.
      const QString value = textOf(v) == QLatin1String("--") ? QStringLiteral("--") : setPointText(v) + word("DEG");
      addText(displayLocale().getWord(key) + QStringLiteral(": ") + value, {});
    } else if (key == QLatin1String("csp") || key == QLatin1String("hsp")) {
      // A cooling or heating set point as stored: "Cooling set point: 24.0°C".
      addText(displayLocale().getWord(key) + QStringLiteral(": ") + setPointText(v) +
                  (setPointNumber(v) ? word("DEG") : QString()),
              {});
    } else if (key == QLatin1String("enable")) {
      addText(word("program") + QStringLiteral(": ") + enabledWord(v), {});
    } else if (key == QLatin1String("exec")) {
      addText(word("execute") + QLatin1Char(' ') + word("scene"), {});
    } else if (key == QLatin1String("av")) {
      // A value the controller keeps: read on one line and bounded.
      addText(word("av") + QStringLiteral(": ") + textOf(v),
              word("av") + QStringLiteral(": ") + readableControllerText(textOf(v)));
    }
  }
  return items;
}

QStringList ScheduleActionTile::spokenOf(const Items& items) {
  QStringList spoken;
  for (const Icon& icon : items.icons) {
    // The constructor makes the same test to choose between chip and icon. The two must agree, or
    // the tile would read out something other than what it draws.
    if (!icon.value.isEmpty())
      spoken << ChipPainter::text(chipOf(icon));
    else if (!icon.spoken.isEmpty())
      spoken << icon.spoken;
  }
  return spoken + items.spoken;
}

// The entry is read during construction and not kept, so a changed entry needs a new tile.
// `onDelete` goes to the delete button and is not stored in the tile.
ScheduleActionTile::ScheduleActionTile(const bj::object& entry, std::function<void()> onDelete,
                                       std::function<void()> onEdit, QString time, QWidget* parent)
    : QWidget(parent), m_onEdit(std::move(onEdit)), m_time(std::move(time)), m_items(itemsOf(entry)) {
  // A button named by its time that opens the entry; what it does is its description.
  setAccessibleRole(this, QAccessible::PushButton);
  // `time` has been moved from by now, so the body has to use m_time.
  setObjectName(QStringLiteral("actionTile_") + m_time);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(m_time);

  auto* top = new QWidget;
  auto* topRow = new QHBoxLayout(top);
  topRow->setContentsMargins(0, 0, 0, 0);
  auto* timeLabel = ZelmoStyle::text(m_time, ZelmoStyle::title);
  timeLabel->setObjectName(QStringLiteral("time"));
  topRow->addWidget(timeLabel, 1);
  auto* del = new StdIconButton(QStringLiteral("assets/icons/delete.svg"), std::move(onDelete), 30, ZelmoColors::alert);
  del->setObjectName(QStringLiteral("deleteEntry"));
  // The time is part of the name, so that the delete buttons of neighbouring tiles can be told
  // apart by ear.
  del->setAccessibleName(displayLocale().getWord(QStringLiteral("delete_item")).arg(m_time));
  topRow->addWidget(del);

  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setStyleSheet(QStringLiteral("color:%1").arg(ZelmoColors::lightGray.name()));

  auto* iconRow = new QWidget;
  iconRow->setObjectName(QStringLiteral("entryIcons"));
  auto* icons = new QHBoxLayout(iconRow);
  icons->setContentsMargins(0, 2, 0, 2);
  icons->setSpacing(ZelmoMetrics::rowSpacing);
  for (const Icon& icon : m_items.icons) {
    if (icon.value.isEmpty()) {
      auto* view = new IconView(icon.asset, ZelmoIcons::iconSize(icon.asset, -1, icon.height), icon.color);
      view->setAccessibleName(icon.spoken);
      icons->addWidget(view, 0, Qt::AlignVCenter);
      continue;
    }
    // Value chips: size 12, drawn 1.25 times larger.
    Chip chip = chipOf(icon);
    chip.size = 12 * 1.25;
    icons->addWidget(new ValueIcon(chip), 0, Qt::AlignVCenter);
  }
  // Takes up spare width, so that the icons stay together at the left.
  icons->addStretch(1);

  auto* textBox = new QWidget;
  textBox->setObjectName(QStringLiteral("entryTexts"));
  auto* texts = new QVBoxLayout(textBox);
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(ZelmoMetrics::gapHairline);
  for (const QString& t : m_items.texts) texts->addWidget(ZelmoStyle::text(t, ZelmoStyle::std));
  // One item a line: a value the controller keeps is on one line of its own, so it cannot
  // read as another item.
  setAccessibleDescription(spokenOf(m_items).join(QLatin1Char('\n')));

  QList<QWidget*> children{top, line};
  if (!m_items.icons.isEmpty()) children.append(sideScroll(iconRow));
  if (!m_items.texts.isEmpty()) children.append(sideScroll(textBox));
  auto* frame = new Frame(children, {.margin = QMargins(0, 4, 0, 4), .padding = QMargins(12, 8, 12, 8)});
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->addWidget(frame);
  focusRingOnTop(this, 8, QMarginsF(1, 5, 1, 5));
}

// Opens the entry as a tap does, but needs neither a pointer position nor the keyboard focus.
// Without an edit callback it does nothing.
void ScheduleActionTile::accessiblePress() {
  if (m_onEdit) m_onEdit();
}

void ScheduleActionTile::keyPressEvent(QKeyEvent* e) {
  const bool press = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space;
  // Only the tile's own keys: Enter on its delete button is that button's.
  if (press && hasFocus() && (e->modifiers() & ~Qt::KeypadModifier) == 0) {
    // A held key sends repeats. They are swallowed here, so the editor opens once and the repeats
    // do not reach the widgets around the tile.
    if (!e->isAutoRepeat() && m_onEdit) m_onEdit();
    return;
  }
  QWidget::keyPressEvent(e);
}

void ScheduleActionTile::mouseReleaseEvent(QMouseEvent* e) {
  // The position is in the tile's own coordinates. Letting go outside the tile opens nothing, so a
  // press can be called off by moving away first.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onEdit) m_onEdit();
  QWidget::mouseReleaseEvent(e);
}

}  // namespace zelmo
