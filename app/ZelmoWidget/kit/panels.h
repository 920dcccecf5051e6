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
#include <vector>

#include "ZelmoWidget/kit/shadow_cache.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "app_export.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace zelmo {

// Tracks the window width for controls whose default width is a share of it.
class ZELMO_KIT_EXPORT WindowWidthShare : public QWidget {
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

// The panel's face fills the widget inside its margin; a frame without a margin has none.
// Its shades fall outside the face, onto whatever is under the frame: its parent paints
// them (after its own drawing, before the frame's face), so that they show even where the
// frame has no margin to hold them.
class ZELMO_KIT_EXPORT Frame : public WindowWidthShare {
  Q_OBJECT
 public:
  explicit Frame(const QList<QWidget*>& children, FrameOptions options = {}, QWidget* parent = nullptr);

  const QColor& lightShade() const { return m_light; }
  const QColor& darkShade() const { return m_dark; }
  const FrameOptions& options() const { return m_options; }
  // The shades of a surface colour: each channel x 1.15 (cut, at most 255), and / 1.35.
  static QColor lightShadeOf(const QColor& surface);
  static QColor darkShadeOf(const QColor& surface);
  // The panel's face inside the widget.
  QRect faceRect() const;
  // Another width (none: 90 % of the window width), for a frame that follows the window.
  void setWidth(std::optional<int> width);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // The shades under the face, and how far they reach beyond it.
  std::vector<BoxShadow> shades() const;
  // Paints the shades of the face at `face` (in the painter's coordinates).
  void paintShades(QPainter& p, const QRectF& face) const;
  // The area the shades cover, in the parent's coordinates.
  QRect shadeRect() const;
  // The widget that paints the shades: the nearest ancestor that holds them whole (or the
  // last one before a window, a navigator entry or the content of a scroll view).
  QWidget* shadeHost() const;

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void attachToParent();
  void updateShade(const QRect& geometry);
  FrameOptions m_options;
  QColor m_light;
  QColor m_dark;
  QVBoxLayout* m_column;
};

// A 30 x 30 round raised face with its child (an icon button) in the centre, and 8 pixels
// of space under it.
class ZELMO_KIT_EXPORT FrameCircle : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kFace = 30;
  // Room kept around the face for its shade.
  static constexpr int kShadeRoom = 4;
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
class ZELMO_KIT_EXPORT IndentCircle : public QWidget {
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
class ZELMO_KIT_EXPORT EmptyScreen : public WindowWidthShare {
  Q_OBJECT
 public:
  EmptyScreen(const QString& asset, const QString& titleKey, const QString& messageKey = QString(),
              std::optional<int> width = std::nullopt, QWidget* parent = nullptr);
  QSize sizeHint() const override;
};

// The notice above a list that could not be read again: the rows below are the last ones
// read. Named "reReadFailed".
ZELMO_KIT_EXPORT QLabel* reReadFailedNotice();

// A full-width row that holds `w` at its own width, centred.
ZELMO_KIT_EXPORT QWidget* centredRow(QWidget* w);

// A frameless area on the page's own background that scrolls its widget vertically only.
ZELMO_KIT_EXPORT QScrollArea* verticalScrollArea(const QString& objectName);

}  // namespace zelmo
