#pragma once
// The pressable controls that the frame itself needs: the labelled command button of the
// dialogs and the bare icon button of app bars and sheet headers.
#include <QAbstractButton>
#include <QColor>
#include <QMargins>
#include <functional>
#include <optional>

#include "ZelmoWidget/kit/zelmo_style.h"
#include "app_export.h"

namespace zelmo {

// Named arguments of ZelmoButton.
struct ZelmoButtonOptions {
  std::function<void()> callback = {};
  QColor color = ZelmoColors::background;
  int width = -1;
  int height = -1;
  std::optional<TextStyle> labelStyle = std::nullopt;
  QMargins margin{10, 10, 10, 10};
  QMargins padding{8, 8, 8, 8};
};

// Named arguments of StdIconButton.
struct StdIconButtonOptions {
  int size = 24;
  QColor color = QColor();
  QMargins margin{0, 0, 0, 0};
  QMargins padding{8, 8, 8, 8};
};

// A raised button with fully rounded ends showing the word of a key. Without a callback
// it is drawn in `inactive` and does not react.
class ZELMO_EXPORT ZelmoButton : public QAbstractButton {
  Q_OBJECT
 public:
  using Options = ZelmoButtonOptions;

  explicit ZelmoButton(const QString& labelKey, Options options = {}, QWidget* parent = nullptr);

  const QString& labelKey() const { return m_key; }
  bool isInert() const { return !m_options.callback; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  QRect faceRect() const;

  QString m_key;
  Options m_options;
};

// An icon on a transparent surface with a round press highlight.
class ZELMO_EXPORT StdIconButton : public QAbstractButton {
  Q_OBJECT
 public:
  using Options = StdIconButtonOptions;

  StdIconButton(const QString& asset, std::function<void()> onTap, Options options = {}, QWidget* parent = nullptr);
  StdIconButton(const QString& asset, std::function<void()> onTap, int size, QColor color = QColor());

  const QString& asset() const { return m_asset; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

 private:
  QString m_asset;
  Options m_options;
};

}  // namespace zelmo
