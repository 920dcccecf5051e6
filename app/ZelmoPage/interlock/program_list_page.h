#pragma once
// The base of the automation program lists (interlock, emergency stop, changeover): a
// side-menu page that lists the controller's programs by name with an enable switch each,
// reloads them when its refresh holder is written, and opens one editor at a time on the
// side-menu page stack.
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <optional>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/zelmo_page_with_side_menu.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT ProgramListPage : public ZelmoPageWithSideMenu {
  Q_OBJECT
 public:
  enum class Load { Running, Failed, Done };
  RefreshHolder listRefresh;
  Observable<int> load{int(Load::Running)};
  // Program id -> record, in the controller's order, as of the last load that succeeded.
  boost::json::object programs;
  bool loadedOnce() const { return m_loadedOnce; }

  // The tile tap: closes an open editor and opens one for `id` (none: a new program).
  virtual void openEditor(std::optional<QString> id) = 0;
  // The "+" button.
  virtual void add() { openEditor(std::nullopt); }

 protected:
  // `flag`: the record member the switch shows ("exec" or "enable").
  ProgramListPage(const QString& titleKey, const char* flag, QWidget* parent);
  // The program map, or none when the read failed.
  virtual QCoro::Task<std::optional<boost::json::object>> readPrograms() = 0;
  virtual QCoro::Task<bool> sendEnable(QString id, bool on) = 0;
  // Reads {family, sub} as program id -> record, after the feature and account checks.
  static QCoro::Task<std::optional<boost::json::object>> readMap(QString feature, const char* family,
                                                                 const char* sub);

  QList<QWidget*> contentPages() override;
  QWidget* build() override;

 private:
  QCoro::Task<void> reload();
  QCoro::Task<void> enable(QString id, bool on);

  const char* m_flag;
  bool m_loadedOnce = false;
  int m_generation = 0;
};

}  // namespace zelmo
