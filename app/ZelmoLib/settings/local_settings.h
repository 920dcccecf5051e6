#pragma once
// Everything remembered between runs: plain preferences in a QSettings file, the private
// key and the controllers' passwords in the protected credential store. After `init` all
// values are held in memory; writes change memory first and then the store.
#include <QSettings>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/settings/credential_store.h"
#include "app_export.h"

namespace zelmo {

using ControllerList = std::vector<std::pair<QString, QString>>;  // MAC -> display name, in order

class ZELMO_MODEL_EXPORT LocalSettings {
 public:
  // Defaults come from the environment overrides of `paths`.
  LocalSettings();
  LocalSettings(QString settingsFile, QString credentialService);
  ~LocalSettings();

  // Preference keys.
  static constexpr const char* kLang = "LANG";
  static constexpr const char* kCtrl = "CTRL";
  static constexpr const char* kSelected = "SELECTED";
  static constexpr const char* kUuid = "UUID";
  static constexpr const char* kTempUnit = "TEMPUNIT";
  static constexpr const char* kTerms = "TERMANDCOND";
  static constexpr const char* kPem = "PEM";
  // Member of a controller entry: the user asked to keep its password.
  static constexpr const char* kRemember = "remember";
  // Members of a controller entry: a relay address the controller named that the user has
  // not allowed yet, and whether the controller offered its relay with it. "url" and "cloud"
  // are what logins use; the new address takes their place only by `allowNewRelay`.
  static constexpr const char* kRelayNew = "relay_new";
  static constexpr const char* kRelayNewCloud = "relay_new_cloud";

  // Reads every key once; false when the preference store cannot be opened.
  QCoro::Task<bool> init();

  QCoro::Task<void> setLang(QString code);
  QString tempUnit() const;
  QCoro::Task<bool> setTempUnit(QString unit);
  QCoro::Task<bool> setPrivateKey(QString pem);

  ControllerList controllerList() const;
  QCoro::Task<bool> updateControllerInfo(boost::json::object entry);
  // Whether the selection changed; none when "SELECTED" could not be written (the
  // selection in memory has changed all the same).
  QCoro::Task<std::optional<bool>> setCurrentController(QString mac);
  QCoro::Task<bool> deleteController(QString mac);
  // Keeps the account name and password with the selected controller. The password goes
  // to the credential store only while the entry says "remember" (`remember`, when given,
  // sets that first); otherwise it is removed from there and lives in memory for this run.
  // An entry that never said goes on as before: stored.
  QCoro::Task<bool> updateLoginInfo(QString user, QString passwd, std::optional<bool> remember = std::nullopt);
  // The relay address that waits for the user's leave on the selected controller (empty when
  // none), and whether logins would go through it once allowed.
  QString newRelay() const;
  bool newRelayWouldLogIn() const;
  // The user allows it: it becomes the selected controller's relay address.
  QCoro::Task<bool> allowNewRelay();
  // The user turns it down: it is forgotten, and the relay address kept stays in use.
  QCoro::Task<bool> dismissNewRelay();
  // Whether the selected controller's password is kept; false when it never said.
  bool remembersPassword() const;
  // After a log-out: the selected controller's password, unless it is to be remembered, is
  // forgotten in memory at once and then removed from the credential store.
  QCoro::Task<void> forgetUnrememberedPassword();
  void setTermsAndConditions(bool accepted);

  // The selected controller's entry, or null.
  const boost::json::object* selectedEntry() const;

  QCoro::Task<bool> loadControllerSettings();
  // The "favorite" object (created when missing), as a copy that stays valid whatever is
  // called later; a changed copy is kept and stored with `setFavoriteList`.
  boost::json::object favoriteList();
  QCoro::Task<bool> setFavoriteList(boost::json::object favorite);
  bool isFavorite(const QString& id, const QString& listName);
  QCoro::Task<bool> setFavorite(QString groupId);
  QStringList energyChartSettings(const QString& kind);
  QCoro::Task<bool> setEnergyChartSettings(QString kind, QStringList ids);
  // The "trend" object (created when missing), as a copy; see `setTrendChartSettings`.
  boost::json::object trendChartSettings();
  QCoro::Task<bool> setTrendChartSettings(QString kind, QStringList ids);

  const CredentialStore& credentials() const { return m_credentials; }

  // In-memory values, read directly by the rest of the system.
  std::optional<QString> language;
  QString privateKey;
  boost::json::object ctrl;  // MAC -> controller entry, in registration order, with "passwd"
  std::optional<QString> selectedController;
  std::optional<QString> uuid;
  std::optional<QString> storedTempUnit;
  std::optional<boost::json::object> controllerSettings;
  bool termsAndConditions = false;
  bool initialized = false;

 private:
  QCoro::Task<void> initPrivateKey();
  QCoro::Task<void> initControllers();
  // Moves the passwords of `m_unmovedPasswords` to the credential store one by one, each
  // leaving "CTRL" once it is there; stops when the settings go.
  QCoro::Task<void> moveUnmovedPasswords();
  // Writes one key and syncs; false when the store reports an error.
  bool writeValue(const QString& key, const QVariant& value);
  bool removeValue(const QString& key);
  bool writeCtrl();
  // Writes a controller's password to the credential store; once it is there, a copy left
  // in the plain store by an earlier version is dropped at the next write of "CTRL".
  QCoro::Task<bool> storePassword(QString mac, QString passwd);
  bool writeControllerSettings();
  boost::json::object& favoriteMember();
  boost::json::object& trendMember();
  // Decodes an object stored under `key`; an undecodable text is kept under a backup key.
  std::optional<boost::json::object> readObject(const QString& key);

  QString m_settingsFile;
  CredentialStore m_credentials;
  std::unique_ptr<QSettings> m_prefs;
  // MAC -> password read from "CTRL" that could not be moved to the credential store yet.
  boost::json::object m_unmovedPasswords;
  // Expires with the settings: what runs in the background stops touching them.
  std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

}  // namespace zelmo
