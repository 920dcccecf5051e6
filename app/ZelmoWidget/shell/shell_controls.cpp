/*
 * Builds small controls for the shell's pages from word keys, icons and callbacks, and returns
 * them without a parent, so the caller has to place them in a layout or under a widget. Input
 * controls work directly on the Observable the caller passes in: the caller reads the result there
 * and not from the widget. Several builders reuse the word key as the object name, which lets a
 * control be found whatever the language. wordLine and followWindowWidth go on adjusting their
 * widget through bindings.
 */
#include "ZelmoWidget/shell/shell_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/bind.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/list_rows.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/radio.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo::shell {

namespace {

QString word(const QString& key) { return displayLocale().getWord(key); }

// Without Q_OBJECT the class has no meta-object of its own, so it is handed out and connected as a
// QAbstractButton.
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
    // Drawn before the text, which therefore stays on top of the ring. QAbstractButton requests
    // the repaints on press, release and focus changes.
    if (hasFocus()) ControlPaint::focusRing(p, QRectF(rect()), 5);
    p.setPen(isDown() ? ZelmoColors::active.darker(120) : ZelmoColors::active);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

}  // namespace

QWidget* textField(Observable<QString>& holder, TextFieldOptions options) {
  auto* input = new ZelmoTextInput(std::nullopt, &holder,
                                   {.hintText = options.hintKey,
                                    .length = options.length,
                                    .onSubmitted =
                                        [submit = options.onSubmit](const QString&) {
                                          // Calling an empty std::function throws, and onSubmit is
                                          // optional. The submitted text is dropped here, since
                                          // the callback takes no argument.
                                          if (submit) submit();
                                        },
                                    .password = options.password,
                                    .width = options.width});
  input->setObjectName(QStringLiteral("shellTextField"));
  return input;
}

QLineEdit* editorOf(QWidget* field) {
  // Accepts a bare line edit as well as a field that wraps one at any depth. A null field fails
  // the cast and gives null below.
  if (auto* edit = qobject_cast<QLineEdit*>(field)) return edit;
  return field ? field->findChild<QLineEdit*>() : nullptr;
}

QWidget* tabRow(const QStringList& keys, Observable<int>& index) {
  auto* row = new TabSelection(keys, index);
  row->setObjectName(QStringLiteral("shellTabRow"));
  return row;
}

QAbstractButton* menuRow(const QString& key, const QString& icon, bool chevron, std::function<void()> onTap) {
  QWidget* leading = icon.isEmpty() ? nullptr
                                    : ZelmoIcons::icon(icon, {.color = ZelmoColors::active,
                                                              .width = ZelmoMetrics::iconSmall,
                                                              .height = ZelmoMetrics::iconSmall});
  auto* b = new ZelmoTextButton(key, {.leading = leading, .chevron = chevron, .onTap = std::move(onTap)});
  b->setObjectName(key);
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
  // The label takes all spare width, which pushes the value to the right edge at its own size.
  lay->addWidget(label, 1);
  lay->addWidget(shown, 0);
  return row;
}

QAbstractButton* listButton(const QString& key, std::function<void()> onTap) {
  auto* b = new ListButton(key, std::move(onTap));
  b->setObjectName(key);
  return b;
}

QWidget* choice(const QStringList& keys, Observable<QString>& holder) {
  auto* row = new RadioSelector(keys, holder);
  row->setObjectName(QStringLiteral("shellChoice"));
  return row;
}

QAbstractButton* textAction(const QString& key, std::function<void()> onTap) {
  auto* b = new TextAction(key);
  b->setObjectName(key);
  // The button is the context object, so the connection ends with it. An empty callback is left
  // unconnected, because calling it would throw.
  if (onTap) QObject::connect(b, &QAbstractButton::clicked, b, std::move(onTap));
  return b;
}

QLabel* wordLine(Observable<QString>& holder, Observable<bool>* shown, QColor color, int pixelSize, int weight,
                 QObject* context) {
  auto* line = ZelmoStyle::text(QString(), TextStyle{pixelSize, weight}, color, Qt::AlignCenter);
  line->setWordWrap(true);
  // Holds the label as a bare pointer and both observables by address, so all of them must stay
  // alive as long as a binding on context can call this.
  auto apply = [line, &holder, shown] {
    const QString key = holder.value();
    line->setText(key.isEmpty() ? QString() : word(key));
    // With shown given, it alone decides: the line can be hidden while it has a text, or visible
    // while the key is empty. Without it the line is visible exactly while there is a key.
    line->setVisible(shown ? shown->value() : !key.isEmpty());
  };
  bind(holder, context, [apply](const QString&) { apply(); });
  // A change of shown alone doesn't touch holder, so it needs its own binding to update the line.
  if (shown) bind(*shown, context, [apply](const bool&) { apply(); });
  return line;
}

QScrollArea* verticalScroll(QWidget* inner, const QString& name) {
  auto* scroll = scrollArea(name);
  // The scroll area takes ownership of inner. Qt wants the layout of inner set before this call,
  // or its content may not show.
  scroll->setWidget(inner);
  return scroll;
}

void followWindowWidth(QWidget* page, QWidget* widget, int percent) {
  // Integer percent of the window width with a floor of 200: 45 percent of 1000 gives 450, while
  // 50 percent of 300 gives 150 and is raised to 200.
  auto fit = [widget, percent](const QSize& s) { widget->setFixedWidth(std::max(200, s.width() * percent / 100)); };
  // With a Navigator the width follows its window size; otherwise it is fitted once, to the size
  // the window has now.
  if (Navigator* nav = Navigator::of(page))
    bind(nav->windowSize(), widget, fit);
  else
    fit(page->window()->size());
}

}  // namespace zelmo::shell
