/*
 * Puts a site model behind the controller protocol's server. Frames arrive in onFrame(), which
 * answers key exchanges and unreadable input itself and passes the rest to the model, then sends
 * the replies to the asking session and the pushes to the sessions that are logged in. m_logins,
 * from session to account, ties this together: an empty account means not logged in, and the entry
 * goes when the session closes. The constructor only connects the parts; start() opens the ports
 * and starts the timers. The static functions build the demo site from JSON resources and draw its
 * missing floor plans.
 */
#include "sim/simulator.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>

#include "ZelmoLib/json_util.h"

// With this threshold debug output is off by default, so the line for each request appears only
// when the category is turned up.
Q_LOGGING_CATEGORY(lcSim, "zelmo.sim", QtInfoMsg)

namespace zelmo::sim {

namespace bj = boost::json;

namespace {

// A small floor plan: outer walls, rooms along a corridor, doors. Drawn from a seed, so each
// layout has its own; a PNG of a few kilobytes.
QByteArray floorPlanPng(int seed, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(0xf4, 0xf1, 0xea));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  const int margin = 20;
  // For 800 by 500 the outer rectangle is 760 by 460 at (20, 20), which puts the corridor between
  // y = 204 and y = 280. The smallest size that addFloorPlans() passes, 64, still leaves 24 pixels
  // between the margins.
  const QRect outer(margin, margin, width - 2 * margin, height - 2 * margin);
  const int corridorTop = outer.top() + outer.height() * 2 / 5;
  const int corridorBottom = corridorTop + outer.height() / 6;
  p.fillRect(QRect(outer.left(), corridorTop, outer.width(), corridorBottom - corridorTop), QColor(0xe2, 0xde, 0xd4));
  p.setPen(QPen(QColor(0x55, 0x5a, 0x60), 6));
  p.drawRect(outer);
  p.setPen(QPen(QColor(0x55, 0x5a, 0x60), 3));
  p.drawLine(outer.left(), corridorTop, outer.right(), corridorTop);
  p.drawLine(outer.left(), corridorBottom, outer.right(), corridorBottom);
  // This gives 3 to 5 rooms above the corridor and 2 to 4 below; seed 4 gives 4 and 3.
  const int roomsTop = 3 + seed % 3;
  const int roomsBottom = 2 + (seed / 3) % 3;
  const auto rooms = [&](int count, int y0, int y1, int doorY) {
    for (int i = 1; i < count; ++i) {
      const int x = outer.left() + outer.width() * i / count;
      p.drawLine(x, y0, x, y1);
    }
    // A door is a short line in the corridor's colour over the wall, wider than the wall's pen so
    // that it covers it. It has to be drawn after the wall, and the wall pen is set again
    // afterwards because the next call starts with walls.
    p.setPen(QPen(QColor(0xe2, 0xde, 0xd4), 4));
    for (int i = 0; i < count; ++i) {
      const int x = outer.left() + outer.width() * i / count + outer.width() / count / 2;
      p.drawLine(x - 12, doorY, x + 12, doorY);
    }
    p.setPen(QPen(QColor(0x55, 0x5a, 0x60), 3));
  };
  rooms(roomsTop, outer.top(), corridorTop, corridorTop);
  rooms(roomsBottom, corridorBottom, outer.bottom(), corridorBottom);
  // Painting has to be finished before the image is encoded.
  p.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

}  // namespace

// Objects are merged member by member, arrays are appended, and in all other cases, differing
// types included, the part's value replaces the old one. Merging {"a": [2]} into {"a": [1]} gives
// {"a": [1, 2]}. `part` must not be `into` itself, since an array would then grow while it is
// read.
void Simulator::mergeSite(bj::object& into, const bj::object& part) {
  for (const auto& [k, v] : part) {
    auto* have = into.if_contains(k);
    if (have && have->is_object() && v.is_object()) {
      mergeSite(have->as_object(), v.as_object());
    } else if (have && have->is_array() && v.is_array()) {
      for (const auto& e : v.as_array()) have->as_array().push_back(e);
    } else {
      into[k] = v;
    }
  }
}

std::optional<bj::object> Simulator::demoSite() {
  auto site = SiteModel::readSiteFile(QStringLiteral(":/zelmo-sim/demo_site.json"));
  if (!site) return site;
  // Each area of the simulator keeps its part of the demo site in demo/<area>.json.
  QDir parts(QStringLiteral(":/zelmo-sim/demo"));
  // Sorting by name fixes the merge order: where two parts set the same plain value the later name
  // wins, and arrays grow in that order. A part that cannot be read is left out, while a missing
  // main file above ends the whole build.
  for (const QString& name : parts.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
    if (const auto part = SiteModel::readSiteFile(parts.filePath(name))) mergeSite(*site, *part);
  }
  // Comes after the merge, because the parts can bring layouts and images of their own.
  addFloorPlans(*site);
  return site;
}

void Simulator::addFloorPlans(bj::object& site) {
  auto* docs = json::getObjectMut(site, "documents");
  auto* layouts = docs ? json::getObjectMut(*docs, "layout_list.json") : nullptr;
  if (!layouts) return;
  if (!site.if_contains("images") || !site["images"].is_object()) site["images"] = bj::object{};
  auto& images = site["images"].as_object();
  int seed = 0;
  for (const auto& [id, v] : *layouts) {
    // Counted before the checks below, so a layout's plan does not depend on whether the layouts
    // before it needed one.
    ++seed;
    const auto* layout = v.if_object();
    const auto name = layout ? json::getString(*layout, "bgImage") : std::nullopt;
    // An image the site already has is kept. When two layouts name the same image, the first one
    // draws it in its own size.
    if (!name || name->isEmpty() || images.contains(json::toStd(*name))) continue;
    int w = 800;
    int h = 500;
    if (const auto* ires = json::getArray(*layout, "ires"); ires && ires->size() == 2) {
      // An entry that gives no string falls back to 800 or 500. Text that is no number becomes 0
      // and is then raised to 64.
      w = std::clamp(json::asString((*ires)[0]).value_or(QStringLiteral("800")).toInt(), 64, 2000);
      h = std::clamp(json::asString((*ires)[1]).value_or(QStringLiteral("500")).toInt(), 64, 2000);
    }
    const QByteArray png = floorPlanPng(seed, w, h);
    images[json::toStd(*name)] =
        json::fromQ(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
  }
}

// The server is built from m_options, not from the parameter, which has been moved from by then;
// m_options must therefore stay declared before m_server.
Simulator::Simulator(SiteModel model, Options options, QObject* parent)
    : QObject(parent),
      m_model(std::move(model)),
      m_options(std::move(options)),
      m_server(m_options.address, m_options.port) {
  const bj::object ident = m_model.identity();
  auto& id = m_server.identity();
  // A member the site does not name keeps the server's own default. start() builds the discovery
  // answer from this identity, so it has to be filled in before then.
  id.mac = json::stringOr(ident, "mac", id.mac);
  id.model = json::stringOr(ident, "model", id.model);
  id.version = json::stringOr(ident, "version", id.version);
  id.name = json::stringOr(ident, "name", id.name);
  id.vuq = false;
  id.url.clear();
  m_server.setFrameHandler([this](protocol::Incoming in) { onFrame(std::move(in)); });
  QObject::connect(&m_server, &protocol::ControllerServer::sessionOpened, this,
                   [](int session) { qCInfo(lcSim) << "session" << session << "opened"; });
  QObject::connect(&m_server, &protocol::ControllerServer::sessionClosed, this, [this](int session) {
    // A logged-in session that ends is a log-out of its account.
    if (const auto it = m_logins.find(session); it != m_logins.end() && !it->second.isEmpty())
      m_model.record(QStringLiteral("system"), QStringLiteral("logout"), QString(), bj::object{},
                     m_model.accountName(it->second));
    // Erased only after the account has been read for the log-out record above.
    m_logins.erase(session);
    qCInfo(lcSim) << "session" << session << "closed";
  });
  QObject::connect(&m_tick, &QTimer::timeout, this, &Simulator::tick);
  QObject::connect(&m_clock, &QTimer::timeout, this, [this] { push(m_model.timePush()); });
}

Simulator::~Simulator() = default;

bool Simulator::start(QString* error) {
  if (!m_server.listen()) {
    if (error) *error = QStringLiteral("cannot listen on %1:%2").arg(m_options.address.toString()).arg(m_options.port);
    return false;
  }
  if (m_options.discovery) {
    m_discovery = std::make_unique<protocol::DiscoveryResponder>(m_options.address, m_options.discoveryRequestPort,
                                                                 m_options.discoveryAnswerPort);
    if (!m_discovery->listen()) {
      if (error)
        *error = QStringLiteral("cannot listen for discovery on %1:%2")
                     .arg(m_options.address.toString())
                     .arg(m_options.discoveryRequestPort);
      return false;
    }
    m_discovery->addAnswer(m_options.address, protocol::discoveryAnswer(m_server.identity()));
    QObject::connect(m_discovery.get(), &protocol::DiscoveryResponder::requestAnswered, this,
                     [this](const QHostAddress& from, int answers) {
                       qCInfo(lcSim) << "answered a discovery search from" << from.toString() << "with" << answers
                                     << "answer(s)";
                       Q_EMIT discoveryAnswered(from);
                     });
  }
  // An interval of 0 or less leaves its timer stopped, and the site then does not advance or
  // announce its time by itself.
  if (m_options.tickMs > 0) m_tick.start(m_options.tickMs);
  if (m_options.clockMs > 0) m_clock.start(m_options.clockMs);
  qCInfo(lcSim).noquote() << "site" << m_server.identity().name << "on"
                          << m_options.address.toString() + ":" + QString::number(m_server.port());
  return true;
}

int Simulator::loggedIn() const {
  int n = 0;
  // Sessions get an entry with their first request that reaches the model, logged in or not, so
  // the size of the map is not the answer.
  for (const auto& [session, account] : m_logins)
    if (!account.isEmpty()) ++n;
  return n;
}

void Simulator::push(const bj::array& message) {
  for (const auto& [session, account] : m_logins)
    if (!account.isEmpty()) m_server.sendMessage(session, message);
}

void Simulator::tick() {
  for (const auto& message : m_model.tick()) push(message);
}

void Simulator::onFrame(protocol::Incoming in) {
  const int session = in.session;
  if (in.message.empty()) {
    // No frame at all: nothing names a request to refuse, so the refusal has a word of its own.
    qCInfo(lcSim) << "session" << session << "sent something that is no frame";
    m_server.sendMessage(session, bj::array{"error", bj::object{{"result", "NG"}}});
    return;
  }
  const QString word = in.word();
  // A "sys_info" that came through the relay is no key exchange here and goes on to the model like
  // other requests.
  if (word == QLatin1String("sys_info") && !in.viaRelay) {
    const QByteArray pem = protocol::ControllerServer::publicKeyOf(in);
    if (pem.isEmpty()) {
      m_server.sendMessage(session, bj::array{"sys_info", bj::object{{"result", "NG"}}});
      return;
    }
    m_server.answerKeyExchange(session, pem);
    return;
  }
  const auto* payload = in.payload();
  // Applies only once the session has a common key: a text payload that was not decrypted is then
  // refused before the model could take it for a request's content. Without a key such a payload
  // passes on.
  if (!in.viaRelay && !in.decrypted && payload && payload->is_string() && !m_server.commonKey(session).isEmpty()) {
    // An encrypted payload that does not decrypt.
    qCInfo(lcSim) << "session" << session << "sent a payload that does not decrypt under" << word;
    m_server.sendMessage(session, bj::array{json::fromQ(word), bj::object{{"result", "NG"}}});
    return;
  }
  // Makes an empty entry, not logged in, for a session seen for the first time. handle() gets the
  // reference, and what it leaves there decides the log line and who receives pushes.
  QString& login = m_logins[session];
  // The password stays out of the log: only the word is logged.
  qCDebug(lcSim) << "session" << session << "request" << word;
  Output out = m_model.handle(in.message, login);
  if (word == QLatin1String("login"))
    qCInfo(lcSim) << "session" << session << (login.isEmpty() ? "login refused" : "logged in");
  // The asking session gets its replies before the pushes. After a successful login it is already
  // among the receivers of the pushes from that same request.
  for (const auto& reply : out.replies) m_server.sendMessage(session, reply);
  for (const auto& message : out.pushes) push(message);
  Q_EMIT requestHandled(session, word);
}

}  // namespace zelmo::sim
