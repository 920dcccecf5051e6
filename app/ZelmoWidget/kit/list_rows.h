#pragma once
// The simple rows that pages lay their settings out with: a label on the left taking the
// free width, something at the right end. They hold no state.
#include <QAbstractButton>
#include <QColor>
#include <QMargins>
#include <QWidget>
#include <functional>
#include <optional>

#include "ZelmoWidget/kit/zelmo_style.h"
#include "app_export.h"

namespace zelmo {

class StdIconButton;

// One line of text that scrolls sideways (wheel or drag) when it is wider than its room,
// with a fade at the cut edge; the whole text is its tooltip and accessible name.
class ZELMO_KIT_EXPORT SideScrollLabel : public QWidget {
  Q_OBJECT
 public:
  SideScrollLabel(const QString& text, const TextStyle& style, QColor color, QWidget* parent = nullptr);
  const QString& text() const { return m_text; }
  int scrollOffset() const { return m_offset; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  int overflow() const;
  void scrollTo(int offset);
  QString m_text;
  QColor m_color;
  int m_offset = 0;
  int m_pressX = -1;
  int m_pressOffset = 0;
};

struct ListItemOptions {
  QWidget* icon = nullptr;
  QString iconValue = {};  // asset path of the icon before the value, or empty
  bool isKeyword = true;
  QMargins padding{5, 5, 5, 5};
  QColor textColor = ZelmoColors::fontBlack;
  std::optional<QString> value = std::nullopt;  // a word key, always looked up
  QColor valueColor = ZelmoColors::fontGray;
};

class ZELMO_KIT_EXPORT ListItem : public QWidget {
  Q_OBJECT
 public:
  using Options = ListItemOptions;
  explicit ListItem(const QString& label, Options options = {}, QWidget* parent = nullptr);
};

struct LabeledWidgetOptions {
  double textScale = 1.0;
  QWidget* icon = nullptr;
  QColor textColor = ZelmoColors::fontBlack;
  QWidget* child = nullptr;
  QMargins padding = {};
  bool centred = false;
  std::optional<TextStyle> style = std::nullopt;
};

class ZELMO_KIT_EXPORT LabeledWidget : public QWidget {
  Q_OBJECT
 public:
  using Options = LabeledWidgetOptions;
  explicit LabeledWidget(const QString& labelKey, Options options = {}, QWidget* parent = nullptr);
};

// A row that runs `onTap` when it is clicked (pressed and released inside it); the controls
// it holds (a switch, a button) take their own clicks.
class ZELMO_KIT_EXPORT TapRow : public QWidget {
  Q_OBJECT
 public:
  explicit TapRow(std::function<void()> onTap, const QString& objectName = QString(), QWidget* parent = nullptr);

  // Makes the row a Tab stop of its own named `name`, before the controls it holds: Enter
  // and Space run its tap, a screen reader presses it as a button, and its focus ring
  // stands around the part of the row left of `end` (the whole row without one). Called
  // before the row is filled, as its role is told once.
  void pressableByKeys(const QString& name, QWidget* end = nullptr);

 public Q_SLOTS:
  void accessiblePress();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  std::function<void()> m_onTap;
  QWidget* m_end = nullptr;
};

// A full-width flat button with the word of its key at the left, cut with an ellipsis.
class ZELMO_KIT_EXPORT ListButton : public QAbstractButton {
  Q_OBJECT
 public:
  ListButton(const QString& labelKey, std::function<void()> onPress, QColor textColor = ZelmoColors::fontBlack,
             QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

 private:
  QColor m_color;
};

// The name in the title style on the left, an icon button on the right.
class ZELMO_KIT_EXPORT ListItemButton : public QWidget {
  Q_OBJECT
 public:
  ListItemButton(const QString& name, StdIconButton* button, QWidget* parent = nullptr);
};

// The word of the label, cut with an ellipsis, and a control at the right end.
class ZELMO_KIT_EXPORT OperatableListItem : public QWidget {
  Q_OBJECT
 public:
  OperatableListItem(const QString& labelKey, QColor textColor, QWidget* control, QWidget* parent = nullptr);
};

}  // namespace zelmo
