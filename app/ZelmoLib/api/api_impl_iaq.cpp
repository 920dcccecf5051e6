// The indoor-air-quality rooms, read from and written to the controller's document.
#include <QPointer>

#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/connection/zelmo_controller.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

// Built outside the coroutines: g++ 12 cannot keep a string literal of a braced list in a
// coroutine frame.
bj::array readRequest(const QString& name) { return bj::array{"read_json", bj::object{{"name", json::fromQ(name)}}}; }

bj::array saveRequest(bj::object document) {
  return bj::array{"save_json", bj::object{{"name", IaqRoomMap::kDocumentName}, {"data", std::move(document)}}};
}

}  // namespace

QCoro::Task<std::optional<bj::value>> ApiImpl::readIaqDocument() {
  co_return co_await readJsonDocument(QString::fromLatin1(IaqRoomMap::kDocumentName));
}

QCoro::Task<std::optional<bj::value>> ApiImpl::readJsonDocument(QString name) {
  // Read here rather than through the plain document read, which gives null both for a
  // failed request and for a document that does not exist; only the second may be written over.
  const bj::array reply = replyOrFail(co_await m_controller.sendSync(readRequest(name)));
  if (wordOf(reply) != "read_json") co_return std::nullopt;
  const auto* payload = json::at(reply, 1);
  const auto* o = payload ? payload->if_object() : nullptr;
  if (!o) co_return std::nullopt;
  if (const auto result = json::getString(*o, "result"); result && *result == QLatin1String("NG")) co_return std::nullopt;
  const auto* data = json::member(*o, "data");
  co_return data ? *data : bj::value(nullptr);
}

QCoro::Task<QStringList> ApiImpl::loadRoomIaqData() {
  QPointer<ApiImpl> self(this);
  const auto document = co_await readIaqDocument();
  if (!self) co_return QStringList{};
  if (!document) {
    m_iaqRooms.readFailed();
  } else {
    const QStringList ids = pointIdList();
    m_iaqRooms.load(*document, QSet<QString>(ids.begin(), ids.end()));
  }
  co_return m_iaqRooms.keys();
}

QCoro::Task<IaqRoomAdded> ApiImpl::addRoomIaq(QString name, bj::object data) {
  using Refusal = IaqRoomAdded::Refusal;
  if (!m_iaqRooms.writable()) co_return IaqRoomAdded{std::nullopt, Refusal::NotStored};
  if (m_iaqRooms.nameTaken(name)) co_return IaqRoomAdded{std::nullopt, Refusal::NameTaken};
  const auto key = m_iaqRooms.add(name, std::move(data));
  if (!key) co_return IaqRoomAdded{std::nullopt, Refusal::NotStored};
  const auto before = IaqRoomMap::Undo{json::toStd(*key), std::nullopt, std::nullopt, 0};
  QPointer<ApiImpl> self(this);
  const bool written = co_await saveRoomIaqData();
  if (!self) co_return IaqRoomAdded{std::nullopt, Refusal::NotStored};
  if (!written) {
    // The document on the controller is as it was: so is the one held here.
    m_iaqRooms.undo(before);
    co_return IaqRoomAdded{std::nullopt, Refusal::NotStored};
  }
  co_return IaqRoomAdded{key, Refusal::None};
}

QCoro::Task<bool> ApiImpl::modifyRoomIaq(QString key, QString name, bj::object data) {
  const auto before = m_iaqRooms.undoFor(key);
  if (!m_iaqRooms.modify(key, name, std::move(data))) co_return false;
  co_return co_await storeRoomChange(before);
}

QCoro::Task<bool> ApiImpl::deleteRoomIaq(QString key) {
  const auto before = m_iaqRooms.undoFor(key);
  if (!m_iaqRooms.remove(key)) co_return false;
  co_return co_await storeRoomChange(before);
}

QCoro::Task<bool> ApiImpl::storeRoomChange(IaqRoomMap::Undo before) {
  QPointer<ApiImpl> self(this);
  const bool written = co_await saveRoomIaqData();
  if (!self) co_return false;
  if (!written) m_iaqRooms.undo(before);
  co_return written;
}

QCoro::Task<bool> ApiImpl::saveRoomIaqData() {
  // The document is written whole: never over one that could not be read.
  if (!m_iaqRooms.writable()) co_return false;
  bj::object document = m_iaqRooms.document([this](const QString& id) {
    const auto point = pointData(id);
    const auto* usage = json::member(*point, "usage");
    return usage ? *usage : bj::value(nullptr);
  });
  co_return co_await _sendCommand(saveRequest(std::move(document)));
}

}  // namespace zelmo
