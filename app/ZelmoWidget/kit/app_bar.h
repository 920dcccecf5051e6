#pragma once
// The title bar of pages and the spinner of the waiting screen.
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "app_export.h"

class QHBoxLayout;
class QVariantAnimation;

namespace zelmo {

// A 56-pixel title bar: leading control, title, actions at the end. Leading and action
// controls are lent by the page and go back to it when the bar is discarded. Action icon
// buttons are given the bar's one icon size (ZelmoMetrics::barIcon, barIconButton).
class ZELMO_KIT_EXPORT AppBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 56;
  AppBar(QWidget* title, QWidget* leading, const QList<QWidget*>& actions, QWidget* parent = nullptr);

  QWidget* titleWidget() const { return m_title; }
  QWidget* leadingWidget() const { return m_leading; }

 private:
  QPointer<QWidget> m_title;
  QPointer<QWidget> m_leading;
};

// A title in its one size: on one line when the width it gets allows, else broken at words
// onto two (every title of the application has the same size, so a long word is never
// drawn smaller to fit).
class ZELMO_KIT_EXPORT FittedLabel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxLines = 2;
  FittedLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
  const QString& text() const { return m_text; }
  void setText(const QString& text);
  // One line wide, two lines high: the bar centres whatever number of lines it draws.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The lines drawn at the current width.
  QStringList shownLines() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString m_text;
  QColor m_color;
};

// The spinning progress arc of the waiting screen.
class ZELMO_KIT_EXPORT ProgressSpinner : public QWidget {
  Q_OBJECT
 public:
  explicit ProgressSpinner(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {56, 56}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  QVariantAnimation* m_anim;
};

}  // namespace zelmo
