/*
 * Draws the scenes as tiles, runs a scene on the controller when its execute button is tapped, and
 * lists what a scene does to one point. SceneScreen picks the scene ids and swaps in a tile list,
 * an empty screen or a read-failed screen. The list's SceneTileSource takes names and icons once,
 * when it is made, so changed scenes need a new source. After a run, execute bumps the shared
 * RefreshHolder, and SceneScreen answers that change by building its content again. SceneAction
 * stands apart: it turns each key of a scene entry into a Line and lays the lines out as rows.
 */
#include "ZelmoWidget/equipment/scene_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/equipment/point_types.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/words/screen_number.h"
#include "ZelmoWidget/equipment/tile_paint.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoLib/page_task.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/read_failed_screen.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/scenes/action_state.h"

namespace zelmo {

namespace bj = boost::json;

// ---- tiles ----

QRectF SceneTilePainter::executeRect(const QRectF& face) {
  // A 48 x 48 square, 8 px from the right edge and centred in height. On a 250 x 100 face at the
  // origin it spans x 194 to 242 and y 26 to 74. Painting, tapping and the accessible button share
  // this rectangle, so they cannot drift apart.
  return QRectF(face.right() - 8 - 48, face.center().y() - 24, 48, 48);
}

void SceneTilePainter::paint(QPainter& p, const QRectF& face, const QString& name, const QString& icon, bool pressed) {
  tilepaint::face(p, face, false);
  const QPointF c(face.left() + 8 + 27.5, face.center().y());
  tilepaint::well(p, c, 55, icon, 35, ZelmoColors::active);
  const TextStyle nameStyle{int(std::lround(ZelmoStyle::message.size * 1.125)), ZelmoStyle::message.weight};
  const QRectF exec = executeRect(face);
  const double x = c.x() + 27.5 + 10;
  // The name starts 73 px from the face's left edge and ends 4 px before the button: 117 px on a
  // 250 px face. The floor of 100 takes over on faces narrower than 233 px.
  tilepaint::text(p, QRectF(x, face.top(), std::max(100.0, exec.left() - x - 4), face.height()), name, nameStyle,
                  ZelmoColors::fontBlack, 2, Qt::AlignLeft | Qt::AlignVCenter);
  // The shade is drawn before the icon, so it lies behind it. Save and restore stop its pen and
  // brush from reaching later drawing.
  if (pressed) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 20));
    p.drawEllipse(exec);
    p.restore();
  }
  tilepaint::icon(p, exec.adjusted(4, 4, -4, -4), QStringLiteral("assets/icons/execute.svg"), ZelmoColors::active);
}

SceneTileSource::SceneTileSource(std::weak_ptr<ZelmoController> controller, QStringList ids, RefreshHolder& refresh,
                                 QObject* parent)
    : TileSource(parent), m_controller(std::move(controller)), m_ids(std::move(ids)), m_refresh(refresh) {
  const std::shared_ptr<ZelmoController> c = m_controller.lock();
  // Each id appends exactly one name and one icon, even when the controller is gone, so that all
  // three lists share the row index.
  for (const QString& id : m_ids) {
    const bj::object scene = c ? c->model().sceneData(id) : bj::object{};
    m_names << json::stringOr(scene, "name");
    // A stored icon name the table lacks shows the default scene icon.
    m_icons << ZelmoIcons::sceneIconMap()
                   .value(json::stringOr(scene, "icon"))
                   .value_or(ZelmoIcons::sceneIconMap().value("DefaultScene.png").value_or(QString()));
  }
}

void SceneTileSource::paint(QPainter& p, const QRectF& face, int row, bool, bool pressed) {
  SceneTilePainter::paint(p, face, m_names.value(row), m_icons.value(row), pressed);
}

// `pos` counts from the top left corner of the tile's face. The button hangs on the right edge, so
// the test needs the real face size: its left edge is at 194 on a 250 px face but at 344 on a 400
// px one. The view's own width serves only when the view is not a TileListView.
void SceneTileSource::tap(int row, QPointF pos, QWidget* view) {
  const QRectF face(QPointF(0, 0), QSizeF(view->width(), SceneTilePainter::kHeight));
  // Only the execute button reacts; the rest of the tile does nothing.
  auto* list = qobject_cast<TileListView*>(view);
  const QRectF real = list ? QRectF(QPointF(0, 0), QSizeF(list->faceRect(row).size())) : face;
  if (!SceneTilePainter::executeRect(real).contains(pos)) return;
  // The row must be valid here: `m_ids[row]` is not range-checked as `value(row)` is in paint.
  execute(m_controller.lock(), m_ids[row], view, &m_refresh);
}

QList<TileButton> SceneTileSource::buttons(int, QSizeF face) {
  return {
      {displayLocale().getWord(QStringLiteral("exec")), SceneTilePainter::executeRect(QRectF(QPointF(0, 0), face))}};
}

void SceneTileSource::execute(std::shared_ptr<ZelmoController> c, const QString& sceneId, QWidget* context,
                              RefreshHolder* refresh) {
  // The coroutine takes everything as parameters and captures nothing, because parameters are
  // copied into its frame while captures would end with the temporary lambda. The shared pointer
  // keeps the controller alive until the run is over; the widget and the holder are only watched
  // and may go earlier.
  launch([](std::shared_ptr<ZelmoController> c, QString id, QPointer<QWidget> ctx,
            QPointer<RefreshHolder> refresh) -> QCoro::Task<void> {
    if (!c) co_return;
    const Sent sent = co_await c->equipment().executeScene(id);
    // No answer: the link drops the connection, and the scene may have run; the points
    // show what the controller holds once the link is back.
    if (!ctx) co_return;
    // The list is built again without waiting for the dialog to be closed.
    launch([](QPointer<QWidget> ctx, Sent sent) -> QCoro::Task<void> {
      if (!ctx) co_return;
      const QString said = outcomeWordKey(sent, QStringLiteral("scene_success"), QStringLiteral("scene_fail"));
      if (isErrorOutcome(sent.kind()))
        co_await ZelmoDialog::error(ctx, said);
      else
        co_await ZelmoDialog::message(ctx, said);
    }(ctx, sent));
    // Bumped after failures too, but not when the context widget has gone, since that returns
    // earlier.
    if (refresh) refresh->bump();
  }(std::move(c), sceneId, context, refresh));
}

QStringList SceneScreen::tilesFor(ZelmoController* c, bool favorite) {
  if (!c) return {};
  const QStringList scenes = c->model().sceneIdList();
  if (!favorite) return scenes;
  QStringList out;
  // Favourites keep their own order; ids without a scene and repeats are dropped. With scenes 1,
  // 2, 3 and favourites 3, 9, 3, 1 the result is 3, 1.
  for (const QString& id : c->model().favoriteScene())
    if (scenes.contains(id) && !out.contains(id)) out << id;
  return out;
}

SceneScreen::SceneScreen(std::weak_ptr<ZelmoController> controller, RefreshHolder& refresh, bool favorite,
                         QWidget* parent)
    : QWidget(parent), m_controller(std::move(controller)), m_refresh(refresh), m_favorite(favorite) {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  // The rebuild is queued so that it runs from the event loop, after the code that changed the
  // holder has returned. It is dropped if the screen is destroyed first.
  connect(&m_refresh, &ObservableBase::changed, this, [this] {
    QMetaObject::invokeMethod(
        this, [this] { rebuild(); }, Qt::QueuedConnection);
  });
  rebuild();
}

void SceneScreen::rebuild() {
  const std::shared_ptr<ZelmoController> c = m_controller.lock();
  m_ids = tilesFor(c.get(), m_favorite);
  // Deleted later, not at once, because the call may come from a button inside this very content,
  // as with retry. Each branch below then sets `m_content` to the new widget.
  if (m_content) m_content->deleteLater();
  // This test has to come before the plain empty one, which would otherwise claim that there are
  // no scenes. With the controller gone, the empty screen is shown.
  if (m_ids.isEmpty() && c && c->model().scenesUnread()) {
    // The scenes could not be read: that is no sign that there are none.
    m_content = new ReadFailedScreen([this] { retry(); });
    static_cast<QVBoxLayout*>(layout())->addWidget(m_content, 1, Qt::AlignCenter);
    // The old list lives on until its deferred deletion, so the pointer is cleared by hand;
    // otherwise list() would still return it.
    m_list = nullptr;
    return;
  }
  if (m_ids.isEmpty()) {
    m_content = m_favorite ? new EmptyScreen("assets/icons/add_to_favorite.svg", "no_fav_scene")
                           : new EmptyScreen("assets/icons/no_scene.svg", "no_scene");
    static_cast<QVBoxLayout*>(layout())->addWidget(m_content, 1, Qt::AlignCenter);
    m_list = nullptr;
    return;
  }
  m_list = new TileListView(new SceneTileSource(m_controller, m_ids, m_refresh));
  m_list->setAccessibleName(displayLocale().getWord(QStringLiteral("scene")));  // the list is named by what it lists
  m_list->setObjectName(QStringLiteral("sceneList"));
  m_content = m_list;
  layout()->addWidget(m_content);
}

void SceneScreen::retry() {
  // One read at a time: further presses are ignored until the running read has finished and
  // cleared the flag.
  if (m_retrying) return;
  m_retrying = true;
  launch([](QPointer<SceneScreen> self, std::shared_ptr<ZelmoController> c) -> QCoro::Task<void> {
    // Still unread after a failed read: the screen says so again.
    if (c) co_await c->equipment().updateScene();
    // The screen may have been closed during the read, so no member is touched before this check.
    if (!self) co_return;
    self->m_retrying = false;
    self->rebuild();
  }(this, m_controller.lock()));
}

// ---- action rows ----

namespace {

// A stored value as the row writes it: a real number always with a fraction (24.0).
QString storedText(const bj::value& v) {
  // Boost.JSON keeps 24 and 24.0 apart: the first parses as an integer and takes the second
  // branch.
  return v.is_double() ? equip::realText(v.get_double()) : equip::valueText(&v);
}

}  // namespace

// Picks the text and unit by key, then looks for an icon. A line ends up with either an icon or a
// value text, and the constructor below relies on that by testing the icon first.
SceneAction::Line SceneAction::lineOf(const QString& key, const bj::value& v, const bj::object& info) {
  Line line;
  line.label = displayLocale().getWord(key);
  line.color = ZelmoColors::fontGray;
  const std::string k = json::toStd(key);
  // A point with the single remote-controller prohibition shows `rop_proh` under the label of that
  // one prohibition.
  if (key == "rop_proh" && json::isTrue(info, "rc_sproh")) line.label = displayLocale().getWord("rc_proh");
  QString text;
  QString unit;
  // Set points go through spConvert, while a measured temperature under `av` goes through
  // tempConvert. A set point that is not a number is shown as text without a unit.
  if (key == "sp" || key == "sb_csp" || key == "sb_hsp" || key == "csp" || key == "hsp") {
    const auto n = json::asNumber(v);
    if (n) {
      text = equip::realText(displayLocale().spConvert(*n));
      unit = displayLocale().getWord("DEG");
    } else {
      text = equip::valueText(&v);
    }
  } else if (key == "av") {
    const auto n = json::asNumber(v);
    text = n && json::stringOr(info, "usage") == QLatin1String("temp")
               ? equip::realText(displayLocale().tempConvert(*n))
               : storedText(v);
    if (json::member(info, "unit")) unit = displayLocale().getWord(json::stringOr(info, "unit"));
  } else if (key == "rop_proh" || key == "rsp_proh" || key == "rmode_proh" || key == "rfan_proh") {
    // Anything but a boolean true counts as off, so a value of another type reads as "disable".
    text = displayLocale().getWord(v.is_bool() && v.get_bool() ? "enable" : "disable");
  } else if (key == "pwfl" || key == "eco" || key == "stream") {
    text = displayLocale().getWord(v.is_bool() && v.get_bool() ? "son" : "soff");
  } else if (key == "off_timer") {
    text = displayLocale().getWord(equip::valueText(&v) == QLatin1String("on") ? "enable" : "disable");
  } else if (key == "rgbw") {
    // The text leaves out the lowest byte, while the colour is made from all four. 0x0000FF00
    // shifted by 8 is 0xFF, padded to 0x0000FF. Upper case also turns the prefix into 0X, which is
    // put back. Returning here skips the word and number handling below.
    const auto n = json::asInt(v);
    const quint32 rgbw = n ? quint32(*n) : 0;
    text =
        ZelmoStyle::keepCodes(QStringLiteral("0x%1").arg(rgbw >> 8, 6, 16, QChar('0')).toUpper().replace("0X", "0x"));
    line.color = ZelmoStyle::convRgbw(rgbw);
    line.value = text;
    return line;
  } else if (key == "hum_sp") {
    text = storedText(v);
    unit = QStringLiteral("%");
  } else {
    text = storedText(v);
  }
  QString kind = key;
  // The fan icon depends on how many steps the unit has: with S = 3 the kind is "fanstep3", and
  // without a count it stays "fanstep".
  if (key == "fanstep") {
    const bj::object* cap = json::getObject(info, "fanstep_cap");
    const auto steps = cap ? json::getInt(*cap, "S") : std::nullopt;
    kind = QStringLiteral("fanstep") + (steps ? QString::number(*steps) : QString());
  }
  if (const auto icon = ZelmoIcons::getIcon(kind, v); icon && key != "rgbw") {
    line.icon = *icon;
    return line;
  }
  // Text without a unit may be a word key, so it is looked up; text with a unit is not.
  line.value = unit.isEmpty() ? screenNumber(displayLocale().getWord(text)) : withUnit(screenNumber(text), unit);
  return line;
}

SceneAction::SceneAction(const ZelmoController* c, QString pointId, bj::object& entry, std::function<void()> onDelete,
                         std::function<void()> onEdit, QWidget* parent)
    : QWidget(parent), m_onEdit(std::move(onEdit)) {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(20, 14, 20, 14);
  const auto info = c ? c->model().pointData(pointId) : std::make_shared<const bj::object>();
  // Without point data the row stays blank and has no delete button, but a click still calls
  // `m_onEdit`.
  if (info->empty()) return;
  auto* header = new QHBoxLayout;
  header->addWidget(ZelmoStyle::text(json::stringOr(*info, "name"), ZelmoStyle::title), 1);
  auto* del = new StdIconButton(
      "assets/icons/delete.svg",
      [this, onDelete, shown = json::stringOr(*info, "name", pointId)] {
        launch([](QPointer<QWidget> self, std::function<void()> onDelete, QString shown) -> QCoro::Task<void> {
          // The row can vanish while the dialog is open, hence the check of `self`. Only an
          // explicit yes deletes; a dialog closed without an answer does not equal true.
          // `onDelete` comes last, as it may remove this row.
          const auto yes = co_await ZelmoDialog::confirmDelete(self, QStringLiteral("conf_del_action"), shown);
          if (yes == true && self && onDelete) onDelete();
        }(this, onDelete, shown));
      },
      30, ZelmoColors::alert);
  del->setObjectName(QStringLiteral("delete"));
  header->addWidget(del);
  col->addLayout(header);
  if (entry.empty()) return;
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setStyleSheet("color: #E0E4EB");
  col->addWidget(line);
  // Has to run before the loop: the dropped keys must not get rows, and the entry must not change
  // while it is iterated.
  if (json::isTrue(*info, "rc_sproh")) ActionState::dropSingleProhibitions(entry);
  for (const auto& kv : entry) {
    const Line l = lineOf(json::toQ(kv.key()), kv.value(), *info);
    m_lines << l;
    auto* row = new QHBoxLayout;
    row->addWidget(ZelmoStyle::text(l.label, ZelmoStyle::std), 1);
    if (!l.icon.isEmpty())
      row->addWidget(ZelmoIcons::icon(l.icon, {.color = ZelmoColors::fontGray, .height = ZelmoMetrics::iconSmall}));
    else
      row->addWidget(ZelmoStyle::text(l.value, ZelmoStyle::std, l.color));
    col->addLayout(row);
  }
}

void SceneAction::mouseReleaseEvent(QMouseEvent* e) {
  // Acts on release, so a press can be cancelled by moving off the row before letting go.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onEdit) m_onEdit();
}

void SceneAction::paintEvent(QPaintEvent*) {
  QPainter p(this);
  tilepaint::face(p, QRectF(rect()).adjusted(10, 10, -10, -10));
}

}  // namespace zelmo
