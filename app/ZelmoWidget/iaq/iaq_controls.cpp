/*
 * Draws the air quality of rooms as tiles of small coloured cells, and the devices of a room as
 * rows that open to a chart of the day. Both take a device's kind from its point data, have
 * `iaq::judge` turn value and limits into a text and a level, and colour that level with
 * `levelColor`. Status signals of the points drive the repainting: a tile gathers several into one
 * refresh, a row renews its header at once. The chart is read asynchronously on each opening. The
 * tile flow stacks the tiles into centred rows and asks each tile how much height its cells need.
 */
#include "ZelmoWidget/iaq/iaq_controls.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ZelmoLib/words/screen_number.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoLib/commands/site_commands.h"
#include "ZelmoLib/commands/data_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoWidget/charts/chart_line.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoLib/page_task.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;

namespace iaq {
// No level, meaning the device could not be judged, is gray and so stays distinct from level 0,
// which is green. Level 1 is yellow, and 2 or more is orange.
QColor levelColor(std::optional<int> level) {
  if (!level) return ZelmoColors::fontGray;
  return *level >= 2 ? ZelmoColors::orange : *level == 1 ? ZelmoColors::yellow : ZelmoColors::green;
}
}  // namespace iaq

namespace {

// A tile's least height, and where its cells begin and end; a cell's size.
constexpr int kTileHeight = 140;
// The title in `paintEvent` ends at this height: 4 pixels of inset, 6 above the text and 30 of
// text make 40. Move both together, or the cells cover the room name.
constexpr int kCellsTop = 40;
constexpr int kCellsBottom = 14;
constexpr int kCellWidth = 110;
constexpr int kCellHeight = 52;

// Asked anew at each use and never kept, so a change of the display unit takes effect with the
// next refresh or chart.
bool fahrenheit() { return displayLocale().tempUnit() == QLatin1String("F"); }

// The two limits of a device from its JSON pair. A value that is no array, or an element that is
// missing or not a number, gives 0, so [800] becomes 800 and 0.
std::pair<double, double> pairOf(const bj::value& v) {
  const auto* a = v.if_array();
  const auto at = [&](std::size_t i) {
    const bj::value* x = a ? json::at(*a, i) : nullptr;
    return x ? json::asNumber(*x).value_or(0.0) : 0.0;
  };
  return {at(0), at(1)};
}

// A copy of the point's attributes, so the caller can go on reading it whatever happens to the
// model. Without a controller or a known point it is an empty object, which spares callers a null
// check.
bj::object pointOf(const ZelmoController* c, const QString& id) {
  const auto p = c ? c->model().pointData(id) : nullptr;
  return p ? *p : bj::object{};
}

}  // namespace

// ---- IaqValue, IaqInfo -------------------------------------------------------------------

IaqValue::IaqValue(const QString& value, const QString& unit, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(ZelmoMetrics::gapHairline);
  m_value = ZelmoStyle::text(screenNumber(value), ZelmoStyle::largeValue);
  m_unit = ZelmoStyle::text(unit, ZelmoStyle::unit);
  // Both labels sit on the bottom edge, so the small unit lines up with the foot of the large
  // number; the stretch after them keeps the pair to the left.
  row->addWidget(m_value, 0, Qt::AlignBottom);
  row->addWidget(m_unit, 0, Qt::AlignBottom);
  row->addStretch(1);
}

// `value` is put into the screen's number form here, so callers pass it unconverted; `unit` is
// shown as it comes and must already be a word, not a word key.
void IaqValue::set(const QString& value, const QString& unit) {
  m_value->setText(screenNumber(value));
  m_unit->setText(unit);
}

// The text as displayed, after `screenNumber`, and not the string that was passed to `set`.
QString IaqValue::valueText() const { return m_value->text(); }

IaqInfo::IaqInfo(QWidget* parent) : QWidget(parent) {
  setFixedSize(kCellWidth, kCellHeight);
  auto* col = new QVBoxLayout(this);
  // The left margin of 10 keeps the texts clear of the coloured bar, which `paintEvent` draws from
  // x 2 to x 6.
  col->setContentsMargins(10, 2, 2, 2);
  col->setSpacing(0);
  m_label = ZelmoStyle::text(QString(), ZelmoStyle::iconLabel);
  m_value = new IaqValue(QString(), QString());
  col->addWidget(m_label);
  col->addWidget(m_value);
}

// Unit and label are keys of the word table and are looked up at each call; an empty key gives an
// empty text. `value` goes on unconverted, because `IaqValue::set` converts it.
void IaqInfo::set(const QColor& color, const QString& unitKey, const QString& labelKey, const QString& value) {
  m_color = color;
  m_label->setText(labelKey.isEmpty() ? QString() : displayLocale().getWord(labelKey));
  m_value->set(value, unitKey.isEmpty() ? QString() : displayLocale().getWord(unitKey));
  // Built after the label was set, since it reads the label back. The number passes through
  // `screenNumber` here too, so that the spoken value matches the shown one.
  setAccessibleName(m_label->text() + QLatin1Char(' ') +
                    withUnit(screenNumber(value), unitKey.isEmpty() ? QString() : displayLocale().getWord(unitKey)));
  update();
}

void IaqInfo::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(m_color);
  p.drawRoundedRect(QRectF(2, 10, 4, height() - 20), 2, 2);
}

// ---- IaqTile ----------------------------------------------------------------------------

IaqTile::IaqTile(std::weak_ptr<ZelmoController> controller, QString roomId, QWidget* parent)
    : QWidget(parent), m_controller(std::move(controller)), m_roomId(std::move(roomId)) {
  setAccessibleRole(this, QAccessible::ListItem);
  setFixedSize(360, kTileHeight);
  setObjectName(QStringLiteral("iaqTile:") + m_roomId);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // The cells scroll inside the tile when they need more than its height.
  m_scroll = scrollArea();
  // The scroll area takes no focus, so the tile as a whole remains the one stop for the keyboard
  // and receives the keys itself.
  m_scroll->setParent(this);
  m_scroll->setWidgetResizable(false);
  m_scroll->setFocusPolicy(Qt::NoFocus);
  // Scrolled by the wheel or a drag; a thin bar, shown only when the cells need more than
  // the tile's height, tells that more cells lie below without taking a cell's room.
  m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_scroll->setStyleSheet(QStringLiteral(
      "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
      "QScrollBar:vertical { width: 4px; background: transparent; margin: 0; }"
      "QScrollBar::handle:vertical { background: rgba(95, 103, 108, 90); border-radius: 2px; min-height: 16px; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
  m_cellBox = new QWidget;
  m_cellBox->setObjectName(QStringLiteral("iaqCells"));
  m_cellBox->setAutoFillBackground(false);
  m_scroll->setWidget(m_cellBox);
  // One cell is made per device the room has now, in the order of the room's data. `refresh`
  // relies on that order, as it finds a cell by position and not by point id.
  const std::shared_ptr<ZelmoController> c = m_controller.lock();
  const bj::object* room = c ? c->sites().roomIaqData(m_roomId) : nullptr;
  const bj::object* data = room ? json::getObject(*room, "data") : nullptr;
  if (data && c)
    for (const auto& [pid, pair] : *data) {
      Q_UNUSED(pair);
      auto holder = c->model().getPointStatusProvider(json::toQ(pid));
      m_holders.push_back(holder);
      // Any change of a device's status judges the tile again, once per event-loop turn.
      connect(holder.get(), &ObservableBase::changed, this, [this] {
        // `exchange` sets the flag and returns its former state: the first change queues a
        // refresh, and further ones before it runs return here. Ten devices changing together cost
        // one refresh.
        if (std::exchange(m_pending, true)) return;
        QMetaObject::invokeMethod(
            this,
            [this] {
              // Cleared before the refresh, so that a change arriving during it queues another one
              // and is not lost.
              m_pending = false;
              refresh();
            },
            Qt::QueuedConnection);
      });
      auto* cell = new IaqInfo(m_cellBox);
      cell->setObjectName(QStringLiteral("iaqCell:") + json::toQ(pid));
      m_cells << cell;
    }
  refresh();
}

// Reads room and points afresh, judges each device, and fills its cell. The tile's own level is
// the highest among its devices. It runs at the end of the constructor, when the cells exist, and
// then after status changes.
void IaqTile::refresh() {
  const std::shared_ptr<ZelmoController> c = m_controller.lock();
  const bj::object* room = c ? c->sites().roomIaqData(m_roomId) : nullptr;
  m_name = room ? json::stringOr(*room, "name") : QString();
  const bj::object* data = room ? json::getObject(*room, "data") : nullptr;
  m_level = 0;
  int i = 0;
  const bool f = fahrenheit();
  if (data)
    for (const auto& [pid, pair] : *data) {
      // Cells are made only in the constructor, so entries the room's data has gained since then
      // have no cell, and the loop must stop before it indexes past the list.
      if (i >= m_cells.size()) break;
      const bj::object point = pointOf(c.get(), json::toQ(pid));
      const iaq::Device d = iaq::deviceOf(point);
      const auto [first, second] = pairOf(pair);
      const std::optional<double> value =
          d.valueAttribute.isEmpty() ? std::nullopt : json::getNumber(point, json::toStd(d.valueAttribute));
      const iaq::Judged j = iaq::judge(d, value, json::isTrue(point, "comm_stat"), first, second, d.tileDecimals, f);
      // A device without a level turns its own cell gray but does not alter the room's: levels
      // none, 1 and 2 give 2, an orange tile.
      if (j.level) m_level = std::max(m_level, *j.level);
      m_cells[i++]->set(iaq::levelColor(j.level), d.unit, d.label, j.text);
    }
  setAccessibleName(m_name);
  update();
}

void IaqTile::resizeEvent(QResizeEvent*) { placeCells(); }

// The height at which all cells show without scrolling, computed from their number alone. It does
// not depend on the tile's current height, so the flow can stretch a tile and ask again without
// the answer growing.
int IaqTile::neededHeight() const {
  // The cell area's width as `placeCells` makes it: 12 pixels either side, 4 for the bar.
  const int perRow = std::max(1, (360 - 24 - 4) / kCellWidth);
  // Rounds up to whole rows. With (360 - 28) / 110 = 3 cells to a row, 4 cells make (4 + 2) / 3 =
  // 2 rows and need 40 + 104 + 14 = 158 pixels; 3 cells need 106 and get the least height, 140.
  const int rows = std::max(1, (int(m_cells.size()) + perRow - 1) / perRow);
  return std::max(kTileHeight, kCellsTop + rows * kCellHeight + kCellsBottom);
}

// Sets the cells out by hand in a grid, row by row. The column count must agree with the one in
// `neededHeight`, or tiles come out too high or scroll without need.
void IaqTile::placeCells() {
  m_scroll->setGeometry(12, kCellsTop, width() - 24, height() - kCellsTop - kCellsBottom);
  const int inner = m_scroll->width() - 4;  // the room of the thin bar
  const int perRow = std::max(1, inner / kCellWidth);
  for (int i = 0; i < m_cells.size(); ++i) m_cells[i]->move((i % perRow) * kCellWidth, (i / perRow) * kCellHeight);
  const int rows = (int(m_cells.size()) + perRow - 1) / perRow;
  // The box is sized explicitly because the scroll area does not resize its widget; the bar
  // appears when this height exceeds the viewport's.
  m_cellBox->resize(inner, std::max(1, rows) * kCellHeight);
}

void IaqTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The inset of 4 leaves room within the widget for the two shades, which are shifted by 2
  // pixels, one down and right, the other up and left. The face is painted over both, so only
  // their edges remain visible.
  const QRectF face = QRectF(rect()).adjusted(4, 4, -4, -4);
  const QColor color = iaq::levelColor(m_level);
  p.setPen(Qt::NoPen);
  p.setBrush(Frame::darkShadeOf(ZelmoColors::background));
  p.drawRoundedRect(face.translated(2, 2), 10, 10);
  p.setBrush(Frame::lightShadeOf(ZelmoColors::background));
  p.drawRoundedRect(face.translated(-2, -2), 10, 10);
  // The level's colour along the bottom edge, fading into the face over a twentieth.
  QLinearGradient fade(face.bottomLeft(), face.bottomLeft() - QPointF(0, face.height() / 20.0));
  fade.setColorAt(0, color);
  fade.setColorAt(1, ZelmoColors::background);
  p.setBrush(ZelmoColors::background);
  p.drawRoundedRect(face, 10, 10);
  p.save();
  // The whole rounded face is drawn again but clipped to the band at the bottom, so the colour
  // follows the round corners. For a tile 140 high the face is 132 and the fade 6.6 pixels. The
  // save and restore around it keep the clip off the header.
  p.setClipRect(QRectF(face.left(), face.bottom() - face.height() / 20.0 - 1, face.width(), face.height() / 20.0 + 1));
  p.setBrush(fade);
  p.drawRoundedRect(face, 10, 10);
  p.restore();
  // Header: the level's dot, the room name as the controller gives it, the chevron.
  p.setBrush(color);
  p.drawEllipse(QRectF(face.left() + 12, face.top() + 14, 14, 14));
  p.setPen(ZelmoColors::fontBlack);
  p.setFont(ZelmoStyle::tileTitle.font());
  const QRectF title(face.left() + 34, face.top() + 6, face.width() - 70, 30);
  p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
             p.fontMetrics().elidedText(m_name, Qt::ElideRight, int(title.width())));
  const QPixmap chevron = ZelmoIcons::pixmap(QStringLiteral("assets/icons/chevron_right.svg"), {20, 20},
                                             ZelmoColors::fontGray, devicePixelRatioF());
  // The source is the pixmap's full rectangle in its own pixels and the target is 20 by 20 logical
  // pixels, so the icon keeps its size on a high-density screen.
  p.drawPixmap(QRectF(face.right() - 28, face.top() + 11, 20, 20), chevron, chevron.rect());
  if (hasFocus()) ControlPaint::focusRing(p, face, 10);
}

void IaqTile::mouseReleaseEvent(QMouseEvent* e) {
  // A button released outside the tile does not open the room, so a press can be called off by
  // moving away.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT tapped(m_roomId);
}

void IaqTile::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    e->accept();
    Q_EMIT tapped(m_roomId);
    return;
  }
  // A key that `focusNeighbour` has used is accepted here, so that it does not also reach the
  // parent.
  if (focusNeighbour(this, e->key())) {
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

// ---- IaqExpandInfo ----------------------------------------------------------------------

std::function<QDateTime()>& IaqExpandInfo::clock() {
  // One function shared by all rows and returned by reference: assigning to it changes the time
  // that every later `load` takes as now.
  static std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
  return now;
}

IaqExpandInfo::IaqExpandInfo(std::weak_ptr<ZelmoController> controller, QString pointId, double first, double second,
                             std::optional<double> caution, std::optional<double> warning, QWidget* parent)
    : QWidget(parent),
      m_controller(std::move(controller)),
      m_pointId(std::move(pointId)),
      m_first(first),
      m_second(second),
      m_caution(caution),
      m_warning(warning) {
  setAccessibleRole(this, QAccessible::PushButton);
  setAccessibleExpanded(this, false);
  setObjectName(QStringLiteral("iaqEntry:") + m_pointId);
  setFocusPolicy(Qt::StrongFocus);
  const std::shared_ptr<ZelmoController> c = m_controller.lock();
  const bj::object point = pointOf(c.get(), m_pointId);
  // The kind of device is settled once, here. Later status changes renew the value and level, but
  // not the label, unit or attributes chosen.
  m_device = iaq::deviceOf(point);
  m_name = json::getString(point, "name").value_or(QStringLiteral("Device Name"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(36, 6, 10, 6);
  col->setSpacing(ZelmoMetrics::gapHairline);
  auto* head = new QWidget;
  auto* row = new QHBoxLayout(head);
  row->setContentsMargins(0, 0, 0, 0);
  auto* texts = new QVBoxLayout;
  m_label = ZelmoStyle::text(QString(), ZelmoStyle::std);
  m_nameLabel = ZelmoStyle::text(m_name, ZelmoStyle::message, ZelmoColors::fontGray);
  // An explicit minimum replaces the one from the text's length, so a long device name cannot
  // force the row wider.
  m_nameLabel->setMinimumWidth(40);
  texts->addWidget(m_label);
  texts->addWidget(m_nameLabel);
  row->addLayout(texts, 1);
  m_value = new IaqValue(QString(), QString());
  row->addWidget(m_value);
  head->setFixedHeight(48);
  col->addWidget(head);
  m_area = new QWidget;
  m_area->setFixedHeight(250);
  auto* areaCol = new QVBoxLayout(m_area);
  areaCol->setContentsMargins(0, 0, 0, 0);
  m_spinner = new ProgressSpinner;
  areaCol->addWidget(m_spinner, 0, Qt::AlignCenter);
  m_area->hide();
  col->addWidget(m_area);
  if (c) {
    m_holder = c->model().getPointStatusProvider(m_pointId);
    connect(m_holder.get(), &ObservableBase::changed, this, [this] { refreshHeader(); });
  }
  setCursor(Qt::PointingHandCursor);
  refreshHeader();
}

QString IaqExpandInfo::valueText() const { return m_value->valueText(); }

// Judges the live status with the same limits as the tile, but with the decimals meant for the
// sheet. Without a status the device counts as not linked and has no value.
void IaqExpandInfo::refreshHeader() {
  const StateMap state = m_holder ? m_holder->state() : nullptr;
  const std::optional<double> raw = state && !m_device.valueAttribute.isEmpty()
                                        ? json::getNumber(*state, json::toStd(m_device.valueAttribute))
                                        : std::nullopt;
  const bool linked = state && json::isTrue(*state, "comm_stat");
  const iaq::Judged j = iaq::judge(m_device, raw, linked, m_first, m_second, m_device.sheetDecimals, fahrenheit());
  m_color = iaq::levelColor(j.level);
  m_label->setText(m_device.label.isEmpty() ? QStringLiteral("Type of IAQ") : displayLocale().getWord(m_device.label));
  // The number is blanked when there is no level, while the unit stays.
  m_value->set(j.level ? j.text : QString(),
               m_device.unit.isEmpty() ? QString() : displayLocale().getWord(m_device.unit));
  setAccessibleName(m_label->text() + QLatin1Char(' ') + m_name + QLatin1Char(' ') + m_value->valueText());
  update();
}

void IaqExpandInfo::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(m_color);
  // Centred on the header: 6 pixels of margin plus half of its 48 make y 30, less the radius of 7.
  p.drawEllipse(QRectF(12, 6 + 24 - 7, 14, 14));
  if (hasFocus()) ControlPaint::focusRing(p, QRectF(2, 2, width() - 4, 56), 8);
}

void IaqExpandInfo::mouseReleaseEvent(QMouseEvent* e) {
  // Only the header strip toggles; a click on the opened chart below it must not close the row.
  if (e->button() == Qt::LeftButton && e->position().y() < 60) toggle();
}

void IaqExpandInfo::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    e->accept();
    toggle();
    return;
  }
  QWidget::keyPressEvent(e);
}

// The area is made visible before `load`. Closing does not stop a read under way: its reply still
// fills the hidden area, unless the row is opened again first, which makes that reply outdated.
void IaqExpandInfo::toggle() {
  m_expanded = !m_expanded;
  m_area->setVisible(m_expanded);
  setAccessibleExpanded(this, m_expanded);
  if (m_expanded) load();
}

void IaqExpandInfo::load() {
  const LatestTask::Turn turn = m_latest.next();
  ++m_loads;
  m_loading = true;
  // The previous chart or failure message is hidden before the spinner shows, so an old result is
  // not taken for the one being read.
  if (m_chart) m_chart->hide();
  if (m_readFailed) m_readFailed->hide();
  m_spinner->show();
  const iaq::DayWindow window = iaq::dayWindow(clock()());
  std::shared_ptr<ZelmoController> c = m_controller.lock();
  if (!c) return;
  bj::array points;
  points.emplace_back(bj::array{json::fromQ(m_pointId), json::fromQ(m_device.trendAttribute)});
  // The coroutine gets all it needs as parameters, not captures: parameters are copied into its
  // frame, while captures would die with the temporary lambda at the first suspension. The read
  // starts at midnight of the window's first day, whatever the time in `w.from`.
  launch([](QPointer<IaqExpandInfo> self, std::shared_ptr<ZelmoController> c, iaq::DayWindow w, bj::array points,
            LatestTask::Turn turn) -> QCoro::Task<void> {
    // A reply to an expansion that another has followed since is dropped.
    Outcome<bj::object> read =
        co_await turn(c->data().getTrendData(QDateTime(w.from.date(), QTime(0, 0)), w.to, std::move(points)));
    if (!read) qCWarning(lcUi) << "air quality: day chart not read:" << read.word();
    self->m_loading = false;
    if (!read) {
      // A day that could not be read is said so, never drawn as a day without values.
      if (!self->m_readFailed) {
        self->m_readFailed = new QLabel(self->m_area);
        self->m_readFailed->setObjectName(QStringLiteral("iaqChartReadFailed"));
        self->m_readFailed->setWordWrap(true);
        self->m_area->layout()->addWidget(self->m_readFailed);
      }
      self->m_readFailed->setText(displayLocale().getWord(readWordKey(read)));
      self->m_readFailed->show();
      self->m_spinner->hide();
      co_return;
    }
    const bj::object data = std::move(read).value();
    ChartSeries series;
    QDateTime first, last;
    const bool f = fahrenheit();
    const bj::object point = pointOf(c.get(), self->m_pointId);
    // The reply is nested: point id, then attribute, then a list of [stamp, value] pairs. Each
    // attribute becomes one series, even when its list is empty.
    for (const auto& [pid, attrs] : data) {
      const auto* byAttr = attrs.if_object();
      if (!byAttr) continue;
      for (const auto& [attr, samples] : *byAttr) {
        ChartProperty prop;
        prop.color = QColor(0x17, 0x9B, 0xE0);
        prop.name = json::stringOr(point, "name");
        const bool temperature = attr == "temp" || self->m_device.temperature;
        if (const auto* list = samples.if_array())
          for (const auto& s : *list) {
            const auto* pair = s.if_array();
            const bj::value* stamp = pair ? json::at(*pair, 0) : nullptr;
            const bj::value* value = pair ? json::at(*pair, 1) : nullptr;
            const QString label = stamp ? json::asString(*stamp).value_or(QString()) : QString();
            std::optional<double> v = value ? json::asNumber(*value) : std::nullopt;
            if (v && temperature) v = iaq::displayTemperature(*v, f);
            // A sample without a number is added with no value, so it keeps its place in the
            // series and is not turned into 0.
            prop.points.emplace_back(label, v);
            // A "T" is put between day and time to match the format: "202403150905" becomes
            // "20240315T0905". A stamp that does not parse leaves the range of the chart as it
            // was.
            const QDateTime t = QDateTime::fromString(label.left(8) + QLatin1Char('T') + label.mid(8),
                                                      QStringLiteral("yyyyMMdd'T'HHmm"));
            if (t.isValid()) {
              // The first and last valid stamps are taken in the order of arrival, with no
              // comparison, so the range relies on samples sorted by time.
              if (!first.isValid()) first = t;
              last = t;
            }
          }
        series.push_back(std::move(prop));
      }
    }
    if (!first.isValid()) first = last = w.from;
    // The end is the full hour after the last sample: from 00:00 to a last sample at 13:25 the
    // chart ends at 14:00 and spans 14 hours. With no series at all the span is 0.
    const QDateTime end(last.date(), QTime(last.time().hour(), 0));
    const QDateTime chartEnd = series.empty() ? first : end.addSecs(3600);
    const int span = int(first.secsTo(chartEnd) / 3600);
    const bool levels = self->m_device.thresholds == iaq::ThresholdKind::Levels;
    // Limits are converted by the same function as the samples, so that line and limits share one
    // unit. The pair's second number is the upper limit, its first the lower.
    const double upper = self->m_device.temperature ? iaq::displayTemperature(self->m_second, f) : self->m_second;
    const double lower = self->m_device.temperature ? iaq::displayTemperature(self->m_first, f) : self->m_first;
    // The former chart is already hidden by `load` and takes no room in the layout until the event
    // loop deletes it.
    if (self->m_chart) self->m_chart->deleteLater();
    self->m_chart = new ChartLine(series, span, QSize(std::max(200, self->m_area->width()), 240), first,
                                  {.chartId = self->m_pointId,
                                   .isIaq = true,
                                   .upperLimit = upper,
                                   .lowerLimit = lower,
                                   .thresholdColor = levels});
    self->m_chart->setObjectName(QStringLiteral("iaqChart"));
    // Adding the chart to the layout also makes it a child of the area, which then owns it.
    self->m_area->layout()->addWidget(self->m_chart);
    self->m_spinner->hide();
  }(this, std::move(c), window, std::move(points), turn));
}

// ---- IaqTileFlow ------------------------------------------------------------------------

IaqTileFlow::IaqTileFlow(QWidget* parent) : QWidget(parent) {
  setAccessibleRole(this, QAccessible::List);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Takes over the tiles as children and schedules the former ones for deletion, so the new list
// must not contain a tile from the old one.
void IaqTileFlow::setTiles(const QList<QWidget*>& tiles) {
  for (auto& t : m_tiles)
    if (t) t->deleteLater();
  m_tiles.clear();
  for (QWidget* t : tiles) {
    t->setParent(this);
    // A widget given a new parent is hidden until shown, even when that parent is visible.
    t->show();
    m_tiles << t;
  }
  place();
  updateGeometry();
}

// The height of each row, which is that of its tallest tile. `perRow` must be at least 1. A tile
// deleted meanwhile counts as 0 high but keeps its slot, so the indices still match those in
// `place`.
QList<int> IaqTileFlow::rowHeights(int perRow) const {
  QList<int> heights;
  for (int i = 0; i < m_tiles.size(); ++i) {
    const auto* tile = qobject_cast<const IaqTile*>(m_tiles[i].data());
    const int h = tile ? tile->neededHeight() : (m_tiles[i] ? m_tiles[i]->height() : 0);
    if (i % perRow == 0)
      heights << h;
    else
      heights.back() = std::max(heights.back(), h);
  }
  return heights;
}

// Each tile takes 370 pixels across, 360 and a gap of 10. At width 760 there are 2 to a row, so
// three tiles of 140 make two rows and 10 + 150 + 150 = 310.
int IaqTileFlow::heightForWidth(int w) const {
  int height = 10;
  for (int h : rowHeights(std::max(1, w / 370))) height += h + 10;
  return height;
}

QSize IaqTileFlow::sizeHint() const { return {760, heightForWidth(760)}; }

void IaqTileFlow::resizeEvent(QResizeEvent*) { place(); }

void IaqTileFlow::place() {
  const int perRow = std::max(1, width() / 370);
  const int n = int(m_tiles.size());
  const QList<int> heights = rowHeights(perRow);
  int top = 5;
  for (int i = 0; i < n; ++i) {
    const int rowIndex = i / perRow;
    if (i > 0 && i % perRow == 0) top += heights[rowIndex - 1] + 10;
    const int inRow = std::min(perRow, n - rowIndex * perRow);
    // Each row is centred by its own number of tiles: at width 760 a full row of two starts at 15,
    // and a last row with one tile at 200.
    const int left = (width() - inRow * 370) / 2 + 5;
    if (!m_tiles[i]) continue;
    // The tiles of a row stand as high as its highest.
    if (qobject_cast<IaqTile*>(m_tiles[i].data())) m_tiles[i]->setFixedHeight(heights[rowIndex]);
    m_tiles[i]->move(left + (i % perRow) * 370, top);
  }
  // The minimum height makes the surrounding layout or scroll area give room for all rows. It
  // depends only on the width and the tiles, so the resize it may cause settles at once.
  setMinimumHeight(heightForWidth(width()));
}

}  // namespace zelmo
