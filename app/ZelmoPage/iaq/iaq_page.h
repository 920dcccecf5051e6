#pragma once
// The air-quality overview: a tile per room that has devices, coloured by the worst level
// of its values; a tap opens the room sheet with each device and its day chart.
#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

namespace zelmo {

class IaqTileFlow;

class ZELMO_EXPORT IaqPage : public ZelmoPage {
  Q_OBJECT
 public:
  explicit IaqPage(QWidget* parent = nullptr);
  IaqTileFlow* flow() const;
  // Opens the room sheet of a room.
  void openRoom(const QString& roomId);

 protected:
  QWidget* build() override;

 private:
  QPointer<IaqTileFlow> m_flow;
};

}  // namespace zelmo
