#pragma once
// One record of the controller's event history, [time "yyyyMMddHHmm", type, action, target,
// detail, operator], in words: its time "HH:mm", title, one-line detail and type label; and
// the list that shows a day of them, one painted row per record (no widget per row).
#include <QHash>
#include <QListView>
#include <QSet>
#include <QString>
#include <QStyledItemDelegate>
#include <boost/json.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "app_export.h"

namespace zelmo {

class ZelmoController;

// The attribute keys the detail of a change of state or an operation treats apart.
struct ZELMO_KIT_EXPORT HistoryKeySets {
  QSet<QString> tempKeys;    // temperatures, in the display unit
  QSet<QString> spKeys;      // set points, in the display unit ("--": setback off)
  QSet<QString> avKeys;      // analogue values, with the point's unit
  QSet<QString> hiddenKeys;  // left out of the detail
  static const HistoryKeySets& standard();
};

struct HistoryRowText {
  QString time;
  QString title;
  QString detail;
  QString typeLabel;
};

class ZELMO_KIT_EXPORT HistoryRecord {
 public:
  // `controller`: the connection whose point data names the targets (none: identifiers).
  HistoryRecord(const ZelmoController* controller, boost::json::array record,
                const HistoryKeySets& keys = HistoryKeySets::standard());

  // The texts of the row, read from the word table, the display unit and the controller's
  // point data now. A detail of another form than its rule reads shows as
  // plain text; a record is never dropped. Numbers are written in the screen's form, or with
  // the point where `screenNumbers` is false (the CSV file).
  HistoryRowText text(bool screenNumbers = true) const;

  // The point's name, or the identifier when the point list of `controller` has none.
  static QString checkPointName(const ZelmoController* controller, const QString& id);
  // Element `i` of a record as text: absent or null "", a number in decimal digits.
  static QString element(const boost::json::array& record, std::size_t i);

  const boost::json::array& record() const { return m_record; }

 private:
  QString attributeList(const boost::json::object& detail, const QString& target, bool screenNumbers) const;

  const ZelmoController* m_controller;
  boost::json::array m_record;
  const HistoryKeySets& m_keys;
};

// The list model: the kept records; the texts of a row are made when it is first asked for.
class ZELMO_KIT_EXPORT HistoryListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  // The rows name their targets from the point data of `controller` while it lives.
  explicit HistoryListModel(std::weak_ptr<const ZelmoController> controller, QObject* parent = nullptr);
  enum Role { TimeRole = Qt::UserRole + 1, TitleRole, DetailRole, TypeRole };

  // `withDate`: the records span several days, and each row's time begins with its day
  // ("16/12 09:05").
  void setRecords(std::vector<boost::json::array> records, bool withDate = false);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  const HistoryRowText& rowText(int row) const;
  // Rows whose texts were made so far.
  int madeRows() const { return m_made; }

 private:
  std::weak_ptr<const ZelmoController> m_controller;
  std::vector<boost::json::array> m_records;
  mutable std::vector<std::optional<HistoryRowText>> m_texts;
  mutable int m_made = 0;
  bool m_withDate = false;
};

// The day's rows: a raised panel each, two lines 45 high in a window wider than 680, three
// lines 75 high otherwise. A title or detail longer than its room scrolls sideways within its
// row: a horizontal wheel (or Shift with the wheel), a sideways drag, or Left and Right on the
// current row. The whole text is also the row's tooltip and accessible text.
class ZELMO_KIT_EXPORT HistoryListView : public QListView {
  Q_OBJECT
 public:
  explicit HistoryListView(std::weak_ptr<const ZelmoController> controller, QWidget* parent = nullptr);
  HistoryListModel* historyModel() const { return m_model; }
  void setRecords(std::vector<boost::json::array> records, bool withDate = false);
  bool isWide() const;
  int rowHeight() const;

  // How far the texts of a row are scrolled sideways, and how far they can be: the width by
  // which its longer text (title or detail) exceeds its room; 0 when both fit.
  int textOffset(int row) const;
  int textOverflow(int row) const;
  // Scrolls the texts of a row by `dx` pixels (positive: towards their ends).
  void scrollText(int row, int dx);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool viewportEvent(QEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  HistoryListModel* m_model;
  bool m_wide = true;
  QHash<int, int> m_offsets;
  // The row being dragged sideways and where the drag last stood; -1 when none.
  int m_dragRow = -1;
  QPoint m_dragFrom;
  bool m_dragging = false;
};

}  // namespace zelmo
