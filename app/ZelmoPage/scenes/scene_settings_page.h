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
  // Reads the scenes again once the editor beside the list has let them change; the keyboard
  // then goes to the row of `id` (a scene added: its new row), or to the list.
  void rereadAndFocus(std::optional<QString> id);

 protected:
  QList<QWidget*> contentPages() override;
  QWidget* build() override;

 private:
  QCoro::Task<void> reload();
  QWidget* sceneButtonList(KeyedRegion& r);
  // Where the keyboard goes once the list was read again: the row, else the list.
  QWidget* listFocus(const std::optional<QString>& id) const;

  // Set by `rereadAndFocus`: the next read moves the keyboard; `m_focusId` is the row it goes
  // to, and `m_listedBefore` tells a scene just added.
  bool m_focusAfterRead = false;
  std::optional<QString> m_focusId;
  QStringList m_listedBefore;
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
