#include "ZelmoLib/link/link_frame.h"

#include "ZelmoLib/controller_text.h"
#include "ZelmoLib/json_util.h"

#include <algorithm>

namespace zelmo::frame {

namespace bj = boost::json;

namespace {
constexpr qsizetype kLogChars = 200;
}

std::optional<bj::array> decode(std::string_view text) {
  auto v = json::parse(text);
  if (!v) return std::nullopt;
  auto* frame = v->if_array();
  if (!frame || frame->size() != 3) return std::nullopt;
  const auto* message = (*frame)[2].if_array();
  if (!message || message->empty() || !(*message)[0].is_string()) return std::nullopt;
  return std::move(*frame);
}

std::optional<bj::array> decode(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return decode(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

void appendEncryptedHead(std::string& out, const bj::array& message) {
  out += R"(["enc",null,[)";
  // The word is a plain text nearly always: it goes in as it is when nothing in it needs
  // escaping, without a text of its own.
  const auto* w = message.empty() ? nullptr : message[0].if_string();
  const bool plain = w && std::all_of(w->begin(), w->end(), [](char c) {
                       return static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\';
                     });
  if (plain) {
    out += '"';
    out.append(w->data(), w->size());
    out += '"';
  } else {
    out += json::write(message.empty() ? bj::value(nullptr) : message[0]);
  }
  out += ",\"";
}

void appendEncryptedTail(std::string& out, const bj::array& message) {
  out += '"';
  for (std::size_t i = 2; i < message.size(); ++i) {
    out += ',';
    out += json::write(message[i]);
  }
  out += "]]";
}

std::string_view word(const bj::array& frame) {
  const auto* message = frame.size() == 3 ? frame[2].if_array() : nullptr;
  if (!message || message->empty()) return {};
  return json::asStringView((*message)[0]).value_or(std::string_view());
}

const bj::value* payload(const bj::array& frame) {
  const auto* message = frame.size() == 3 ? frame[2].if_array() : nullptr;
  return message ? json::at(*message, 1) : nullptr;
}

QString logText(std::string_view word, std::string_view text) {
  const QString w = quotedPeerText(QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size())));
  // Login, account and site records carry "passwd"; the key exchange carries the common key.
  if (text.find("passwd") != std::string_view::npos || text.find("common_key") != std::string_view::npos) return w;
  const auto shown = std::min<std::size_t>(text.size(), kLogChars);
  QString out =
      w + QLatin1Char(' ') + oneLinePeerText(QString::fromUtf8(text.data(), static_cast<qsizetype>(shown)), kLogChars);
  if (shown < text.size()) out += QStringLiteral("... (%1 bytes)").arg(text.size());
  return out;
}

}  // namespace zelmo::frame
