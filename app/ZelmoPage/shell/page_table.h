#pragma once
// The one table of the pages that the main page, the home page and the system menu open.
// Each entry names a page and makes it from the arguments its opener hands over; a page
// that another part of the application brings is one line here. A name without an entry
// makes a page that says, in words of the word table, that it is not available yet.
#include <QDate>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <functional>

#include "ZelmoLib/msm/error_report_msm_provs.h"
#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

namespace zelmo {

// What an opener hands to a page; each page takes the members it needs.
struct PageArgs {
  // Main page holders.
  Observable<int>* tabIndex = nullptr;
  Observable<QString>* language = nullptr;
  Observable<QString>* selectedLayout = nullptr;
  boost::json::object* layouts = nullptr;
  Observable<QString>* appliedSearchField = nullptr;
  Observable<QString>* appliedSearchText = nullptr;
  ErrorReportMsmPageProvs* errorReportProvs = nullptr;
  RefreshHolder* refresh = nullptr;
  // Identifiers of a list page (GroupPage, the favourite screens).
  QStringList ids = {};
  // The favourite screens: show the account's favourites among `ids`.
  bool favorite = false;
  // The report settings document (`loadReportSettings`) of the report pages.
  const boost::json::object* reportSettings = nullptr;
  // The word key that titles the page.
  QString titleKey = {};
  // The page stands inside another page (a main tab, a home view), not on a route of its own.
  bool embedded = false;
};

class ZELMO_EXPORT PageTable {
 public:
  using Factory = std::function<QWidget*(const PageArgs&)>;

  // The page named `name`, or the not-yet-available page titled with `args.titleKey`.
  static QWidget* make(const QString& name, const PageArgs& args = {});
  // Whether `name` has an entry.
  static bool has(const QString& name);
  // Puts (or, with an empty factory, removes) an entry; for tests and late registration.
  static void set(const QString& name, Factory factory);

 private:
  static QHash<QString, Factory>& entries();
};

// The page of a name that has no entry yet: its title and the words "page_not_ready".
class ZELMO_EXPORT NotReadyPage : public ZelmoPage {
  Q_OBJECT
 public:
  NotReadyPage(QString name, QString titleKey, bool embedded, QWidget* parent = nullptr);
  const QString& pageName() const { return m_name; }

 protected:
  QWidget* build() override;

 private:
  QString m_name;
  bool m_embedded;
};

}  // namespace zelmo
