#pragma once
// The request side of a connection: the send routines through which every request of the
// command services goes, and the pieces of a message they share.
//
// Every request gives its `Outcome` (connection/outcome.h): answered with what the controller
// gave, refused with its word, not sent and why, or unknown when it went out and no answer
// came. A reply of another form than the request's is refused as "bad_reply".
//
// The request side, the account information and the data model belong to one connection and
// go with it: a coroutine that finds the request side gone after a `co_await` touches none of
// them (it is a QObject so that a `QPointer` can tell).
#include <QObject>
#include <boost/json.hpp>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/connection/outcome.h"
#include "app_export.h"

namespace zelmo {

class ZelmoController;
class AccountInfo;

class ZELMO_MODEL_EXPORT Requests : public QObject {
  Q_OBJECT
 public:
  // `account` gives the class that the class checks below ask for.
  Requests(ZelmoController& controller, const AccountInfo& account);

  // Answered when the reply has the request's word, its payload is an object, its "result"
  // is not "NG" and its first key is not "error" (else refused with "NG" or "error").
  QCoro::Task<Sent> _sendCommand(boost::json::array message);
  // Answered when the reply body's word is the request's sub-command and its data is an
  // object whose "result" is not "NG". With `classCheck`, not sent ("no_right") unless the
  // account's class is "Admin".
  QCoro::Task<Sent> _sendFuncCommand(boost::json::array message, bool classCheck = false);
  // The reply payload: an object of the request's word without "NG".
  QCoro::Task<Outcome<boost::json::object>> _requestData(boost::json::array message);
  // The reply body's data: an object of the request's sub-command without "NG".
  QCoro::Task<Outcome<boost::json::object>> _requestFuncData(boost::json::array message, bool classCheck = false);
  // The reply body's data: a list of the request's sub-command (a refusal comes as an object).
  QCoro::Task<Outcome<boost::json::array>> _requestFuncDataList(boost::json::array message);

  // A function-command message: [family, [sub-command]] or [family, [sub-command, argument]].
  static boost::json::array funcMessage(std::string_view family, std::string_view sub);
  static boost::json::array funcMessage(std::string_view family, std::string_view sub, boost::json::value argument);

  // Pieces of a message shared by the routines: element 0 as text, the sub-command of a
  // function or multi-site command, and the body [word, data] of a reply.
  static std::string wordOf(const boost::json::array& message);
  static std::string subCommandOf(const boost::json::array& request);
  static const boost::json::array* bodyOf(const boost::json::array& reply);

 private:
  // The reply body's data of a function command, whatever its form.
  QCoro::Task<Outcome<boost::json::value>> funcReply(boost::json::array message, bool classCheck);

  ZelmoController& m_controller;
  const AccountInfo& m_account;
};

}  // namespace zelmo
