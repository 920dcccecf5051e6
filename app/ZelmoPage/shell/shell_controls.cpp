#include "ZelmoPage/shell/shell_controls.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include "ZelmoLib/global_access.h"
#include "ZelmoWidget/kit/bind.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/typing_limit.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo::shell {

namespace {

QSvgRenderer& logoRenderer() {
  static QSvgRenderer renderer{QString::fromLatin1(Logo::kAsset)};
  return renderer;
}

// The rounded face of the framed inputs: white on the page, a thin border.
void paintFace(QPainter& p, const QRect& r, bool down) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(ZelmoColors::inputArea, 1));
  p.setBrush(down ? ZelmoColors::inputArea : ZelmoColors::white);
  p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

const QString kFieldStyle = QStringLiteral(
    "QLineEdit { background: white; border: 1px solid #E0E4EB; border-radius: 8px; padding: 0 10px;"
    " color: #131314; selection-background-color: #26C4FF; }"
    "QLineEdit:focus { border: 1px solid #26C4FF; }");

}  // namespace

// ---- GradientBackdrop ------------------------------------------------------------------

GradientBackdrop::GradientBackdrop(QList<QColor> stops, QWidget* parent) : QWidget(parent), m_stops(std::move(stops)) {}

void GradientBackdrop::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient g(0, 0, 0, height());
  const int n = int(m_stops.size());
  for (int i = 0; i < n; ++i) g.setColorAt(n == 1 ? 0.0 : double(i) / (n - 1), m_stops[i]);
  p.fillRect(rect(), g);
}

// ---- Logo --------------------------------------------------------------------------------

Logo::Logo(int width, double share, QWidget* parent) : QWidget(parent), m_width(width), m_share(share) {
  setObjectName(QStringLiteral("logo"));
  setAccessibleName(QStringLiteral("Zelmo for Office"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

int Logo::currentWidth() const {
  if (m_width > 0) return m_width;
  const QWidget* w = window();
  if (Navigator* nav = Navigator::of(this)) return std::max(1, int(nav->windowSize().value().width() * m_share));
  return std::max(1, int(w->width() * m_share));
}

QSize Logo::sizeHint() const {
  const QSizeF def = logoRenderer().defaultSize();
  const int w = currentWidth();
  const int h = def.width() > 0 ? int(w * def.height() / def.width()) : w / 3;
  return {w, h};
}

bool Logo::event(QEvent* e) {
  if (e->type() == QEvent::Show && m_width <= 0) {
    if (Navigator* nav = Navigator::of(this))
      bind(nav->windowSize(), this, [this](const QSize&) {
        setFixedSize(sizeHint());
        updateGeometry();
      });
  }
  return QWidget::event(e);
}

void Logo::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QSize s = sizeHint();
  const QRectF target((width() - s.width()) / 2.0, (height() - s.height()) / 2.0, s.width(), s.height());
  logoRenderer().render(&p, target);
}

// ---- Text input --------------------------------------------------------------------------

QLineEdit* textInput(Observable<QString>& holder, QObject* context, const QString& hintKey, bool password, int width,
                     int maxChars) {
  auto* edit = new QLineEdit;
  edit->setPlaceholderText(rsys().getWord(hintKey));
  edit->setAccessibleName(rsys().getWord(hintKey));
  edit->setFixedSize(width, 44);
  edit->setStyleSheet(kFieldStyle);
  edit->setFont(ZelmoStyle::std.font());
  if (password) {
    // Masked, with no way to reveal it: a prefilled stored password must stay hidden from
    // whoever sits at the desk.
    edit->setEchoMode(QLineEdit::Password);
    edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
  }
  TypingLimit::install(edit, maxChars);
  QPointer<Observable<QString>> h = &holder;
  QObject::connect(edit, &QLineEdit::textEdited, context, [h](const QString& t) {
    if (h) h->set(t);
  });
  bind(holder, edit, [edit](const QString& v) {
    if (edit->text() != v) {
      edit->setText(v);
      edit->setCursorPosition(int(v.size()));
    }
  });
  return edit;
}

// ---- PopupSelector -----------------------------------------------------------------------

PopupSelector::PopupSelector(Observable<QString>& holder, Choices choices, const QString& hintKey, int width,
                             QWidget* parent)
    : QAbstractButton(parent), m_holder(&holder), m_choices(std::move(choices)), m_hint(hintKey) {
  setFixedWidth(width);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QAbstractButton::clicked, this, &PopupSelector::openMenu);
  bind(holder, this, [this](const QString& key) {
    QString label = rsys().getWord(m_hint);
    for (const auto& [k, l] : m_choices)
      if (k == key) label = l;
    setText(label);
    setAccessibleName(label);
    update();
  });
}

QSize PopupSelector::sizeHint() const { return {width(), 44}; }

void PopupSelector::choose(const QString& key) {
  if (m_holder) m_holder->set(key);
}

void PopupSelector::openMenu() {
  QMenu menu(this);
  menu.setFont(ZelmoStyle::std.font());
  menu.setMinimumWidth(width());
  for (const auto& [key, label] : m_choices) {
    QAction* a = menu.addAction(label);
    a->setCheckable(true);
    a->setChecked(m_holder && m_holder->value() == key);
    connect(a, &QAction::triggered, this, [this, key] { choose(key); });
  }
  menu.exec(mapToGlobal(QPoint(0, height())));
}

void PopupSelector::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintFace(p, rect(), isDown());
  if (hasFocus()) {
    p.setPen(QPen(ZelmoColors::active, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }
  const bool hint = !m_holder || std::none_of(m_choices.begin(), m_choices.end(),
                                              [&](const auto& c) { return c.first == m_holder->value(); });
  p.setFont(ZelmoStyle::std.font());
  p.setPen(hint ? ZelmoColors::hint : ZelmoColors::fontBlack);
  const QRect textRect = rect().adjusted(12, 0, -36, 0);
  p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
             p.fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
  const QPixmap chevron = ZelmoIcons::pixmap(QStringLiteral("assets/icons/chevron_down.svg"), {20, 20},
                                             ZelmoColors::fontGray, devicePixelRatioF());
  p.drawPixmap(QPointF(width() - 30, (height() - 20) / 2.0), chevron);
}

// ---- SelectableList ----------------------------------------------------------------------

namespace {
class ChoiceRow : public QAbstractButton {
 public:
  ChoiceRow(const QString& label, QWidget* parent = nullptr) : QAbstractButton(parent) {
    setText(label);
    setAccessibleName(label);
    setCheckable(true);
    setAutoExclusive(false);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(48);
  }
  QSize sizeHint() const override { return {240, 48}; }
  void nextCheckState() override {}  // the holder decides

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (isDown()) p.fillRect(rect(), ZelmoColors::inputArea);
    p.setFont(ZelmoStyle::std.font());
    p.setPen(ZelmoColors::fontBlack);
    const QRect tr = rect().adjusted(16, 0, -44, 0);
    p.drawText(tr, Qt::AlignVCenter | Qt::AlignLeft, p.fontMetrics().elidedText(text(), Qt::ElideRight, tr.width()));
    if (isChecked())
      p.drawPixmap(QPointF(width() - 36, (height() - 22) / 2.0),
                   ZelmoIcons::pixmap(QStringLiteral("assets/icons/check.svg"), {22, 22}, ZelmoColors::active,
                                      devicePixelRatioF()));
    p.setPen(ZelmoColors::inputArea);
    p.drawLine(16, height() - 1, width() - 16, height() - 1);
  }
};
}  // namespace

SelectableList::SelectableList(Observable<QString>& holder, const Choices& choices, QWidget* parent)
    : QWidget(parent) {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  QPointer<Observable<QString>> h = &holder;
  for (const auto& [key, label] : choices) {
    auto* row = new ChoiceRow(label);
    row->setObjectName(key);
    col->addWidget(row);
    connect(row, &QAbstractButton::clicked, this, [h, key] {
      if (h) h->set(key);
    });
    bind(holder, row, [row, key](const QString& v) {
      row->setChecked(v == key);
      row->update();
    });
  }
  col->addStretch(1);
}

QAbstractButton* SelectableList::row(const QString& key) const { return findChild<QAbstractButton*>(key); }

// ---- CheckBox ------------------------------------------------------------------------------

namespace {
class TickBox : public QAbstractButton {
 public:
  TickBox() {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }
  QSize sizeHint() const override { return {24, 24}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box((width() - 16) / 2.0, (height() - 16) / 2.0, 16, 16);
    p.setPen(QPen(isChecked() ? ZelmoColors::active : (hasFocus() ? ZelmoColors::active : ZelmoColors::fontGray), 1));
    p.setBrush(isChecked() ? ZelmoColors::active : ZelmoColors::white);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    if (isChecked()) {
      p.setPen(QPen(ZelmoColors::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      const QPointF o = box.topLeft();
      p.drawPolyline(QPolygonF{o + QPointF(3.5, 8.5), o + QPointF(6.5, 11.5), o + QPointF(12.5, 4.5)});
    }
  }
};
}  // namespace

QAbstractButton* checkBox(Observable<bool>& holder, QObject* context) {
  auto* box = new TickBox;
  box->setObjectName(QStringLiteral("checkBox"));
  QPointer<Observable<bool>> h = &holder;
  QObject::connect(box, &QAbstractButton::toggled, context, [h](bool on) {
    if (h) h->set(on);
  });
  bind(holder, box, [box](const bool& v) {
    if (box->isChecked() != v) box->setChecked(v);
    box->setAccessibleDescription(v ? QStringLiteral("checked") : QStringLiteral("unchecked"));
  });
  return box;
}

// ---- IconTextButton --------------------------------------------------------------------------

IconTextButton::IconTextButton(const QString& asset, const QString& wordKey, int iconWidth, int height, QWidget* parent)
    : QAbstractButton(parent), m_asset(asset), m_iconWidth(iconWidth), m_height(height) {
  setText(rsys().getWord(wordKey));
  setAccessibleName(text());
  setObjectName(wordKey);
  setCursor(Qt::PointingHandCursor);
  setMinimumHeight(height);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize IconTextButton::sizeHint() const {
  const QFontMetrics fm(ZelmoStyle::tileTitle.font());
  return {m_iconWidth + fm.horizontalAdvance(text()) + 48, m_height};
}

void IconTextButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (isDown() || underMouse()) {
    p.setPen(Qt::NoPen);
    p.setBrush(isDown() ? ZelmoColors::inputArea : QColor(0, 0, 0, 10));
    p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
  }
  const QSize is = ZelmoIcons::iconSize(m_asset, m_iconWidth, -1);
  p.drawPixmap(QPointF(16, (height() - is.height()) / 2.0),
               ZelmoIcons::pixmap(m_asset, is, ZelmoColors::active, devicePixelRatioF()));
  p.setFont(ZelmoStyle::tileTitle.font());
  p.setPen(ZelmoColors::fontBlack);
  p.drawText(rect().adjusted(16 + m_iconWidth + 12, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---- Navigation ---------------------------------------------------------------------------

void replacePage(QWidget* from, QWidget* page) {
  if (Navigator* nav = Navigator::of(from)) {
    nav->replaceAll(page);
    return;
  }
  delete page;
}

}  // namespace zelmo::shell
