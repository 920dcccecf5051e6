#pragma once
// The last main tab: the menu of the settings and information pages, in panels
// (automation, settings, account, about) and the logout entry ("exit" while a site of a
// multi-site manager is entered). Which entries show follows the account class, the
// feature words and the role of the controller's model. Wider than 680 pixels the panels
// stand in two columns.
#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

class QAbstractButton;
class QVBoxLayout;

namespace zelmo {

class ZELMO_EXPORT SystemPage : public ZelmoPage {
  Q_OBJECT
 public:
  enum class Panel { Automation, Settings, Account, About, Logout };
  struct Entry {
    QString key;
    QString icon;
    Panel panel;
    QString page;  // its name in the page table
  };

  SystemPage(Observable<int>& tabIndex, Observable<QString>& language, QWidget* parent = nullptr);

  // The entries offered, panel by panel, in display order; the logout entry last.
  const QList<Entry>& entries() const { return m_entries; }
  bool isSiteMode() const { return m_siteMode; }
  // Whether the panels stand in two columns now.
  bool isTwoColumns() const { return m_twoColumns; }

 protected:
  QWidget* build() override;

 private:
  QList<Entry> contentPages() const;
  QAbstractButton* systemButton(const Entry& entry);
  void narrowScreen();
  void wideScreen();
  void arrange(int width);
  void open(Entry entry);
  void openNow(const Entry& entry);
  void logout();

  Observable<int>& m_tabIndex;
  Observable<QString>& m_language;
  QString m_storedModel;
  QString m_currentModel;
  QString m_class;
  bool m_siteMode = false;
  QList<Entry> m_entries;
  QList<QPointer<QWidget>> m_panels;  // by Panel; null when not shown
  QVBoxLayout* m_left = nullptr;
  QVBoxLayout* m_right = nullptr;
  bool m_twoColumns = false;
  bool m_arranged = false;
};

}  // namespace zelmo
