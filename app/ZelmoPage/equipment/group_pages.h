#pragma once
// The groups tab, the group member sheet and the group operation sheet.
#include <QStringList>

#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

namespace zelmo {

class Route;

// The groups tab: the controller's groups, read again whenever the connection state changes.
class ZELMO_EXPORT GroupPage : public ZelmoPage {
  Q_OBJECT
 public:
  explicit GroupPage(QStringList groupIds, QWidget* parent = nullptr);

 protected:
  QWidget* build() override;

 private:
  QStringList m_ids;
};

// The member tiles of a group.
class ZELMO_EXPORT GroupContentPage : public ZelmoPage {
  Q_OBJECT
 public:
  explicit GroupContentPage(QStringList pointIds, QWidget* parent = nullptr);

 protected:
  QWidget* build() override;

 private:
  QStringList m_ids;
};

// A tap on a group tile: the member sheet.
ZELMO_EXPORT Route* openGroupMemberSheet(QWidget* context, const QString& groupId);
// A tap on a group's icon: the operation sheet, when a section offers something and a
// member communicates; none otherwise.
ZELMO_EXPORT Route* openGroupOperationSheet(QWidget* context, const QString& groupId);

}  // namespace zelmo
