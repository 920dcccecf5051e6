#pragma once
// The single-point action editor: one attribute row per attribute the point's type has and
// the account and the point allow, each with its include switch; or, for a scene target,
// the execute line alone. It sends nothing: the caller takes the entry from `getActions`.
#include <QPointer>
#include <QString>
#include <boost/json.hpp>
#include <memory>

#include "ZelmoWidget/kit/zelmo_widget.h"
#include "ZelmoWidget/scenes/action_state.h"
#include "app_export.h"

namespace zelmo {

class ZelmoController;

class ZELMO_KIT_EXPORT OperationScreen : public ZelmoWidget {
  Q_OBJECT
 public:
  // `controller`: the connection that gives the point, the account's rights and the features.
  OperationScreen(ZelmoController* controller, QString targetId, boost::json::object entry, QWidget* parent = nullptr);

  // The entry for the holders now; changes nothing.
  boost::json::object getActions() const { return m_state.actions(); }
  // Why the entry cannot be taken as it stands (`ActionState::valueProblem`); empty when it can.
  QString valueProblem() const { return m_state.valueProblem(); }
  ActionState& state() { return m_state; }
  const QString& targetId() const { return m_target; }
  // The attribute keys of the rows shown, in order.
  QStringList rowKeys() const { return m_rowKeys; }

  // The attribute keys a point type has, in order; empty for other types.
  static QStringList attributesOf(const QString& type);

 protected:
  QWidget* build() override;

 private:
  QList<QWidget*> createPanels();

  QPointer<ZelmoController> m_controller;
  QString m_target;
  boost::json::object m_point;
  ActionState m_state;
  bool m_isAdmin = false;
  bool m_allowSp = true;
  bool m_allowMode = true;
  QStringList m_rowKeys;
};

}  // namespace zelmo
