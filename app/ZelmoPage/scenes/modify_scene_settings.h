#pragma once
// The scene editor: name, icon and one action per point, saved with one "add_scene" or
// "modify_scene" command, or deleted; and the scene action page in its bottom sheet, which
// picks a point and embeds the single-point action editor.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <functional>
#include <memory>
#include <optional>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/editor_page.h"
#include "ZelmoWidget/kit/sheet_editor.h"
#include "app_export.h"

namespace zelmo {

class OperationScreen;
class SceneSettingsPage;

class ZELMO_EXPORT ModifySceneActionPage : public SheetEditor {
  Q_OBJECT
 public:
  // Add mode without `id`: the result is {point id: entry}; edit mode: the entry alone.
  ModifySceneActionPage(std::function<void(boost::json::object)> onDone, QString id = {},
                        boost::json::object actions = {}, QStringList existingId = {}, QWidget* parent = nullptr);

  // The points offered, in point-list order; each row is read from the point list when drawn.
  const QStringList& offered() const { return *m_offered; }
  Observable<QString> selection;
  OperationScreen* editor() const;
  // Hands the entry to the callback and closes the sheet.
  void done();
  // Another point chosen, or the entry changed, since the sheet opened ("done" not pressed yet).
  bool hasUnsavedChanges() const override;

  static const QStringList kOperableTypes;

 protected:
  QWidget* build() override;

 private:
  std::function<void(boost::json::object)> m_onDone;
  QString m_id;
  boost::json::object m_actions;
  std::shared_ptr<const QStringList> m_offered;
  QPointer<OperationScreen> m_editor;
  // The point and its entry as the sheet opened.
  QString m_openedSelection;
  std::optional<boost::json::object> m_openedEntry;
};

class ZELMO_EXPORT ModifySceneSettingsPage : public EditorPage {
  Q_OBJECT
 public:
  // `listRefresh`: the scene list's holder, bumped after a save or delete. No `id`: a new scene.
  explicit ModifySceneSettingsPage(RefreshHolder* listRefresh, std::optional<QString> id = std::nullopt,
                                   QWidget* parent = nullptr);

  Observable<QString> name;
  Observable<QString> icon;
  RefreshHolder actionRefresh;
  const boost::json::object& record() const { return m_record; }
  bool isAddMode() const { return !m_id; }

  // The sheets, opened on this page's navigator (their routes are returned for tests).
  QWidget* openIconSheet();
  QWidget* openAddSheet();
  QWidget* openEditSheet(const QString& pointId);
  QCoro::Task<void> save();
  QCoro::Task<void> remove();
  bool hasUnsavedChanges() const override;

 protected:
  QWidget* build() override;
  // The scene as the controller holds it (the scenes are read again at every login), beside
  // the entries; a new scene the save made is found and edited from now on.
  QCoro::Task<StoredRead> readStored() override;
  // Not the name of another scene; a scene that keeps its stored name is not refused for a
  // clash it already had.
  NameCheck names() const override;

 private:
  boost::json::object& actionMap();
  // The name, icon and actions as the editor holds them.
  boost::json::object entries() const;
  // The same of a scene's record.
  static boost::json::object entriesOf(const boost::json::object& record);
  // The names of the connection's other scenes.
  QStringList otherSceneNames() const;
  // A save or delete through `editFlow`: made, the scenes are read once and the editor closes.
  EditSteps sceneSteps(std::function<QCoro::Task<Sent>()> send, bool removes);
  // The scene list this editor shows beside, if any.
  SceneSettingsPage* listBeside() const;
  void actionsChanged();
  // Has the scenes read again once after a save or delete (the list beside it, its holder,
  // or a read of its own).
  void rereadAfterChange();
  QWidget* openActionSheet(ModifySceneActionPage* page, const QString& titleKey);
  QCoro::Task<Outcome<boost::json::object>> actionsToSave();

  QPointer<RefreshHolder> m_listRefresh;
  std::optional<QString> m_id;
  boost::json::object m_record;
  boost::json::object m_opened;
  int m_generation = 0;
  bool m_deleting = false;
};

}  // namespace zelmo
