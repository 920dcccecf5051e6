#pragma once
// The controls of the QOR tariff sheet: the 24-hour bar of a zone set and one zone's block
// (name, colour dot, switch, price with its unit, start and end of its period). Both are
// made once and follow their holders in place.
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

#include "ZelmoLib/observable.h"
#include "ZelmoLib/qor/qor_tariff.h"
#include "ZelmoWidget/kit/panels.h"
#include "app_export.h"

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace zelmo {

class InputSelector;
class StdSwitch;
class ZelmoTextInput;

// The colour of a zone key ("zone1" red, "zone2" yellow, "zone3" purple, "zone4" green,
// "zone5" pink); transparent for any other key.
ZELMO_KIT_EXPORT QColor qorZoneColor(const QString& zone);

// The zone holders of one zone block.
struct ZELMO_KIT_EXPORT QorZoneHolders {
  Observable<QString> name;
  Observable<QString> price;
  Observable<bool> enabled{false};
  Observable<QString> start{QStringLiteral("00:00")};
  Observable<QString> end{QStringLiteral("00:00")};
  // Why the price text is no price and never becomes one by typing on (empty while it is
  // one): the block says it under the field.
  Observable<QString> priceProblem;
};

// A bar `width` wide and 20 high with the spans in their zones' colours (the first span on
// top), and the labels 00:00, 08:00, 16:00 and 24:00 under it. Without a tariff it shows
// nothing and keeps no room.
class ZELMO_KIT_EXPORT QorTimeBar : public QWidget {
  Q_OBJECT
 public:
  explicit QorTimeBar(QWidget* parent = nullptr);
  // `shown` false: no bar and no labels.
  void setSpans(std::vector<qor::BarSpan> spans, bool shown);
  void setBarWidth(int width);
  const std::vector<qor::BarSpan>& spans() const { return m_spans; }
  // The rectangle a span is drawn in.
  QRectF spanRect(const qor::BarSpan& span) const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QRectF barRect() const;
  std::vector<qor::BarSpan> m_spans;
  bool m_shown = false;
  int m_width = 300;
};

// One zone: a `Frame` (10 above it) with the name input, the colour dot and the switch in the first row;
// the price input and "<currency>/kWh" under it, with "invalid_input" under the price while
// its text is no price; the period beside the price in a wide window and in a row of its
// own in a narrow one.
class ZELMO_KIT_EXPORT QorZoneBlock : public QWidget {
  Q_OBJECT
 public:
  // `tab` 0 weekday, 1 holiday: the inputs are named by their tab and zone for a reader.
  QorZoneBlock(int tab, int zone, QorZoneHolders& holders, Observable<QString>& currency, QWidget* parent = nullptr);
  // Window width: up to 600 the period stands under the price and the inputs take 40 % of
  // it; wider, the period stands in the price row and the inputs take 20 %.
  void setWindowWidth(int width);
  bool isNarrow() const { return m_narrow; }

  ZelmoTextInput* nameInput() const { return m_name; }
  ZelmoTextInput* priceInput() const { return m_price; }
  QLabel* unitLabel() const { return m_unit; }
  QLabel* priceNote() const { return m_priceNote; }
  StdSwitch* enableSwitch() const { return m_switch; }
  InputSelector* startField() const { return m_start; }
  InputSelector* endField() const { return m_end; }
  QWidget* periodRow() const { return m_period; }

 private:
  ZelmoTextInput* m_name;
  ZelmoTextInput* m_price;
  QLabel* m_unit;
  QLabel* m_priceNote;
  StdSwitch* m_switch;
  InputSelector* m_start;
  InputSelector* m_end;
  QWidget* m_period;
  QHBoxLayout* m_priceRow;
  QVBoxLayout* m_column;
  bool m_narrow = false;
  int m_width = -1;
};

}  // namespace zelmo
