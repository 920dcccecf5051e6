#pragma once
// The account information of the current login: its class and id, its rights, functions and
// favourites, the checks built on them, and the favourite-group rule. It sends nothing: what the
// rule leaves to save, the account service sends (`AccountCommands::saveRuleFavorites`). Pages
// read it through `ModelReads`; the command services and the data model hold it.
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <utility>

#include "app_export.h"

namespace zelmo {

class ZelmoController;

class ZELMO_MODEL_EXPORT AccountInfo {
 public:
  // `controller` says whether a site is entered, whose features then count.
  explicit AccountInfo(const ZelmoController& controller) : m_controller(controller) {}
  AccountInfo(const AccountInfo&) = delete;
  AccountInfo& operator=(const AccountInfo&) = delete;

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
  // The favourites the controller gave or took; they count as read.
  void takeFavorites(boost::json::object favorites);
  // The last favourite read was not answered: the favourites held may not be the controller's.
  void markFavoritesUnread() { m_favoritesUnread = true; }
  QStringList favoriteDevice() const;
  QStringList favoriteGroup() const;
  QStringList favoriteScene() const;

  // Run after each group build with the groups built: an account without favourite groups
  // gets every group as a favourite, to be saved to the controller. Never after a failed
  // favourite read. True when it changed the favourites.
  bool applyFavoriteGroupRule(const QStringList& groupIds);
  // Whether the rule left favourites to save; they count as taken for the save from then on.
  bool takeRuleSave() { return std::exchange(m_favoriteSavePending, false); }

 private:
  const ZelmoController& m_controller;
  QString m_accountClass;
  QString m_accountId;
  boost::json::object m_rights;
  boost::json::object m_functions;
  boost::json::object m_favorites;
  // Set while the last favourite read failed: the favourites held may not be the
  // controller's, so the favourite-group rule must not save them.
  bool m_favoritesUnread = false;
  // The favourite-group rule changed the favourites and their save is not sent yet.
  bool m_favoriteSavePending = false;
};

}  // namespace zelmo
