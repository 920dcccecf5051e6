#pragma once
// The scenes of the controller: the administration list of the scenes the account may
// edit, which opens the scene editor, and the scene tab of the main page.
#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "ZelmoWidget/kit/zelmo_page_with_side_menu.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT SceneSettingsPage : public ZelmoPageWithSideMenu {
  Q_OBJECT
 public:
  explicit SceneSettingsPage(QWidget* parent = nullptr);

  enum class Load { Running, Failed, Done };
  RefreshHolder listRefresh;
  Observable<int> load{int(Load::Running)};
  // Opens the editor for a scene, or for a new one without an id.
  void openEditor(std::optional<QString> id);
  // The ids of the scenes listed now.
  QStringList listedIds() const;

 protected:
  QList<QWidget*> contentPages() override;
  QWidget* build() override;

 private:
  QCoro::Task<void> reload();
  QWidget* sceneButtonList(KeyedRegion& r);
};

class ZELMO_EXPORT ScenePage : public ZelmoPage {
  Q_OBJECT
 public:
  explicit ScenePage(QWidget* parent = nullptr);
  RefreshHolder sceneRefresh;

 protected:
  QWidget* build() override;
};

}  // namespace zelmo
