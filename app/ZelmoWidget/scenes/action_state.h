#pragma once
// The edit state of one action entry, shared by the single-point and the target-list action
// editors: one value holder per attribute, an include holder per attribute the targets have,
// the two setback holders and the execute/enable holder of a scene, schedule or interlock
// target. It loads an entry, and writes the entry back from the holders; members of the
// entry that no holder stands for are carried through unchanged, in their places.
#include <QColor>
#include <QList>
#include <QString>
#include <boost/json.hpp>
#include <memory>
#include <vector>

#include "ZelmoLib/observable.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_KIT_EXPORT ActionState {
 public:
  // `entry` is the target's current action entry (empty for a new action).
  explicit ActionState(boost::json::object entry = {});

  Observable<bool> stat{false};
  Observable<bool> offTimer{false};
  Observable<double> sp{24.0};
  // A cooling or heating set point an entry stores ("csp", "hsp"); the editors offer none of
  // their own, and show and keep one that is stored.
  Observable<double> csp{24.0};
  Observable<double> hsp{20.0};
  Observable<QString> mode{QStringLiteral("C")};
  Observable<QString> fanstep{QStringLiteral("L")};
  Observable<QString> apuMode{QStringLiteral("MA")};
  Observable<double> humSp{50.0};
  Observable<double> sbCsp{28.0};
  Observable<double> sbHsp{18.0};
  Observable<bool> sbCspOn{true};
  Observable<bool> sbHspOn{true};
  // Operation, set point, mode and fan prohibited: four items, or the operation item alone.
  Observable<QList<bool>> rcProh{QList<bool>{false, false, false, false}};
  Observable<QString> vmode{QStringLiteral("A")};
  Observable<QString> vamount{QStringLiteral("L")};
  Observable<QString> av{QString()};
  Observable<QColor> rgbw{QColor(0, 0, 0)};
  Observable<QString> shutter{QStringLiteral("open")};
  Observable<QString> lock{QStringLiteral("open")};
  // "exec" of a scene target, "enable" of a schedule or interlock target.
  Observable<bool> execute{true};

  // Makes the include holder of `key` ("stat", ..., "rc_proh", "rc_proh_hrv"), on when the
  // entry holds the attribute; a key made again keeps its holder. "rc_proh" takes
  // `rcItems` (4 or 1) items from the entry; "rc_proh_hrv" one.
  Observable<bool>& addInclude(const QString& key, int rcItems = 4);
  // A scene ("exec") or schedule/interlock ("enable") target: the execute holder, loaded.
  void setExecuteKey(const QString& wireKey);
  Observable<bool>* include(const QString& key) const;
  QStringList includeKeys() const;
  const QString& executeKey() const { return m_executeKey; }
  const boost::json::object& loaded() const { return m_entry; }
  // The set points of their own mode ("csp", "hsp") that the loaded entry stores as numbers, in
  // that order: an editor that offers the set point shows and keeps a row for each.
  QStringList storedModeSetPoints() const;

  // The entry for the holders now: included attributes in include order, the execute flag,
  // and the loaded entry's members that no include holder stands for.
  boost::json::object actions() const;
  // Why an included value cannot be written (the value field's text is no number within its
  // range), in the screen's words; empty when every included value can.
  QString valueProblem() const;

  // A unit with a single remote-controller prohibition (a point's "rc_sproh", a group's
  // "rc_off") has no set-point, mode and fan prohibitions: they leave `entry`, whose other
  // members keep their places.
  static void dropSingleProhibitions(boost::json::object& entry);

  // "av" as the value field holds it (`readFieldNumber` within `kPointValueRange`); none when
  // it is no number there.
  static std::optional<double> avNumber(const QString& text);

 private:
  void load(const QString& key, int rcItems);
  QStringList wireKeys(const QString& key) const;

  boost::json::object m_entry;
  std::vector<std::pair<QString, std::unique_ptr<Observable<bool>>>> m_include;
  QString m_executeKey;
};

}  // namespace zelmo
