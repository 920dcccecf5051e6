#pragma once
// The plainest live tile of a point, a group or a scene: its name and a line that sums up
// its state, in the live colours. It follows the status holder of its point or group in
// place (also across a reconnection, which makes new holders) and repaints only itself.
#include <QString>
#include <QWidget>

#include "ZelmoLib/observable.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT LiveTile : public QWidget {
  Q_OBJECT
 public:
  enum class Kind { Device, Group, Scene };
  static constexpr int kHeight = 90;
  static constexpr int kWideWidth = 235;

  LiveTile(Kind kind, QString id, QWidget* parent = nullptr);

  const QString& id() const { return m_id; }
  const QString& name() const { return m_name; }
  // The state line as painted.
  const QString& stateText() const { return m_state; }
  // Paint events so far.
  int paints() const { return m_paints; }

  QSize sizeHint() const override { return {kWideWidth, kHeight}; }
  QSize minimumSizeHint() const override { return {120, kHeight}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void apply(const StateMap& state);

  Kind m_kind;
  QString m_id;
  QString m_name;
  QString m_icon;
  QString m_state;
  QColor m_color;
  int m_paints = 0;
};

}  // namespace zelmo
