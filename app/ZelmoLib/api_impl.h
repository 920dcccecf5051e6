#pragma once
// The controller's command set and in-memory data behind `ZelmoController`.
//
// Every operation returns a boolean, a map (empty on failure), a list (empty on failure) or
// a result word; a reply that does not come in time throws `RequestTimeout`.
#include <QObject>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/request_timeout.h"
#include "app_export.h"

namespace zelmo {

class ZelmoController;

class ZELMO_EXPORT ApiImpl : public QObject {
  Q_OBJECT
 public:
  explicit ApiImpl(ZelmoController& controller);
  ~ApiImpl() override;

  ZelmoController& controller() { return m_controller; }

  // ---- Account information of the current login -------------------------------------
  void setAccountInfo(const boost::json::object& loginReply);
  bool isAvailable(const QString& feature) const;
  const QString& accountClass() const { return m_accountClass; }
  const QString& accountId() const { return m_accountId; }
  // Learns the own account id (from a scene's owner) while it is still unknown.
  void learnAccountId(const QString& id);
  bool allowSpOp() const;
  bool allowModeOp() const;
  const boost::json::object& rights() const { return m_rights; }
  const boost::json::object& functions() const { return m_functions; }
  const boost::json::object& favorites() const { return m_favorites; }
  boost::json::object& favoritesMut() { return m_favorites; }
  QStringList favoriteDevice() const;
  QStringList favoriteGroup() const;
  QStringList favoriteScene() const;

  // ---- Send routines --------------------------------------------------------------
  // True when the reply has the request's word, its payload's "result" is not "NG" and
  // the payload's first key is not "error".
  QCoro::Task<bool> _sendCommand(boost::json::array message);
  // True when the reply body's word is the request's sub-command and its data's "result"
  // is not "NG". With `classCheck`, a non-"Admin" account gives false without sending.
  QCoro::Task<bool> _sendFuncCommand(boost::json::array message, bool classCheck = false);
  // The reply payload when it is an object of the request's word without "NG"; else {}.
  QCoro::Task<boost::json::object> _requestData(boost::json::array message);
  // The reply body's data when it is an object of the request's sub-command without "NG".
  QCoro::Task<boost::json::object> _requestFuncData(boost::json::array message, bool classCheck = false);
  // The reply body's data when it is a list of the request's sub-command; else [].
  QCoro::Task<boost::json::array> _requestFuncDataList(boost::json::array message);

  // Pieces of a message shared by the routines: element 0 as text, the sub-command of a
  // function or multi-site command, and the body [word, data] of a reply.
  static std::string wordOf(const boost::json::array& message);
  static std::string subCommandOf(const boost::json::array& request);
  static const boost::json::array* bodyOf(const boost::json::array& reply);

 private:
  ZelmoController& m_controller;

  QString m_accountClass;
  QString m_accountId;
  boost::json::object m_rights;
  boost::json::object m_functions;
  boost::json::object m_favorites;
};

}  // namespace zelmo
