/*
 * Keeps the application's preferences, controllers and per-controller settings in memory and
 * writes changes through to an INI file, with the private key and the passwords going to the
 * credential store. `init` has to succeed first, as it opens the file that reads and writes depend
 * on. `ctrl` maps a controller's MAC address to its entry; entries hold passwords in memory, and
 * `writeCtrl` strips them from the stored text. The exception is `m_unmovedPasswords`, the
 * passwords still waiting to leave that text. The settings of the selected controller are a
 * separate JSON object, loaded on request.
 */
#include "ZelmoLib/settings/local_settings.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "ZelmoLib/settings/app_paths.h"
#include "ZelmoLib/controller_text.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/link/rsa_key.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

constexpr std::string_view kPasswd = "passwd";

bj::object emptyFavorites() {
  return bj::object{{"device", bj::array{}}, {"group", bj::array{}}, {"scene", bj::array{}}};
}

bj::object defaultControllerSettings() { return bj::object{{"favorite", emptyFavorites()}}; }

bool isNonEmptyString(const bj::object& o, std::string_view key) {
  auto s = json::getString(o, key);
  return s && !s->isEmpty();
}

// `settings[member]` as an object, created as `fresh` when missing or not an object.
bj::object& ensureMember(bj::object& settings, std::string_view member, const bj::object& fresh) {
  // `operator[]` inserts a null value for a missing key, so the one test below covers both a
  // missing member and one of the wrong type. The reference returned points into `settings` and is
  // lost when that is replaced.
  bj::value& v = settings[bj::string_view(member.data(), member.size())];
  if (!v.is_object()) v = fresh;
  return v.as_object();
}

}  // namespace

LocalSettings::LocalSettings() : LocalSettings(paths::settingsFile(), paths::credentialService()) {}

LocalSettings::LocalSettings(QString settingsFile, QString credentialService)
    : m_settingsFile(std::move(settingsFile)), m_credentials(std::move(credentialService)) {}

LocalSettings::~LocalSettings() = default;

QCoro::Task<bool> LocalSettings::init() {
  // A second call after a success does nothing; after a failed opening the whole start is tried
  // again.
  if (initialized) co_return true;
  auto prefs = std::make_unique<QSettings>(m_settingsFile, QSettings::IniFormat);
  if (prefs->status() != QSettings::NoError) {
    qCWarning(lcSettings) << "preference store cannot be opened:" << m_settingsFile;
    co_return false;
  }
  // Set only once the file has opened, since the other methods take a null `m_prefs` to mean that
  // there is no store. The two steps awaited below already read from it.
  m_prefs = std::move(prefs);
  if (m_prefs->contains(kLang)) language = m_prefs->value(kLang).toString();
  co_await initPrivateKey();
  co_await initControllers();
  if (m_prefs->contains(kSelected)) selectedController = m_prefs->value(kSelected).toString();
  if (m_prefs->contains(kUuid)) uuid = m_prefs->value(kUuid).toString();
  if (m_prefs->contains(kTempUnit)) storedTempUnit = m_prefs->value(kTempUnit).toString();
  termsAndConditions = m_prefs->value(kTerms, false).toBool();
  initialized = true;
  co_return true;
}

// Looks for the key in three places in turn: the credential store, the preference file of an
// earlier store, and finally a newly generated pair. Without any of them `privateKey` stays as it
// was and the start goes on.
QCoro::Task<void> LocalSettings::initPrivateKey() {
  const QString entry = CredentialStore::privateKeyEntry();
  if (auto stored = co_await m_credentials.read(entry); stored && !stored->isEmpty()) {
    privateKey = *stored;
    co_return;
  }
  if (m_prefs->contains(kPem)) {
    // An earlier store kept the key in the clear: move it, and remove it only once it is safe.
    privateKey = m_prefs->value(kPem).toString();
    if (co_await m_credentials.write(entry, privateKey))
      removeValue(kPem);
    else
      qCWarning(lcSettings) << "private key stays in the preference store until the next start";
    co_return;
  }
  // Generating a key is slow, so it runs on a pool thread while this coroutine waits.
  auto pem = co_await QtConcurrent::run(&rsa::generatePrivateKeyPem);
  if (!pem) {
    qCWarning(lcSettings) << "key pair generation failed";
    co_return;
  }
  co_await setPrivateKey(QString::fromLatin1(*pem));
}

// Fills `ctrl` from the stored text, then completes each entry with its password. The first pass
// finds the passwords that the text itself still holds; the second asks the credential store for
// the others only.
QCoro::Task<void> LocalSettings::initControllers() {
  auto stored = readObject(kCtrl);
  ctrl = stored ? std::move(*stored) : bj::object{};
  m_unmovedPasswords = bj::object{};
  // Passwords that an earlier store kept in "CTRL" are used as they were read and move to the
  // credential store in the background (`moveUnmovedPasswords`).
  for (auto& kv : ctrl) {
    auto* entry = kv.value().if_object();
    if (!entry) continue;
    auto pw = json::getString(*entry, kPasswd);
    if (!pw) continue;
    m_unmovedPasswords[kv.key()] = json::fromQ(*pw);
  }
  for (auto& kv : ctrl) {
    auto* entry = kv.value().if_object();
    if (!entry || m_unmovedPasswords.contains(kv.key())) continue;
    // A password in the entry can now come only from the credential store; without one there, the
    // entry has no "passwd" at all.
    entry->stable_erase("passwd");
    if (auto pw = co_await m_credentials.read(CredentialStore::passwordEntry(json::toQ(kv.key()))))
      (*entry)["passwd"] = json::fromQ(*pw);
  }
  // Not awaited: the start goes on while they move (a store may take a tenth of a second each).
  if (!m_unmovedPasswords.empty()) (void)moveUnmovedPasswords();
}

// Runs detached from `init`, so other calls can change the maps, or the object can go away, at
// each wait. It therefore works on a copied list and looks at the live map again around every
// write.
QCoro::Task<void> LocalSettings::moveUnmovedPasswords() {
  const std::weak_ptr<const bool> alive = m_alive;
  std::vector<std::pair<std::string, QString>> waiting;
  for (const auto& kv : m_unmovedPasswords)
    if (kv.value().is_string()) waiting.emplace_back(std::string(kv.key()), json::toQ(kv.value().get_string()));
  qCInfo(lcSettings) << "moving" << waiting.size() << "stored passwords to the credential store";
  std::size_t failed = 0;
  for (const auto& [mac, passwd] : waiting) {
    // A password stored anew or a controller deleted meanwhile has nothing left to move.
    const auto* held = m_unmovedPasswords.if_contains(mac);
    if (!held || !held->is_string() || json::toQ(held->get_string()) != passwd) continue;
    const bool moved =
        co_await m_credentials.write(CredentialStore::passwordEntry(QString::fromStdString(mac)), passwd);
    // The object may have been destroyed during the wait; no member may be touched before this
    // test.
    if (alive.expired()) co_return;
    if (!moved) {
      ++failed;
      continue;
    }
    // Each moved password leaves "CTRL" at once: a start stopped later moves only the rest.
    held = m_unmovedPasswords.if_contains(mac);
    // The password may have been replaced during the write. Only the value just moved is dropped,
    // so a newer one stays in the map.
    if (held && held->is_string() && json::toQ(held->get_string()) == passwd) {
      m_unmovedPasswords.erase(mac);
      writeCtrl();
    }
  }
  if (failed > 0)
    qCWarning(lcSettings) << failed << "passwords stay in the preference store until the next start";
  else
    qCInfo(lcSettings) << "stored passwords moved to the credential store";
}

// Reads a stored JSON object; a missing key, a closed store and unreadable text all give
// `nullopt`, so callers start from their defaults.
std::optional<bj::object> LocalSettings::readObject(const QString& key) {
  if (!m_prefs || !m_prefs->contains(key)) return std::nullopt;
  const QString text = m_prefs->value(key).toString();
  auto obj = json::parseObject(text.toStdString());
  if (obj) return obj;
  // Keep what the user had under a backup key instead of overwriting it later.
  QString backup = key + QStringLiteral(".unreadable");
  // Looks for a backup key that is free or already holds this same text, so repeated starts do not
  // pile up copies. With other text under ".unreadable" the next try is ".unreadable2", then
  // ".unreadable3".
  for (int n = 2; m_prefs->contains(backup) && m_prefs->value(backup).toString() != text; ++n)
    backup = key + QStringLiteral(".unreadable%1").arg(n);
  qCWarning(lcSettings) << "stored" << key << "is not a JSON object; kept under" << backup;
  writeValue(backup, text);
  return std::nullopt;
}

bool LocalSettings::writeValue(const QString& key, const QVariant& value) {
  if (!m_prefs) return false;
  m_prefs->setValue(key, value);
  // `setValue` alone may only change the cached settings; `sync` writes the file, so that the
  // status tells whether this went well.
  m_prefs->sync();
  if (m_prefs->status() == QSettings::NoError) return true;
  qCWarning(lcSettings) << "preference store write failed for" << key;
  return false;
}

bool LocalSettings::removeValue(const QString& key) {
  if (!m_prefs) return false;
  m_prefs->remove(key);
  m_prefs->sync();
  return m_prefs->status() == QSettings::NoError;
}

// Builds the stored text from copies of the entries, so the passwords in `ctrl` stay usable in
// memory while the copies lose theirs. Entries that are not objects are written as they are.
bool LocalSettings::writeCtrl() {
  bj::object out;
  for (const auto& kv : ctrl) {
    bj::value entry = kv.value();
    if (auto* o = entry.if_object()) {
      o->stable_erase("passwd");
      // A password not yet moved keeps its place in the stored text, unchanged, so that
      // the next start can move it; no other password is ever written here.
      if (const auto* unmoved = m_unmovedPasswords.if_contains(kv.key())) (*o)["passwd"] = *unmoved;
    }
    out.emplace(kv.key(), std::move(entry));
  }
  const QString text = json::writeQ(out);
  // An empty text is not written, so it cannot replace the stored controllers.
  return !text.isEmpty() && writeValue(kCtrl, text);
}

QCoro::Task<void> LocalSettings::setLang(QString code) {
  language = code;
  if (!writeValue(kLang, code)) qCWarning(lcSettings) << "language not stored";
  co_return;
}

QString LocalSettings::tempUnit() const {
  // Anything other than "F", a missing value included, reads as Celsius.
  return storedTempUnit && *storedTempUnit == QLatin1String("F") ? QStringLiteral("F") : QStringLiteral("C");
}

QCoro::Task<bool> LocalSettings::setTempUnit(QString unit) {
  storedTempUnit = unit == QLatin1String("F") ? QStringLiteral("F") : QStringLiteral("C");
  co_return writeValue(kTempUnit, *storedTempUnit);
}

QCoro::Task<bool> LocalSettings::setPrivateKey(QString pem) {
  // Set before the write, so the key can be used in this run even if the credential store refuses
  // it.
  privateKey = pem;
  const bool ok = co_await m_credentials.write(CredentialStore::privateKeyEntry(), pem);
  if (!ok) qCWarning(lcSettings) << "private key kept in memory only for this run";
  co_return ok;
}

ControllerList LocalSettings::controllerList() const {
  ControllerList out;
  for (const auto& kv : ctrl) {
    const auto* entry = kv.value().if_object();
    if (!entry) continue;
    // The local name wins over the controller's own; an entry with neither is still listed, with
    // an empty name.
    auto name = json::getString(*entry, "localname");
    if (!name) name = json::getString(*entry, "name");
    // Names kept by an earlier version may still hold characters that hide or turn text.
    out.emplace_back(json::toQ(kv.key()), withoutHiddenFormat(name.value_or(QString())));
  }
  return out;
}

// The pointer leads into `ctrl` and must not be kept across a change of it. It is null when
// nothing is selected, the selected controller is unknown or its entry is not an object.
const bj::object* LocalSettings::selectedEntry() const {
  if (!selectedController) return nullptr;
  const auto* v = ctrl.if_contains(json::toStd(*selectedController));
  return v ? v->if_object() : nullptr;
}

// Adds the controller or merges `m` into its entry, then stores it and makes it the selected one.
// Without a "macaddr" nothing happens and the result is false.
QCoro::Task<bool> LocalSettings::updateControllerInfo(bj::object m) {
  auto mac = json::getString(m, "macaddr");
  if (!mac) co_return false;
  const std::string key = json::toStd(*mac);
  auto* existing = ctrl.if_contains(key);
  if (!existing || !existing->is_object()) {
    // A new controller takes `m` whole, with its password if it has one; `writeCtrl` keeps that
    // out of the text.
    ctrl[key] = m;
  } else {
    auto& entry = existing->as_object();
    bool copied = false;
    for (std::string_view k : {"name", "ipaddr", "model", "version"}) {
      // Empty or missing fields leave the known value alone, so a partial reply does not wipe a
      // name or an address.
      if (isNonEmptyString(m, k)) {
        entry[bj::string_view(k.data(), k.size())] = *json::member(m, k);
        copied = true;
      }
    }
    // Tested for null rather than for truth, because false is a value to be copied too.
    if (const auto* cloud = json::member(m, "cloud"); cloud && !cloud->is_null()) {
      entry["cloud"] = *cloud;
      copied = true;
    }
    if (isNonEmptyString(m, "url")) {
      entry["url"] = *json::member(m, "url");
      copied = true;
    }
    // Three cases: no relay member changes nothing, an empty one drops the pending relay, and an
    // address is kept as pending beside "url" until the user allows or dismisses it.
    if (const auto relay = json::getString(m, kRelayNew)) {
      if (relay->isEmpty()) {
        // The `+` makes both erasures run; `||` between them would skip the second once the first
        // had removed something.
        copied = entry.stable_erase(kRelayNew) + entry.stable_erase(kRelayNewCloud) > 0 || copied;
      } else {
        entry[kRelayNew] = json::fromQ(*relay);
        entry[kRelayNewCloud] = json::getBool(m, kRelayNewCloud).value_or(false);
        copied = true;
      }
    }
    // With nothing to merge, the call ends here as a success: no write, no password stored and no
    // change of the selected controller.
    if (!copied) co_return true;
  }
  // Comes before `writeCtrl`: once the credential store has the password, it is no longer marked
  // as unmoved and so leaves the text in that same write.
  if (auto pw = json::getString(m, kPasswd)) co_await storePassword(*mac, *pw);
  if (!writeCtrl()) co_return false;
  co_return (co_await setCurrentController(*mac)).has_value();
}

// The result has three states: `nullopt` when the choice could not be stored, otherwise whether it
// differs from the one before. The choice holds in memory in each case.
QCoro::Task<std::optional<bool>> LocalSettings::setCurrentController(QString mac) {
  const bool changed = !selectedController || *selectedController != mac;
  selectedController = mac;
  if (!writeValue(kSelected, mac)) co_return std::nullopt;
  co_return changed;
}

QCoro::Task<bool> LocalSettings::deleteController(QString mac) {
  ctrl.stable_erase(json::toStd(mac));  // the others keep their registration order
  // Dropped before `writeCtrl` and before the wait below, so that the background move finds
  // nothing left to move for this controller.
  m_unmovedPasswords.erase(json::toStd(mac));
  bool ok = writeCtrl();
  co_await m_credentials.remove(CredentialStore::passwordEntry(mac));
  // The selection must not point at a deleted controller. After the last one it is cleared and
  // stored as an empty string; if the selected one went, the first remaining takes its place, so
  // deleting A from A, B, C selects B.
  if (ctrl.empty()) {
    selectedController.reset();
    ok = writeValue(kSelected, QString()) && ok;
  } else if (selectedController && *selectedController == mac) {
    // The write stands before `&& ok` so that it is carried out even when an earlier one failed.
    selectedController = json::toQ(ctrl.begin()->key());
    ok = writeValue(kSelected, *selectedController) && ok;
  }
  co_return ok;
}

QCoro::Task<bool> LocalSettings::updateLoginInfo(QString user, QString passwd, std::optional<bool> remember) {
  if (!selectedController) co_return false;
  // Copied, because another controller may become the selected one while the credential store is
  // awaited.
  const QString mac = *selectedController;
  auto* v = ctrl.if_contains(json::toStd(mac));
  if (!v || !v->is_object()) co_return false;
  auto& entry = v->as_object();
  entry["user"] = json::fromQ(user);
  entry["passwd"] = json::fromQ(passwd);
  if (remember) entry[kRemember] = *remember;
  // A login without a remember flag, now or earlier, counts as one to remember.
  if (json::getBool(entry, kRemember).value_or(true)) {
    co_await storePassword(mac, passwd);
  } else {
    // Without this, `writeCtrl` would put a not yet moved password back into the text. The one in
    // `entry` stays for the current run.
    m_unmovedPasswords.erase(json::toStd(mac));
    if (!co_await m_credentials.remove(CredentialStore::passwordEntry(mac)))
      qCWarning(lcSettings) << "a password not to be remembered could not be removed from the credential store";
  }
  co_return writeCtrl();
}

QString LocalSettings::newRelay() const {
  const auto* entry = selectedEntry();
  return entry ? json::stringOr(*entry, kRelayNew) : QString();
}

// True only when a relay is pending and its cloud flag is set; a missing flag counts as false.
bool LocalSettings::newRelayWouldLogIn() const {
  const auto* entry = selectedEntry();
  return entry && !newRelay().isEmpty() && json::getBool(*entry, kRelayNewCloud).value_or(false);
}

// Turns the pending relay into the one in use: its address becomes "url" and its flag "cloud",
// then both pending members go. With no relay pending the result is false and nothing is written.
QCoro::Task<bool> LocalSettings::allowNewRelay() {
  if (!selectedController) co_return false;
  auto* v = ctrl.if_contains(json::toStd(*selectedController));
  if (!v || !v->is_object()) co_return false;
  auto& entry = v->as_object();
  const QString relay = json::stringOr(entry, kRelayNew);
  if (relay.isEmpty()) co_return false;
  entry["url"] = json::fromQ(relay);
  entry["cloud"] = json::getBool(entry, kRelayNewCloud).value_or(false);
  entry.stable_erase(kRelayNew);
  entry.stable_erase(kRelayNewCloud);
  qCWarning(lcSettings).noquote() << "relay address" << relay << "allowed by the user";
  co_return writeCtrl();
}

// Drops the pending relay and keeps "url" and "cloud" as they are; false when there was none.
QCoro::Task<bool> LocalSettings::dismissNewRelay() {
  if (!selectedController) co_return false;
  auto* v = ctrl.if_contains(json::toStd(*selectedController));
  if (!v || !v->is_object()) co_return false;
  auto& entry = v->as_object();
  if (json::stringOr(entry, kRelayNew).isEmpty()) co_return false;
  entry.stable_erase(kRelayNew);
  entry.stable_erase(kRelayNewCloud);
  qCWarning(lcSettings) << "new relay address dismissed by the user";
  co_return writeCtrl();
}

bool LocalSettings::remembersPassword() const {
  const auto* entry = selectedEntry();
  return entry && json::getBool(*entry, kRemember).value_or(false);
}

// Removes the selected controller's password from memory, from the stored text and from the
// credential store unless its remember flag is true. A missing flag counts as not remembered here,
// while `updateLoginInfo` takes it as remembered.
QCoro::Task<void> LocalSettings::forgetUnrememberedPassword() {
  if (!selectedController) co_return;
  const QString mac = *selectedController;
  auto* v = ctrl.if_contains(json::toStd(mac));
  if (!v || !v->is_object() || json::getBool(v->as_object(), kRemember).value_or(false)) co_return;
  v->as_object().stable_erase("passwd");
  // Has to come before `writeCtrl`, which would otherwise write the unmoved password out again.
  m_unmovedPasswords.erase(json::toStd(mac));
  writeCtrl();
  if (!co_await m_credentials.remove(CredentialStore::passwordEntry(mac)))
    qCWarning(lcSettings) << "the password of a logged-out account could not be removed from the credential store";
}

QCoro::Task<bool> LocalSettings::storePassword(QString mac, QString passwd) {
  const bool ok = co_await m_credentials.write(CredentialStore::passwordEntry(mac), passwd);
  // Only a successful write ends the wait for moving; after a failure, a password that was still
  // unmoved keeps its place in the stored text.
  if (ok)
    m_unmovedPasswords.erase(json::toStd(mac));
  else
    qCWarning(lcSettings) << "password kept in memory only for this run";
  co_return ok;
}

void LocalSettings::setTermsAndConditions(bool accepted) {
  termsAndConditions = accepted;
  writeValue(kTerms, accepted);
}

// The settings object is stored under the controller's MAC address as its key. Missing or
// unreadable settings become the defaults with empty favourite lists, which still counts as
// loaded.
QCoro::Task<bool> LocalSettings::loadControllerSettings() {
  if (!m_prefs || !selectedController) co_return false;
  auto obj = readObject(*selectedController);
  controllerSettings = obj ? std::move(*obj) : defaultControllerSettings();
  co_return true;
}

bool LocalSettings::writeControllerSettings() {
  if (!m_prefs || !selectedController || !controllerSettings) return false;
  const QString text = json::writeQ(*controllerSettings);
  return !text.isEmpty() && writeValue(*selectedController, text);
}

// Makes sure that the settings and their "favorite" object exist, in memory only. The reference
// returned is valid until `controllerSettings` is replaced.
bj::object& LocalSettings::favoriteMember() {
  if (!controllerSettings || controllerSettings->empty()) controllerSettings = defaultControllerSettings();
  return ensureMember(*controllerSettings, "favorite", emptyFavorites());
}

bj::object LocalSettings::favoriteList() { return favoriteMember(); }

QCoro::Task<bool> LocalSettings::setFavoriteList(bj::object favorite) {
  favoriteMember() = std::move(favorite);
  co_return writeControllerSettings();
}

// An unknown list name gives false, as an empty list does.
bool LocalSettings::isFavorite(const QString& id, const QString& listName) {
  const auto* list = json::getArray(favoriteMember(), json::toStd(listName));
  if (!list) return false;
  const auto target = json::fromQ(id);
  for (const auto& e : *list)
    if (e == target) return true;
  return false;
}

// Toggles a group: if it is a favourite it is taken out, otherwise it is added at the end.
QCoro::Task<bool> LocalSettings::setFavorite(QString groupId) {
  auto& fav = favoriteMember();
  bj::value& listValue = fav["group"];
  if (!listValue.is_array()) listValue = bj::array{};
  auto& list = listValue.as_array();
  const auto target = json::fromQ(groupId);
  bool removed = false;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (*it == target) {
      list.erase(it);
      removed = true;
      // Erasing invalidates `it`, so the loop must stop here; one entry at most goes per call.
      break;
    }
  }
  if (!removed) list.push_back(target);
  co_return writeControllerSettings();
}

// Also creates the "energy" object with empty "E" and "W" lists when it is missing, so this read
// can change the settings in memory, but it does not store them.
QStringList LocalSettings::energyChartSettings(const QString& kind) {
  if (!controllerSettings || controllerSettings->empty()) controllerSettings = bj::object{};
  auto& energy = ensureMember(*controllerSettings, "energy", bj::object{{"E", bj::array{}}, {"W", bj::array{}}});
  const auto* list = json::getArray(energy, json::toStd(kind));
  return list ? json::toStringList(*list) : QStringList{};
}

QCoro::Task<bool> LocalSettings::setEnergyChartSettings(QString kind, QStringList ids) {
  // Called for its side effect: it guarantees the "energy" object, without which `as_object` on
  // the next line would throw.
  energyChartSettings(kind);
  auto& energy = (*controllerSettings)["energy"].as_object();
  energy[json::toStd(kind)] = json::fromStringList(ids);
  co_return writeControllerSettings();
}

bj::object& LocalSettings::trendMember() {
  if (!controllerSettings || controllerSettings->empty()) controllerSettings = bj::object{};
  return ensureMember(*controllerSettings, "trend", bj::object{});
}

bj::object LocalSettings::trendChartSettings() { return trendMember(); }

// Replaces the list of this kind and leaves the others; the object is written as a whole, together
// with the favourites and the energy choices.
QCoro::Task<bool> LocalSettings::setTrendChartSettings(QString kind, QStringList ids) {
  trendMember()[json::toStd(kind)] = json::fromStringList(ids);
  co_return writeControllerSettings();
}

}  // namespace zelmo
