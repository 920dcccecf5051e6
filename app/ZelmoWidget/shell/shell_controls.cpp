#include "ZelmoWidget/shell/shell_controls.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "ZelmoLib/global_access.h"
#include "ZelmoWidget/kit/bind.h"
#include "ZelmoWidget/kit/typing_limit.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo::shell {

namespace {

QString word(const QString& key) { return rsys().getWord(key); }

// A flat row drawn on the background face with a hover tint.
class RowButton : public QAbstractButton {
 public:
  RowButton(QString key, QString icon, bool chevron, QColor color)
      : m_key(std::move(key)), m_icon(std::move(icon)), m_chevron(chevron), m_color(color) {
    setText(word(m_key));
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(ZelmoStyle::std.font());
  }
  QSize sizeHint() const override {
    const int textWidth = fontMetrics().horizontalAdvance(text());
    return {textWidth + (m_icon.isEmpty() ? 0 : 32) + (m_chevron ? 28 : 0) + 24, 48};
  }
  QSize minimumSizeHint() const override { return {80, 48}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown() || underMouse() || hasFocus()) {
      p.setPen(Qt::NoPen);
      p.setBrush(isDown() ? ZelmoColors::inputArea : ZelmoColors::lightGray.lighter(108));
      p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 5, 5);
    }
    int x = 12;
    const qreal dpr = devicePixelRatioF();
    if (!m_icon.isEmpty()) {
      const QPixmap icon = ZelmoIcons::pixmap(m_icon, {20, 20}, ZelmoColors::active, dpr);
      p.drawPixmap(QPointF(x, (height() - 20) / 2.0), icon);
      x += 32;
    }
    int right = width() - 12;
    if (m_chevron) {
      const QPixmap chev = ZelmoIcons::pixmap(QStringLiteral("assets/icons/chevron_right.svg"), {20, 20},
                                              ZelmoColors::fontGray, dpr);
      p.drawPixmap(QPointF(right - 20, (height() - 20) / 2.0), chev);
      right -= 28;
    }
    p.setPen(m_color);
    p.setFont(font());
    const QRect textRect(x, 0, right - x, height());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
  }
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

 private:
  QString m_key;
  QString m_icon;
  bool m_chevron;
  QColor m_color;
};

class TextAction : public QAbstractButton {
 public:
  explicit TextAction(const QString& key) {
    setText(word(key));
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(ZelmoStyle::buttonLabel.font());
  }
  QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 24, 40}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(isDown() ? ZelmoColors::active.darker(120) : ZelmoColors::active);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

}  // namespace

QWidget* textField(Observable<QString>& holder, TextFieldOptions options) {
  auto* edit = new QLineEdit;
  edit->setObjectName(QStringLiteral("shellTextField"));
  edit->setPlaceholderText(word(options.hintKey));
  edit->setAccessibleName(word(options.hintKey));
  edit->setFont(ZelmoStyle::std.font());
  edit->setMinimumHeight(40);
  if (options.width > 0) edit->setFixedWidth(options.width);
  if (options.password) edit->setEchoMode(QLineEdit::Password);
  edit->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %1; border-radius: 5px;"
                                     " padding: 0 10px; color: %2; }"
                                     "QLineEdit:focus { border: 1px solid %3; }")
                          .arg(ZelmoColors::inputArea.name(), ZelmoColors::fontBlack.name(),
                               ZelmoColors::active.name()));
  TypingLimit::install(edit, options.length);
  QObject::connect(edit, &QLineEdit::textEdited, edit, [&holder](const QString& t) { holder.set(t); });
  bind(holder, edit, [edit](const QString& v) {
    if (edit->text() != v) edit->setText(v);
  });
  if (options.onSubmit) QObject::connect(edit, &QLineEdit::returnPressed, edit, options.onSubmit);
  return edit;
}

QLineEdit* editorOf(QWidget* field) {
  if (auto* edit = qobject_cast<QLineEdit*>(field)) return edit;
  return field ? field->findChild<QLineEdit*>() : nullptr;
}

QWidget* tabRow(const QStringList& keys, Observable<int>& index) {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("shellTabRow"));
  auto* lay = new QHBoxLayout(row);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  auto* group = new QButtonGroup(row);
  group->setExclusive(true);
  for (int i = 0; i < keys.size(); ++i) {
    auto* tab = new QPushButton(word(keys[i]));
    tab->setObjectName(keys[i]);
    tab->setCheckable(true);
    tab->setFlat(true);
    tab->setCursor(Qt::PointingHandCursor);
    tab->setMinimumHeight(40);
    tab->setFont(ZelmoStyle::tileTitle.font());
    tab->setStyleSheet(QStringLiteral("QPushButton { border: none; border-bottom: 2px solid transparent; color: %1;"
                                      " padding: 0 12px; background: transparent; }"
                                      "QPushButton:checked { border-bottom: 3px solid %2; color: %3; }")
                           .arg(ZelmoColors::fontGray.name(), ZelmoColors::active.name(),
                                ZelmoColors::fontBlack.name()));
    group->addButton(tab, i);
    lay->addWidget(tab, 1);
  }
  QObject::connect(group, &QButtonGroup::idClicked, row, [&index](int id) { index.set(id); });
  bind(index, row, [group, n = int(keys.size())](const int& v) {
    if (n == 0) return;
    if (QAbstractButton* b = group->button(std::clamp(v, 0, n - 1))) b->setChecked(true);
  });
  return row;
}

QAbstractButton* menuRow(const QString& key, const QString& icon, bool chevron, std::function<void()> onTap) {
  auto* b = new RowButton(key, icon, chevron, ZelmoColors::fontBlack);
  b->setObjectName(key);
  if (onTap) QObject::connect(b, &QAbstractButton::clicked, b, std::move(onTap));
  return b;
}

QWidget* labelValueRow(const QString& labelKey, const QString& value) {
  auto* row = new QWidget;
  row->setObjectName(labelKey);
  auto* lay = new QHBoxLayout(row);
  lay->setContentsMargins(12, 8, 12, 8);
  auto* label = ZelmoStyle::text(word(labelKey), ZelmoStyle::std, ZelmoColors::fontBlack);
  auto* shown = ZelmoStyle::text(value, ZelmoStyle::std, ZelmoColors::fontGray, Qt::AlignRight | Qt::AlignVCenter);
  shown->setObjectName(QStringLiteral("value"));
  shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lay->addWidget(label, 1);
  lay->addWidget(shown, 0);
  return row;
}

QAbstractButton* listButton(const QString& key, std::function<void()> onTap) {
  auto* b = new RowButton(key, QString(), false, ZelmoColors::fontBlack);
  b->setObjectName(key);
  if (onTap) QObject::connect(b, &QAbstractButton::clicked, b, std::move(onTap));
  return b;
}

QWidget* choice(const QStringList& keys, Observable<QString>& holder) {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("shellChoice"));
  auto* lay = new QHBoxLayout(row);
  lay->setContentsMargins(0, 0, 0, 0);
  auto* group = new QButtonGroup(row);
  for (int i = 0; i < keys.size(); ++i) {
    auto* r = new QRadioButton(word(keys[i]));
    r->setObjectName(keys[i]);
    r->setFont(ZelmoStyle::std.font());
    group->addButton(r, i);
    lay->addWidget(r);
  }
  QObject::connect(group, &QButtonGroup::idClicked, row, [&holder, keys](int id) { holder.set(keys.value(id)); });
  bind(holder, row, [group, keys](const QString& v) {
    if (QAbstractButton* b = group->button(int(keys.indexOf(v)))) b->setChecked(true);
  });
  return row;
}

QAbstractButton* textAction(const QString& key, std::function<void()> onTap) {
  auto* b = new TextAction(key);
  b->setObjectName(key);
  if (onTap) QObject::connect(b, &QAbstractButton::clicked, b, std::move(onTap));
  return b;
}

QLabel* wordLine(Observable<QString>& holder, Observable<bool>* shown, QColor color, int pixelSize, int weight,
                 QObject* context) {
  auto* line = ZelmoStyle::text(QString(), TextStyle{pixelSize, weight}, color, Qt::AlignCenter);
  line->setWordWrap(true);
  auto apply = [line, &holder, shown] {
    const QString key = holder.value();
    line->setText(key.isEmpty() ? QString() : word(key));
    line->setVisible(shown ? shown->value() : !key.isEmpty());
  };
  bind(holder, context, [apply](const QString&) { apply(); });
  if (shown) bind(*shown, context, [apply](const bool&) { apply(); });
  return line;
}

}  // namespace zelmo::shell
