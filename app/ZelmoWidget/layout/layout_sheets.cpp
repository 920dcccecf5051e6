/*
 * Paints a pill with the word for "op" and turns a left click into opening the group operation
 * route for the stored group id. Visibility and size are worked out in the constructor: `shown`
 * weighs the group record against the controller's current point data, and `sizeHint` measures the
 * word in the font that `paintEvent` draws it with.
 */
#include "ZelmoWidget/layout/layout_sheets.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoWidget/kit/sheet_routes.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;

LayoutGrpOperationButton::LayoutGrpOperationButton(ZelmoController* controller, QString groupId, bj::object groupRecord,
                                                   QWidget* parent)
    : QWidget(parent), m_id(std::move(groupId)), m_record(std::move(groupRecord)) {
  setObjectName(QStringLiteral("layoutGroupOp"));
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(displayLocale().getWord(QStringLiteral("op")));
  setVisible(shown(controller, m_record));
  setFixedSize(sizeHint());
}

// Both halves must hold: one of the four sections is a non-empty array, and one id under "mp"
// qualifies. No controller or no "mp" gives false.
bool LayoutGrpOperationButton::shown(ZelmoController* c, const bj::object& g) {
  if (!c) return false;
  bool any = false;
  for (const char* s : {"general", "ac", "hrv", "advanced"})
    if (const bj::array* a = json::getArray(g, s); a && !a->empty()) any = true;
  if (!any) return false;
  const bj::array* mp = json::getArray(g, "mp");
  if (!mp) return false;
  // A point without data is passed over; one with data but no "comm_stat" counts as communicating.
  for (const QString& id : json::toStringList(*mp))
    if (!c->model().pointData(id)->empty() && json::getBool(*c->model().pointState(id), "comm_stat").value_or(true))
      return true;
  return false;
}

QSize LayoutGrpOperationButton::sizeHint() const {
  const QFontMetrics fm(ZelmoStyle::titleS.font());
  return {fm.horizontalAdvance(displayLocale().getWord(QStringLiteral("op"))) + 28, 30};
}

void LayoutGrpOperationButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(ZelmoColors::active);
  // At the fixed height of 30 the pill is 30 - 4 = 26 high, so radius 13 rounds its ends fully.
  p.drawRoundedRect(QRectF(rect()).adjusted(1, 2, -1, -2), 13, 13);
  p.setFont(ZelmoStyle::titleS.font());
  p.setPen(Qt::white);
  p.drawText(rect(), Qt::AlignCenter, displayLocale().getWord(QStringLiteral("op")));
}

void LayoutGrpOperationButton::mouseReleaseEvent(QMouseEvent* e) {
  // Letting go outside the button cancels the click.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
    SheetRoutes::open(SheetRoute::GroupOperation, this, m_id);
}

}  // namespace zelmo
