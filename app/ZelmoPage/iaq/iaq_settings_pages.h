#pragma once
// The administrator's air-quality rooms: the list of rooms, the room editor (name and
// devices) with a card per device, and the threshold editor of one device in a bottom
// sheet. Nothing reaches the controller before a room is saved or deleted; while the room
// document is unread nothing can be added, saved or deleted.
#include <QLabel>
#include <QStringList>
#include <boost/json.hpp>
#include <functional>
#include <optional>
#include <vector>

#include "ZelmoLib/iaq/iaq_device.h"
#include "ZelmoWidget/kit/editor_page.h"
#include "ZelmoWidget/kit/sheet_editor.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "ZelmoWidget/kit/zelmo_page_with_side_menu.h"
#include "app_export.h"

namespace zelmo {

// The section title "threshold" of a device card.
class ZELMO_EXPORT ListTitle : public QLabel {
  Q_OBJECT
 public:
  explicit ListTitle(QWidget* parent = nullptr);
};

class ZELMO_EXPORT IaqMonitoringSettingsPage : public ZelmoPageWithSideMenu {
  Q_OBJECT
 public:
  explicit IaqMonitoringSettingsPage(QWidget* parent = nullptr);
  RefreshHolder listRefresh;
  void openEditor(const std::optional<QString>& roomId);

 protected:
  QList<QWidget*> contentPages() override;

 private:
  // Once the rooms are listed again, the keyboard goes to the row of `roomId` (none: the first
  // row, else "+").
  void focusAfterList(std::optional<QString> roomId);
  QWidget* roomFocus() const;
  QPointer<QWidget> m_add;
  std::optional<QString> m_focusRoom;
  bool m_focusPending = false;
};

// One device of a room: point identifier and its threshold pair (°C for temperatures).
struct IaqDeviceEntry {
  QString pointId;
  double first = 0;
  double second = 0;
};

class ZELMO_EXPORT ModifyIaqMonitoringSettingsPage : public EditorPage {
  Q_OBJECT
 public:
  ModifyIaqMonitoringSettingsPage(RefreshHolder& listRefresh, std::optional<QString> selectedId = std::nullopt,
                                  QWidget* parent = nullptr);

  std::optional<QString> selectedId;
  // Told once a save or delete was made and the editor closes: the room saved (none after a
  // delete), where the list gives the keyboard.
  std::function<void(std::optional<QString> roomId)> onMade;
  Observable<QString> name;
  std::vector<IaqDeviceEntry> devices;
  // Devices not offered by "+": those of the room when it opened and those added since.
  QStringList unavailable;
  RefreshHolder devicesRefresh;

  void openThresholds(const std::optional<QString>& pointId);
  QCoro::Task<void> removeDevice(QString pointId);
  QCoro::Task<void> save();
  QCoro::Task<void> remove();
  bool hasUnsavedChanges() const override;

 protected:
  QWidget* build() override;

 private:
  // The name and the devices with their thresholds, as the editor holds them.
  boost::json::array entries() const;
  // The same of a room as the controller holds it.
  static boost::json::array entriesOf(const boost::json::object& room);
  boost::json::array m_opened;
  // A room change through `editFlow`: made, the editor closes, the list is read again and
  // shows the room `made` gives (none: after a delete).
  EditSteps steps(std::function<QCoro::Task<Sent>()> change, bool removes,
                  std::function<std::optional<QString>()> made);
  // After a change without answer: the rooms the controller holds, read again (also for the
  // name check of the next save), and the room beside the entries, which stay; a new room
  // the save made is found by its name and devices and edited from now on.
  QCoro::Task<StoredRead> readStored() override;
  // Not the name of another room.
  NameCheck names() const override;
  QPointer<RefreshHolder> m_listRefresh;
};

// The card of one device: name, kind and its two thresholds; a tap, Enter or Space edits the
// thresholds.
class ZELMO_EXPORT IaqSettings : public QWidget {
  Q_OBJECT
 public:
  IaqSettings(const IaqDeviceEntry& device, std::function<void()> onRemove, std::function<void()> onTap,
              QWidget* parent = nullptr);
  QStringList rowTexts() const { return m_rows; }

 public Q_SLOTS:
  void accessiblePress();

 protected:
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  std::function<void()> m_onTap;
  QStringList m_rows;
};

// The threshold editor of one device (or of a device to add), shown in a bottom sheet: "done"
// puts the device with its thresholds into the room editor (nothing is sent), and the keyboard
// goes to its card; the upper threshold must stand above the lower one.
class ZELMO_EXPORT ModifyIaqMonitoringRoomSettings : public SheetEditor {
  Q_OBJECT
 public:
  ModifyIaqMonitoringRoomSettings(ModifyIaqMonitoringSettingsPage& room, std::optional<QString> selectedId,
                                  QWidget* parent = nullptr);
  Observable<QString> chosen;
  Observable<QString> secondText;
  Observable<QString> firstText;
  // The devices the editor offers, by point identifier, in point-list order; each row is
  // read from the point list when drawn.
  const QStringList& choices() const { return *m_choices; }
  QCoro::Task<void> done();
  // The device or a threshold differs from what the sheet opened with.
  bool hasUnsavedChanges() const override;

 protected:
  QWidget* build() override;

 private:
  QWidget* shownField(const QString& name) const;
  QPointer<ModifyIaqMonitoringSettingsPage> m_room;
  std::shared_ptr<const QStringList> m_choices;
  const bool m_edit;
  QString m_openedChoice;
  QString m_firstShown, m_secondShown;
  std::optional<IaqDeviceEntry> m_stored;
};

}  // namespace zelmo
