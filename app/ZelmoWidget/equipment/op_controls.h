#pragma once
// The controls of the operation pages that the kit does not have: an icon button on a
// raised square face, and a framed row with an icon, a label and a trailing control.
#include <QAbstractButton>
#include <QColor>
#include <QStringList>
#include <functional>

#include "ZelmoLib/observable.h"
#include "app_export.h"

namespace zelmo {

// An icon button on a raised square face (shutter, group mode buttons).
class ZELMO_KIT_EXPORT IconFaceButton : public QAbstractButton {
  Q_OBJECT
 public:
  IconFaceButton(QString icon, double side, QString name, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString m_icon;
  double m_side;
};

// A label of at most `lines` lines in a text style, the last cut with an ellipsis.
class ZELMO_KIT_EXPORT FitLabel : public QWidget {
  Q_OBJECT
 public:
  FitLabel(QString text, int lines, QWidget* parent = nullptr);
  const QString& text() const { return m_text; }
  void setText(const QString& text);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString m_text;
  int m_lines;
};

// A framed row: an icon, the word of a label, and a trailing control; tappable when
// `onTap` is set.
class ZELMO_KIT_EXPORT LabeledRow : public QWidget {
  Q_OBJECT
 public:
  LabeledRow(const QString& icon, const QString& labelKey, QWidget* trailing = nullptr, QWidget* parent = nullptr);
  std::function<void()> onTap;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
};

}  // namespace zelmo
