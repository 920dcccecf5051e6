/*
 * Paints one tile for a point, group or scene and keeps its colour and state line current. The
 * constructor reads the name and icon once from the current controller, then binds apply to the
 * status holder of a point or group through a getter that looks the holder up by id. apply turns a
 * status into m_state and m_color and asks for a repaint only if one of them changed. paintEvent
 * draws from these stored members and doesn't read the status itself. A scene gets no binding, so
 * it keeps its grey colour and has no state line.
 */
#include "ZelmoWidget/shell/live_tile.h"

#include <QPainter>
#include <QPointer>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/group_status.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoLib/words/number_text.h"
#include "ZelmoWidget/kit/bind.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace {

QString iconFor(LiveTile::Kind kind, const QString& stored) {
  const IconMap& map = kind == LiveTile::Kind::Device  ? ZelmoIcons::pointIconMap()
                       : kind == LiveTile::Kind::Group ? ZelmoIcons::groupIconMap()
                                                       : ZelmoIcons::sceneIconMap();
  // A stored name that the map lacks falls through to the default icon of the kind.
  if (auto asset = map.value(stored)) return *asset;
  switch (kind) {
    case LiveTile::Kind::Device: return QStringLiteral("assets/icons/ac_1.svg");
    case LiveTile::Kind::Group: return QStringLiteral("assets/icons/default_group.svg");
    case LiveTile::Kind::Scene: return QStringLiteral("assets/icons/default_scene.svg");
  }
  return {};
}

// Whether any flag of an error or alert map (or a plain true) is set.
bool anyFlag(const boost::json::object& s, std::string_view key) {
  const boost::json::value* v = json::member(s, key);
  if (!v) return false;
  // A plain boolean decides at once. In an object one true member is enough, and members that
  // aren't booleans count as not set: a false and b true give true.
  if (const auto b = json::asBool(*v)) return *b;
  if (const auto* o = json::asObject(*v))
    for (const auto& [k, flag] : *o)
      if (json::asBool(flag).value_or(false)) return true;
  return false;
}

}  // namespace

LiveTile::LiveTile(Kind kind, QString id, QWidget* parent) : QWidget(parent), m_kind(kind), m_id(std::move(id)) {
  // Reads m_id because id has already been moved from.
  setObjectName(QStringLiteral("tile:") + m_id);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setFont(TextStyle{14, 500}.font());
  QPointer<ZelmoController> ctrl = rsys().current();
  QString storedIcon;
  if (ctrl) {
    if (kind == Kind::Device) {
      if (auto info = ctrl->pointData(m_id)) {
        m_name = json::stringOr(*info, "name");
        storedIcon = json::stringOr(*info, "icon");
      }
    } else {
      const boost::json::object data = kind == Kind::Group ? ctrl->groupData(m_id) : ctrl->sceneData(m_id);
      m_name = json::stringOr(data, "name");
      // A group's name may be a word key.
      if (kind == Kind::Group) m_name = rsys().getWord(m_name);
      storedIcon = json::stringOr(data, "icon");
    }
  }
  m_icon = iconFor(kind, storedIcon);
  // The same grey that apply starts from, so a null first status changes nothing and causes no
  // repaint.
  m_color = ZelmoColors::fontGray;
  setAccessibleName(m_name);
  if (!ctrl || kind == Kind::Scene) return;
  auto follow = [this](const StateMap& s) { apply(s); };
  if (kind == Kind::Device)
    bindReloaded(
        ctrl.data(), &ZelmoController::listsReloaded,
        [ctrl, id = m_id]() -> std::shared_ptr<PointStatus> {
          // The getter can run long after the constructor, when the controller may be gone; the
          // QPointer then reads null and no holder is returned.
          return ctrl ? ctrl->getPointStatusProvider(id) : nullptr;
        },
        this, follow);
  else
    bindReloaded(
        ctrl.data(), &ZelmoController::listsReloaded,
        [ctrl, id = m_id]() -> std::shared_ptr<GroupStatus> {
          return ctrl ? ctrl->getGroupStatusProvider(id) : nullptr;
        },
        this, follow);
}

void LiveTile::apply(const StateMap& state) {
  QString text;
  QColor color = ZelmoColors::fontGray;
  if (state) {
    const boost::json::object& s = *state;
    const QString stat = json::stringOr(s, "stat");
    if (!stat.isEmpty()) text = rsys().getWord(stat);
    if (const auto temp = json::getNumber(s, "temp")) {
      const QString t = QString::fromStdString(doubleText(rsys().tempConvert(*temp))) + rsys().getWord("DEG");
      text = text.isEmpty() ? t : text + QStringLiteral("  ") + t;
    }
    // The order sets the priority, as later tests override earlier ones: a point that is on, has
    // an error and has comm_stat false ends up inactive.
    if (stat == QLatin1String("on")) color = ZelmoColors::active;
    if (anyFlag(s, "error") || anyFlag(s, "alert")) color = ZelmoColors::alert;
    if (json::getBool(s, "comm_stat") == false) color = ZelmoColors::inactive;
  }
  // A status may change in fields the tile doesn't show; returning here spares a repaint for
  // those.
  if (text == m_state && color == m_color) return;
  m_state = text;
  m_color = color;
  setAccessibleDescription(m_state);
  update();
}

void LiveTile::paintEvent(QPaintEvent*) {
  ++m_paints;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // This 4 pixel inset is also what separates the faces when tiles stand one per row, as that flow
  // leaves no gap.
  const QRectF face = QRectF(rect()).adjusted(4, 4, -4, -4);
  p.setPen(QPen(ZelmoColors::lightGray, 1));
  p.setBrush(ZelmoColors::white);
  p.drawRoundedRect(face, 8, 8);
  // A strip in the live colour along the left edge.
  p.setPen(Qt::NoPen);
  p.setBrush(m_color);
  p.drawRoundedRect(QRectF(face.left(), face.top() + 10, 4, face.height() - 20), 2, 2);
  const qreal dpr = devicePixelRatioF();
  const int iconSide = 40;
  p.drawPixmap(QPointF(face.left() + 14, face.center().y() - iconSide / 2.0),
               ZelmoIcons::pixmap(m_icon, {iconSide, iconSide}, m_color, dpr));
  // On a tile 235 wide the face spans x 4 to 231, the icon 18 to 58 and the text 70 to 217, which
  // leaves 14 pixels free at the right.
  const QRectF textArea(face.left() + 14 + iconSide + 12, face.top() + 10, face.width() - iconSide - 40,
                        face.height() - 20);
  QFont nameFont = TextStyle{14, 500}.font();
  p.setFont(nameFont);
  p.setPen(ZelmoColors::fontBlack);
  const QFontMetrics fm(nameFont);
  p.drawText(QRectF(textArea.left(), textArea.top(), textArea.width(), textArea.height() / 2 + 4),
             Qt::AlignLeft | Qt::AlignBottom, fm.elidedText(m_name, Qt::ElideRight, int(textArea.width())));
  p.setFont(ZelmoStyle::message.font());
  p.setPen(m_color == ZelmoColors::fontGray ? ZelmoColors::fontGray : m_color);
  // On a tile 90 high the name's box ends at y 49 and this one spans 51 to 76, so the two lines
  // stay apart.
  p.drawText(QRectF(textArea.left(), textArea.center().y() + 6, textArea.width(), textArea.height() / 2 - 6),
             Qt::AlignLeft | Qt::AlignTop, m_state);
}

}  // namespace zelmo
