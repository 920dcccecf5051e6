#pragma once
// The operation page of a group: the controls its capability sections allow, as columns in
// windows at least 1080 pixels wide and as tabs in narrower ones. Every operation is one
// attribute map sent to the group's members; buttons send at once, each slider 500 ms after
// its last change, through the connection's debounce, so that closing the sheet still sends
// a pending value. How a send ended is said once, in the status line over the controls, with
// the members that did not take it as their own state proves it (`GroupOperation`). Each
// slider and the duration open at the value the members hold in common; where they differ
// the row says so and the control starts from a fixed value. The page shows no live state
// after that: the members hold what the page last sent them successfully. A control whose send fails goes
// back to that value, and after a reconnection every control shows it again.
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <boost/json.hpp>
#include <functional>
#include <utility>

#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/equipment/point_types.h"
#include "ZelmoLib/observable.h"
#include "ZelmoLib/page_task.h"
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
  // The rows whose members hold different values; said so until the user sets a value.
  QStringList mixedRows() const { return m_mixed; }

  Observable<int> tab{0};
  Observable<double> setpoint{24.0};
  Observable<double> humidity{50.0};
  Observable<QString> duration{QStringLiteral("00:05")};
  Observable<double> setbackCool{28.0};
  Observable<double> setbackHeat{18.0};
  Observable<Pair> coolLimit{Pair{16.0, 32.0}};
  Observable<Pair> heatLimit{Pair{16.0, 32.0}};
  // The line over the controls that says how the last send ended: pending while the members
  // are asked, then that they all took it, or which members did not take it, which of them
  // did not answer, and how many more may not have taken it. Empty before the first send.
  Observable<QString> status;

 protected:
  QWidget* build() override;
  bool focusNextPrevChild(bool next) override;
  void showEvent(QShowEvent* e) override;

 private:
  // Puts the Tab chain in the order the page shows its controls.
  void orderTabs();
  bool has(const QString& section, const char* word) const;
  QWidget* makeRow(const QString& key);
  QWidget* makeControlRow(const QString& key);
  // Sets each slider and the duration to the value every member holds; notes where they differ.
  // `again` (after a reconnection): only the controls whose last send went unanswered follow
  // the members, where they agree, as the values the members took.
  void startFromMembers(bool again = false);
  QWidget* sectionColumn(const QString& section, bool withTitle);
  // `control` names the slider or selector that sent (empty for a button).
  void send(boost::json::object attrs, const QString& control = QString());
  void sendLater(const QString& control, boost::json::object attrs);
  std::vector<boost::json::object> members() const;
  // Remembers the value of `holder` that the members hold: the starting value, then each
  // value of `control` that they took.
  template <class T>
  void track(const QString& control, Observable<T>& holder);
  // Every tracked control shows the value the members hold (after a reconnection).
  void showTaken();
  // What marks the value `control` sends now as the members' value; none for a button.
  std::function<void()> sending(const QString& control);
  // The status line's words for the outcome of a send.
  static QString statusOf(const Outcome<GroupOperation>& outcome);
  static QCoro::Task<void> run(QPointer<GroupOperationPage> page, QPointer<ZelmoController> c, QString id,
                               QString control, boost::json::object attrs, std::function<void()> taken);

  QString m_id;
  boost::json::object m_sections;
  equip::MemberTypes m_types;
  bool m_allowSpOp = true;
  bool m_allowModeOp = true;
  struct Taken {
    std::function<void()> show;                   // puts the control back to the taken value
    std::function<std::function<void()>()> sent;  // at a send: what marks its value taken
  };
  QHash<QString, Taken> m_taken;
  // Sends started per control: only the latest one's failure puts the control back.
  QHash<QString, int> m_sends;
  // Controls whose latest send got no answer: the members may hold its value or the one before.
  QSet<QString> m_unsure;
  bool m_reverting = false;
  QStringList m_mixed;
  // Sends started: only the latest one writes the status line.
  int m_runs = 0;
};

}  // namespace zelmo
