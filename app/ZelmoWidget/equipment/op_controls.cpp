#include "ZelmoWidget/equipment/op_controls.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "ZelmoLib/global_access.h"
#include "ZelmoWidget/equipment/tile_paint.h"
#include "ZelmoWidget/kit/bind.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/page_task.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace {
// The square face, the icon in its upper part and the label under it.
void paintSquare(QPainter& p, const QRect& r, int side, bool lit, bool down, const QString& icon, const QString& label,
                 bool enabled) {
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF face(r.center().x() - side / 2.0, r.center().y() - side / 2.0, side, side);
  if (lit) {
    p.setPen(Qt::NoPen);
    p.setBrush(enabled ? ZelmoColors::active : ZelmoColors::inactive);
    p.drawRoundedRect(face, 8, 8);
  } else {
    tilepaint::face(p, face, down);
  }
  const QColor ink = lit ? ZelmoColors::white : (enabled ? ZelmoColors::fontBlack : ZelmoColors::inactive);
  const double ih = side * 0.45;
  tilepaint::icon(p, QRectF(face.center().x() - ih / 2, face.top() + side * 0.12, ih, ih), icon, ink);
  tilepaint::text(p, QRectF(face.left() + 2, face.top() + side * 0.62, side - 4, side * 0.34), label,
                  ZelmoStyle::iconLabel, lit ? ZelmoColors::white : ZelmoColors::fontGray, 1, Qt::AlignHCenter);
}
}  // namespace

StateButton::StateButton(Observable<bool>& holder, QString icon, QString activeLabel, QString inactiveLabel, int side,
                         QWidget* parent)
    : QAbstractButton(parent),
      m_holder(holder),
      m_icon(std::move(icon)),
      m_active(std::move(activeLabel)),
      m_inactive(std::move(inactiveLabel)),
      m_side(side) {
  setCheckable(false);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
  bind(m_holder, this, [this](const bool& on) {
    setAccessibleName(rsys().getWord(on ? m_active : m_inactive));
    update();
  });
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (onTap)
      onTap();
    else
      m_holder.set(!m_holder.value());
  });
}

void StateButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const bool on = m_holder.value();
  paintSquare(p, rect(), m_side, on, isDown(), m_icon, rsys().getWord(on ? m_active : m_inactive), isEnabled());
}

OptionButton::OptionButton(Observable<QString>& holder, QStringList keys, IconOf iconOf, QString label, int side,
                           QWidget* parent)
    : QAbstractButton(parent),
      m_holder(holder),
      m_keys(std::move(keys)),
      m_iconOf(std::move(iconOf)),
      m_label(std::move(label)),
      m_side(side) {
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
  bind(m_holder, this, [this](const QString& key) {
    setAccessibleName(rsys().getWord(m_label) + QStringLiteral(": ") + key);
    update();
  });
  connect(this, &QAbstractButton::clicked, this, [this] {
    const QString next = nextKey();
    if (next.isEmpty()) return;
    m_holder.set(next);
    if (onChoose) onChoose(next);
  });
}

QString OptionButton::nextKey() const {
  if (m_keys.isEmpty()) return {};
  const int i = m_keys.indexOf(m_holder.value());
  if (i < 0) return m_keys.size() > 1 ? m_keys[1] : m_keys[0];
  return m_keys[(i + 1) % m_keys.size()];
}

void OptionButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QString icon = m_iconOf(m_holder.value()).value_or(QStringLiteral("assets/icons/question.svg"));
  paintSquare(p, rect(), m_side, false, isDown(), icon, rsys().getWord(m_label), isEnabled());
}

IconFaceButton::IconFaceButton(QString icon, double side, QString name, QWidget* parent)
    : QAbstractButton(parent), m_icon(std::move(icon)), m_side(side) {
  setAccessibleName(name);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
}

QSize IconFaceButton::sizeHint() const { return QSizeF(m_side + 6, m_side + 6).toSize(); }

void IconFaceButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF face = QRectF(rect()).adjusted(3, 3, -3, -3);
  tilepaint::face(p, face, isDown());
  tilepaint::icon(p, face.adjusted(m_side * 0.2, m_side * 0.2, -m_side * 0.2, -m_side * 0.2), m_icon,
                  isEnabled() ? ZelmoColors::fontBlack : ZelmoColors::inactive);
}

ColorChip::ColorChip(Observable<QColor>& holder, QWidget* parent) : QAbstractButton(parent), m_holder(holder) {
  setAccessibleName(rsys().getWord("color"));
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
  bind(m_holder, this, [this](const QColor&) { update(); });
  connect(this, &QAbstractButton::clicked, this, [this] { openPicker(); });
}

QWidget* ColorChip::openPicker() {
  auto* dialog = new QColorDialog(m_holder.value().isValid() ? m_holder.value() : QColor(Qt::white));
  dialog->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
  dialog->setWindowFlags(Qt::Widget);
  dialog->setObjectName(QStringLiteral("colorPicker"));
  connect(dialog, &QColorDialog::currentColorChanged, this, [this](QColor c) {
    c.setAlpha(255);
    m_holder.set(c);
  });
  auto* title = ZelmoStyle::text(rsys().getWord("sel_color"), ZelmoStyle::title);
  launch([](QWidget* context, QWidget* content, QWidget* title) -> QCoro::Task<void> {
    co_await ZelmoBottomSheet::show(context, {.content = content, .heightFactor = 0.8, .middleTitle = title});
  }(this, dialog, title));
  return dialog;
}

void ColorChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF face = QRectF(rect()).adjusted(4, 4, -4, -4);
  tilepaint::face(p, face, isDown());
  p.setPen(QPen(ZelmoColors::inputArea, 1));
  p.setBrush(m_holder.value());
  p.drawEllipse(QRectF(face.center().x() - 12, face.top() + 8, 24, 24));
  tilepaint::text(p, QRectF(face.left(), face.top() + 36, face.width(), 16), rsys().getWord("color"),
                  ZelmoStyle::iconLabel, ZelmoColors::fontGray, 1, Qt::AlignHCenter);
}

LabeledRow::LabeledRow(const QString& icon, const QString& labelKey, QWidget* trailing, QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 10, 16, 10);
  row->setSpacing(8);
  row->addWidget(ZelmoIcons::icon(icon, {.color = ZelmoColors::fontBlack, .height = 24}));
  auto* label = ZelmoStyle::text(rsys().getWord(labelKey), ZelmoStyle::tileTitle);
  row->addWidget(label, 1);
  if (trailing) row->addWidget(trailing);
  setAccessibleName(rsys().getWord(labelKey));
  setMinimumHeight(52);
}

void LabeledRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  tilepaint::face(p, QRectF(rect()).adjusted(4, 4, -4, -4));
}

void LabeledRow::mouseReleaseEvent(QMouseEvent* e) {
  if (onTap && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onTap();
}

}  // namespace zelmo
