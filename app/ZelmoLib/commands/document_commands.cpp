// The controller's documents and images, its temperature unit and its software update.
#include "ZelmoLib/commands/document_commands.h"

#include "ZelmoLib/api/requests.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

// isLatest compares with this word to tell a malformed reply from the controller's own refusal, so
// it must stay the same word that the request layer uses.
const QString kDocumentBadReply = QStringLiteral("bad_reply");

// Gives the form [word, {"name": name}], for example ["read_json", {"name": "a"}], shared by the
// document and image reads.
bj::array namedMessage(const char* word, const QString& name) {
  return bj::array{bj::string(word), bj::object{{"name", json::fromQ(name)}}};
}

}  // namespace

// The name is taken by value because it is still needed for the log line after the reply was
// awaited.
QCoro::Task<Outcome<bj::value>> DocumentCommands::readJsonFile(QString name) {
  using R = Outcome<bj::value>;
  auto read = co_await m_requests._requestData(namedMessage("read_json", name));
  if (!read) {
    qCWarning(lcApi) << "document not read:" << name << read.word();
    co_return R(read);
  }
  const bj::value* data = json::member(*read, "data");
  // A reply without "data" and one whose "data" is null both end up as an answered null.
  co_return R::answered(data ? *data : bj::value(nullptr));
}

QCoro::Task<Sent> DocumentCommands::saveJsonFile(QString name, bj::object data) {
  bj::array message{"save_json", bj::object{{"name", json::fromQ(name)}, {"data", std::move(data)}}};
  co_return co_await m_requests._sendCommand(std::move(message));
}

QCoro::Task<Outcome<QString>> DocumentCommands::loadImage(QString name) {
  using R = Outcome<QString>;
  // An empty name is stopped here, before a request is made; the document read and save have no
  // such check.
  if (name.isEmpty()) co_return R::notSent(not_sent::kInvalid);
  auto read = co_await m_requests._requestData(namedMessage("load_image", name));
  if (!read) co_return R(read);
  const std::optional<QString> image = json::getString(*read, "data");
  if (!image) co_return R::refused(kDocumentBadReply);
  co_return R::answered(*image);
}

QCoro::Task<Outcome<QString>> DocumentCommands::getTempUnit() {
  bj::array message{"get_temp_unit"};
  auto read = co_await m_requests._requestData(std::move(message));
  // The default stands in for a missing unit in a payload that did arrive, not for a read that
  // failed.
  co_return std::move(read).then(
      [](bj::object payload) { return json::getString(payload, "temp_unit").value_or(QStringLiteral("C")); });
}

QCoro::Task<Outcome<bool>> DocumentCommands::isLatest() {
  using R = Outcome<bool>;
  bj::array message{"check_update"};
  const Sent sent = co_await m_requests._sendCommand(std::move(message));
  // Acceptance means that there is something to install, hence false. An "NG" refusal gives true
  // below, while "bad_reply", a command not sent or an unknown outcome is passed on without an
  // answer.
  if (sent) co_return R::answered(false);
  // Its refusal ("NG", "error") says there is none; a reply of another form says nothing.
  if (sent.isRefused() && sent.word() != kDocumentBadReply) co_return R::answered(true);
  co_return R(sent);
}

// The outcome covers the command alone; the course of the installation is not followed here.
QCoro::Task<Sent> DocumentCommands::update() {
  bj::array message{"update"};
  co_return co_await m_requests._sendCommand(std::move(message));
}

}  // namespace zelmo
