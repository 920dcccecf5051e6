#pragma once
// The operation page of a group: the controls its capability sections allow, as columns in
// windows at least 1080 pixels wide and as tabs in narrower ones. Every operation is one
// attribute map sent to the group's members; buttons send at once, each slider 500 ms after
// its last change, through the connection's debounce, so that closing the sheet still sends
// a pending value. A send that a member does not take says "set_fail", once at a time.
#include <QPointer>
#include <QStringList>
#include <boost/json.hpp>
#include <utility>

#include "ZelmoLib/equipment/point_types.h"
#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/page_task.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

namespace zelmo {

class ZelmoController;

class ZELMO_EXPORT GroupOperationPage : public ZelmoPage {
  Q_OBJECT
 public:
  using Pair = std::pair<double, double>;
  static constexpr int kColumnsWidth = 1080;

  // `sections`: {"id", "general", "ac", "hrv", "advanced"} as the group data holds them.
  explicit GroupOperationPage(boost::json::object sections, QWidget* parent = nullptr);

  const QString& groupId() const { return m_id; }
  // The listed sections, in order.
  QStringList sectionList() const;
  const equip::MemberTypes& memberTypes() const { return m_types; }
  // The row keys shown for a section, in order.
  QStringList rowsOf(const QString& section) const;

  Observable<int> tab{0};
  Observable<double> setpoint{24.0};
  Observable<double> humidity{50.0};
  Observable<QString> duration{QStringLiteral("00:05")};
  Observable<double> setbackCool{28.0};
  Observable<double> setbackHeat{18.0};
  Observable<Pair> coolLimit{Pair{16.0, 32.0}};
  Observable<Pair> heatLimit{Pair{16.0, 32.0}};

 protected:
  QWidget* build() override;

 private:
  bool has(const QString& section, const char* word) const;
  QWidget* makeRow(const QString& key);
  QWidget* sectionColumn(const QString& section, bool withTitle);
  void send(boost::json::object attrs);
  void sendLater(const QString& control, boost::json::object attrs);
  std::vector<boost::json::object> members() const;
  static QCoro::Task<void> run(QPointer<GroupOperationPage> page, QPointer<ZelmoController> c, QString id,
                               boost::json::object attrs);

  QString m_id;
  boost::json::object m_sections;
  equip::MemberTypes m_types;
  bool m_allowSpOp = true;
  bool m_allowModeOp = true;
  bool m_failShown = false;
};

}  // namespace zelmo
