#pragma once
// The controller's documents and images, its temperature unit and its software update.
#include <QString>
#include <boost/json.hpp>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/connection/outcome.h"
#include "app_export.h"

namespace zelmo {

class Requests;

// Whether the controller refused a read in its own words ("NG"): what a controller answers
// for a document it does not hold, though the answer does not say that this is why. Such a
// document may be started anew, but only when the user says so; a read that failed in any
// other way (no answer, a reply of another form) never is.
template <class T>
bool isRefusedRead(const Outcome<T>& read) {
  return read.isRefused() && read.word() != QLatin1String(refused_why::kBadReply);
}

class ZELMO_MODEL_EXPORT DocumentCommands {
 public:
  explicit DocumentCommands(Requests& requests) : m_requests(requests) {}
  DocumentCommands(const DocumentCommands&) = delete;
  DocumentCommands& operator=(const DocumentCommands&) = delete;

  // The document's "data", answered with null when the controller says it has no such
  // document, so that a document that may be written over is told from one that could not
  // be read. A controller that refuses the read instead gives refused (`isRefusedRead`).
  QCoro::Task<Outcome<boost::json::value>> readJsonFile(QString name);
  QCoro::Task<Sent> saveJsonFile(QString name, boost::json::object data);
  // The image text of the reply's "data"; an empty name is not sent ("invalid").
  QCoro::Task<Outcome<QString>> loadImage(QString name);
  // "C" or "F"; "C" when the controller gives none.
  QCoro::Task<Outcome<QString>> getTempUnit();
  // The controller accepts "check_update" only when it has an update to install: answered
  // false then, and true when it refuses it.
  QCoro::Task<Outcome<bool>> isLatest();
  QCoro::Task<Sent> update();

 private:
  Requests& m_requests;
};

}  // namespace zelmo
