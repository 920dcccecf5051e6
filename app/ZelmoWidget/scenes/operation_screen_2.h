#pragma once
// The target-list action editor: the action entry of one interlock target, which is a
// point, the member points of one group, a scene, a schedule program or another interlock
// program. Point rows are the union over the targets' types, their choices merged over
// the targets; a scene, schedule or interlock target gets its execute or enable line.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <vector>

#include "ZelmoWidget/kit/zelmo_widget.h"
#include "ZelmoWidget/scenes/action_state.h"
#include "app_export.h"

namespace zelmo {

class ZelmoController;

class ZELMO_KIT_EXPORT OperationScreen2 : public ZelmoWidget {
  Q_OBJECT
 public:
  // `kind` 0: a single point; otherwise the targets are the member points of one group.
  // `controller`: the connection that gives the points, the account's rights and the features.
  OperationScreen2(ZelmoController* controller, QStringList targets, int kind, boost::json::object entry,
                   QWidget* parent = nullptr);

  boost::json::object getActions() const { return m_state.actions(); }
  // Why the entry cannot be taken as it stands (`ActionState::valueProblem`); empty when it can.
  QString valueProblem() const { return m_state.valueProblem(); }
  ActionState& state() { return m_state; }
  // The row keys shown, in order ("onoff", "sp", "rcProh", "exec", ...).
  QStringList rowKeys() const { return m_rowKeys; }
  // Row keys of the targets for the account and features now.
  QStringList makeRowKeys() const;
  // The merged set-point bounds; none without an "Ac" or "Chiller" target.
  std::optional<std::tuple<double, double, double>> spBounds() const;
  // The fan-step keys offered, and the icon kind that draws them.
  QStringList fanKeys() const;
  QString fanKind() const;

 protected:
  QWidget* build() override;

 private:
  const boost::json::object* last(std::initializer_list<const char*> types) const;

  QPointer<ZelmoController> m_controller;
  QStringList m_targets;
  int m_kind;
  std::vector<boost::json::object> m_items;
  ActionState m_state;
  bool m_isAdmin = false;
  bool m_allowSp = true;
  bool m_allowMode = true;
  QStringList m_rowKeys;
};

}  // namespace zelmo
