#pragma once
// The rows of the action editors: a square two-state button, the remote-controller
// prohibition check boxes, the level input with its unit, and the builders of one attribute
// row each (the control inside an expandable switch tile carrying the include switch).
// Both action editors build their rows from here; where they choose a row's parameters
// differently (set-point bounds over several targets, fan steps of a group) they pass them.
#include <QList>
#include <QString>
#include <boost/json.hpp>
#include <memory>
#include <vector>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_widget.h"
#include "app_export.h"

namespace zelmo {

class IconStateButton;
class ValueInput;

// A 55-pixel square button over a boolean holder with an icon and, when `activeKey` is
// given, the word of the state under it; a tap writes the negation of what it shows.
class ZELMO_KIT_EXPORT OperationStateButton : public ZelmoWidget {
  Q_OBJECT
 public:
  OperationStateButton(Observable<bool>& state, QString icon, QString activeKey = {}, QString inactiveKey = {},
                       QWidget* parent = nullptr);
  QString getSubtitleOutput(StateRef& ref) override;
  IconStateButton* button() const { return m_button; }

 protected:
  QWidget* build() override;

 private:
  Observable<bool>& m_state;
  QString m_activeKey;
  QString m_inactiveKey;
  IconStateButton* m_button;
};

// The remote-controller prohibitions: kind "Ac" four check boxes (operation, set point,
// mode, fan), "ACs" one for the whole prohibition, any other kind one for the operation.
// A change writes a new list into the list holder.
class ZELMO_KIT_EXPORT RcProh : public ZelmoWidget {
  Q_OBJECT
 public:
  RcProh(Observable<QList<bool>>& list, QString kind, QWidget* parent = nullptr);
  ~RcProh() override;
  QString getSubtitleOutput(StateRef& ref) override;
  // The check boxes shown, in item order.
  QList<QWidget*> boxes() const { return m_boxes; }

 protected:
  QWidget* build() override;

 private:
  Observable<QList<bool>>& m_list;
  QString m_kind;
  std::vector<std::unique_ptr<Observable<bool>>> m_items;
  QList<QWidget*> m_boxes;
};

// The level input: at most 20 characters, then the point's unit as stored.
class ZELMO_KIT_EXPORT ValueInputOperation : public ZelmoWidget {
  Q_OBJECT
 public:
  ValueInputOperation(Observable<QString>& value, QString unit, QWidget* parent = nullptr);
  QString getSubtitleOutput(StateRef& ref) override;
  ValueInput* input() const { return m_input; }

 protected:
  QWidget* build() override;

 private:
  Observable<QString>& m_value;
  QString m_unit;
  ValueInput* m_input = nullptr;
};

// The attribute rows. Each gives an expandable switch tile named "row_<attribute>", or
// none where the point cannot have the row.
class ZELMO_KIT_EXPORT OperationPanel {
 public:
  using Info = boost::json::object;
  struct Bounds {
    double min = 0;
    double max = 0;
    double step = 0.5;
  };

  static QWidget* onOff(Observable<bool>& include, Observable<bool>& value);
  static QWidget* offTimer(Observable<bool>& include, Observable<bool>& value);
  // The set-point row of `key`: "sp", or a stored "csp" or "hsp" under its own name.
  static QWidget* sp(Observable<bool>& include, Observable<double>& value, const Info& point,
                     const QString& key = QStringLiteral("sp"));
  static QWidget* spWithin(Observable<bool>& include, Observable<double>& value, Bounds bounds,
                           const QString& key = QStringLiteral("sp"));
  static QWidget* mode(Observable<bool>& include, Observable<QString>& value, const Info& point);
  static QWidget* fanspeed(Observable<bool>& include, Observable<QString>& value, const Info& point);
  // Fan-step buttons chosen by the caller: `keys` of the icon kind `kind` ("fanstep3", ...).
  static QWidget* fanSteps(Observable<bool>& include, Observable<QString>& value, const QString& kind,
                           const QStringList& keys);
  static QWidget* apuMode(Observable<bool>& include, Observable<QString>& value, const Info& point);
  static QWidget* humiSp(Observable<bool>& include, Observable<double>& value, const Info& point);
  static QWidget* vmode(Observable<bool>& include, Observable<QString>& value, const Info& point);
  static QWidget* vamount(Observable<bool>& include, Observable<QString>& value, const Info& point);
  static QWidget* sbCsp(Observable<bool>& include, Observable<double>& value, Observable<bool>& setback);
  static QWidget* sbHsp(Observable<bool>& include, Observable<double>& value, Observable<bool>& setback);
  static QWidget* rcProhAc(Observable<bool>& include, Observable<QList<bool>>& list, const QString& kind);
  static QWidget* rcProhHrv(Observable<bool>& include, Observable<QList<bool>>& list);
  static QWidget* av(Observable<bool>& include, Observable<QString>& value, const Info& point);
  static QWidget* rgbw(Observable<bool>& include, Observable<QColor>& value);
  static QWidget* shutter(Observable<bool>& include, Observable<QString>& value);
  static QWidget* lock(Observable<bool>& include, Observable<QString>& value);
  // The framed line of a scene target's execution (no include switch).
  static QWidget* scene(Observable<bool>& execute);
  // The same line for an interlock or schedule target's enable flag.
  static QWidget* enableLine(Observable<bool>& enable, const QString& titleKey);

  // The editors' vertically scrolling column of rows, each followed by a divider when asked.
  static QWidget* scrollColumn(const QList<QWidget*>& rows, int topGap, bool dividers);

  // The set-point bounds and step of one point ("Chiller": cooling low to heating high;
  // others: the overlap of the cooling and heating ranges); none without the ranges.
  static std::optional<Bounds> spBounds(const Info& point);
  // Whether any entry of the capability map `cap` of the point is true.
  static bool anyCap(const Info& point, std::string_view cap);
  // The fan-step keys a single point offers.
  static QStringList fanKeys(const Info& point);
  // The summary word of a fan step.
  static QString fanWord(const QString& key);

 private:
  static QWidget* tile(const QString& attribute, const QString& titleKey, ZelmoWidget* control,
                       Observable<bool>& include);
  static QWidget* selection(const QString& attribute, const QString& titleKey, Observable<bool>& include,
                            Observable<QString>& value, const IconMap& icons, QHash<QString, QString> words);
};

}  // namespace zelmo
