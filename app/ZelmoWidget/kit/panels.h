#pragma once
// Soft embossed panels lit from the upper left: `Frame` (a raised or sunken rectangle
// holding a column of controls), `FrameCircle` (a small round raised button face),
// `IndentCircle` (a round well holding an icon) and `EmptyScreen` (the icon and words
// shown where a list has nothing to show). Shadows come from cached pixmaps.
#include <QColor>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "ZelmoWidget/kit/zelmo_colors.h"
#include "app_export.h"

class QVBoxLayout;

namespace zelmo {

// Tracks the window width for controls whose default width is a share of it.
class ZELMO_EXPORT WindowWidthShare : public QWidget {
  Q_OBJECT
 public:
  explicit WindowWidthShare(double share, QWidget* parent = nullptr) : QWidget(parent), m_share(share) {}
  // The share of the window width (the explicit width when one was given).
  int shareWidth() const;

 protected:
  void setExplicitWidth(std::optional<int> w) { m_explicit = w; }
  void showEvent(QShowEvent*) override;

 private:
  double m_share;
  std::optional<int> m_explicit;
  bool m_watching = false;
};

struct FrameOptions {
  QColor color = ZelmoColors::background;
  bool concave = false;
  QMargins margin = {};
  QMargins padding = {};
  std::optional<int> width = std::nullopt;  // none: 90 % of the window width
};

class ZELMO_EXPORT Frame : public WindowWidthShare {
  Q_OBJECT
 public:
  // Room kept around the face so that its shade shows even without a margin.
  static constexpr int kShadeRoom = 4;

  explicit Frame(const QList<QWidget*>& children, FrameOptions options = {}, QWidget* parent = nullptr);

  const QColor& lightShade() const { return m_light; }
  const QColor& darkShade() const { return m_dark; }
  const FrameOptions& options() const { return m_options; }
  // The shades of a surface colour: each channel x 1.15 (cut, at most 255), and / 1.35.
  static QColor lightShadeOf(const QColor& surface);
  static QColor darkShadeOf(const QColor& surface);
  // The panel's face inside the widget.
  QRect faceRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QMargins outerMargins() const;
  FrameOptions m_options;
  QColor m_light;
  QColor m_dark;
  QVBoxLayout* m_column;
};

// A 30 x 30 round raised face with its child (an icon button) in the centre, and 8 pixels
// of space under it.
class ZELMO_EXPORT FrameCircle : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kFace = 30;
  explicit FrameCircle(QWidget* child, QMargins margin = {}, QColor color = ZelmoColors::background,
                       QWidget* parent = nullptr);
  QRect faceRect() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  QPointer<QWidget> m_child;
  QMargins m_margin;
  QColor m_color;
};

// A 55 x 55 round well, 8 pixels in from the left and right, with an icon in its middle.
class ZELMO_EXPORT IndentCircle : public QWidget {
  Q_OBJECT
 public:
  IndentCircle(const QString& asset, int iconHeight = 35, QColor iconColor = ZelmoColors::fontBlack, int size = 55,
               QWidget* parent = nullptr);
  QSize sizeHint() const override { return {m_size + 16, m_size}; }
  QSize minimumSizeHint() const override { return sizeHint(); }
  const QString& asset() const { return m_asset; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString m_asset;
  int m_iconHeight;
  QColor m_iconColor;
  int m_size;
};

// The centred icon and words of an empty list.
class ZELMO_EXPORT EmptyScreen : public WindowWidthShare {
  Q_OBJECT
 public:
  EmptyScreen(const QString& asset, const QString& titleKey, const QString& messageKey = QString(),
              std::optional<int> width = std::nullopt, QWidget* parent = nullptr);
  QSize sizeHint() const override;
};

}  // namespace zelmo
