#pragma once
// The tile of one site of a multi-site manager: name, location, floor area, operating air
// conditioners, and a status panel (set-point range, value, temperature, energy per square
// metre, error and alert chips). It follows the site's status holder and repaints itself at
// each "site_stat" push; a tap (or Space/Enter) on a connected site runs the entry action,
// on a greyed one shows the card's state word as a notice.
// For screen readers it is an item of the list of sites; the arrows move to the next tile.
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <boost/json.hpp>
#include <functional>

#include "ZelmoLib/msm/msm_model.h"
#include "ZelmoLib/observable.h"
#include "app_export.h"

namespace zelmo {

class ZelmoController;

class ZELMO_KIT_EXPORT MSMTile : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWideWidth = 360;

  // `controller`: the connection whose site list and site status the tile shows.
  MSMTile(ZelmoController* controller, QString siteId, std::function<void()> entry, QWidget* parent = nullptr);

  const QString& siteId() const { return m_id; }
  const msm::TileTexts& texts() const { return m_texts; }
  // Whether a tap enters the site now (read from the holder, not from the last paint).
  bool enterable() const;
  // Runs the entry action when the site is connected; otherwise tells why it does not.
  void tap();
  // What a screen reader reads after the site's name: the card's texts, line by line.
  QString description() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 public Q_SLOTS:
  // The press of a screen reader or speech input: as a tap.
  void accessiblePress() { tap(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  bool event(QEvent*) override;

 private:
  struct Row {
    QString label;
    QString value;
    bool heading = false;
  };
  void apply(const StateMap& record);
  void follow();
  std::vector<Row> rows() const;
  int windowWidth() const;
  int tileWidth() const;
  int panelHeight() const;
  int stateHeight() const;

  QPointer<ZelmoController> m_controller;
  QString m_id;
  std::function<void()> m_entry;
  boost::json::object m_attr;
  msm::TileTexts m_texts;
  QDateTime m_lastReached;  // when this card last showed the site connected
  bool m_pressed = false;
};

}  // namespace zelmo
