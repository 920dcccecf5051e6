#pragma once
// The account's favourite points, groups and scenes: one list with heart marks per kind,
// saved together with one "set_favorite". Administrators also reach the device, group and
// scene settings from here.
#include <QHash>
#include <QStringList>
#include <array>
#include <functional>

#include "ZelmoLib/selection_map.h"
#include "ZelmoWidget/kit/editor_page.h"
#include "ZelmoWidget/kit/lists.h"
#include "app_export.h"

namespace zelmo {

class Frame;
class ZelmoController;

class ZELMO_EXPORT FavouriteSettingsPage : public UnnamedEditorPage {
  Q_OBJECT
 public:
  enum Kind { Devices = 0, Groups = 1, Scenes = 2 };

  // Makes the page a linked settings page opens with (the device, group and scene
  // settings); set by the shell's page table. A kind without a maker offers no link.
  using PageMaker = std::function<QWidget*()>;
  static std::array<PageMaker, 3>& linkedPages();

  explicit FavouriteSettingsPage(QWidget* parent = nullptr);

  bool isAdmin = false;
  // Every id of a kind, in the controller's order: what is saved is put in this order.
  std::array<QStringList, 3> idLists;
  // The ids a list shows: the groups with a member in the point list; every point and scene.
  std::array<QStringList, 3> listed;
  // The chosen ids -> true; what is saved is read in id-list order.
  std::array<SelectionMap, 3> selection;
  // What each list ticks and writes (its ticked rows -> true); made with the opened favourites.
  std::array<Observable<SelectionMap>, 3> selectionHolders;
  Observable<int> tabIndex{0};

  // The ids that a save sends for a kind, in id-list order.
  QStringList chosen(Kind kind) const;
  bool scenesOffered() const;

  QCoro::Task<void> save();
  // Reads the account's favourites again; the lists show them when nothing was changed
  // meanwhile.
  QCoro::Task<void> readHeld();
  // Whether a list holds marks that differ from those saved or opened with.
  bool hasUnsavedChanges() const override;

 protected:
  QWidget* build() override;
  // The account's favourites as the controller holds them now, beside the lists chosen here,
  // which stay for another save (it sends them whole: nothing adds up twice).
  QCoro::Task<StoredRead> readStored() override;

 private:
  QWidget* listOf(Kind kind);
  // The rows of a kind's list, read from the connection when they are drawn.
  CheckRowSource rowsOf(Kind kind) const;
  // The name a row of a kind shows for `id` (the id itself when the connection has none).
  QString labelOf(Kind kind, const QString& id) const;
  // The place of `id` in the id list of a kind, -1 when it has none.
  int placeOf(Kind kind, const QString& id) const;
  // The ids of a kind that its id list holds, once each, in that list's order.
  QStringList inListOrder(Kind kind, const QStringList& ids) const;
  // The list of a kind in its sunken frame, and the frame's size for the window.
  Frame* listFrame(Kind kind);
  static void sizeFrame(Frame* frame, int width, int heightLimit);
  void openLink(Kind kind);
  // Ticks the favourites held, as opened with.
  void takeHeld(ZelmoController* c);
  // The lists chosen now, of every kind.
  std::array<QStringList, 3> allChosen() const;
  QList<QWidget*> m_items;
  // The lists as they were opened or last saved.
  std::array<QStringList, 3> m_opened;
  // id -> place in the group and scene id lists, and in the listed groups (the points are
  // found through the connection's own index).
  std::array<QHash<QString, int>, 3> m_places;
  QHash<QString, int> m_listedGroups;
  // Favourite groups the list does not show: they stay chosen, as nobody can untick them.
  QStringList m_unlistedGroups;
};

}  // namespace zelmo
