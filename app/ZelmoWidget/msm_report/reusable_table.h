#pragma once
// A read-only table of texts: a fixed header row of words over a vertically scrolling body,
// every second row shaded. Each column takes a share of the width by its relative width, but
// never less than its widest word (header or body), as long as the words fit side by side.
// The header's words wrap between words; a word wider than its column, in a table too narrow
// for its words, ends in "…" (body cells elide the same way).
#include <QList>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "app_export.h"

class QLabel;
class QStandardItemModel;
class QTableView;

namespace zelmo {

class ZELMO_KIT_EXPORT ReusableTable : public QWidget {
  Q_OBJECT
 public:
  // `headerTexts`: word keys (a text that is no key shows as itself); `bodyRows`: the cells'
  // texts; `columnFlex`: relative widths; `columnAlignment`: horizontal alignment per column.
  ReusableTable(const QStringList& headerTexts, const std::vector<QStringList>& bodyRows, const QList<int>& columnFlex,
                const QList<Qt::Alignment>& columnAlignment, QWidget* parent = nullptr);

  int rowCount() const;
  int columnCount() const;
  // The text of a body cell, and of a header cell.
  QString cellText(int row, int column) const;
  QString headerText(int column) const;
  QTableView* body() const { return m_body; }
  // The name a screen reader gives the table (at first its header's words).
  void setTableName(const QString& name);
  // The least width at which every word of the table stands whole.
  int leastWidth() const;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void applyWidths();
  void fitColumns();
  // Each column's least width: its widest word, in the header or in the body.
  QList<int> leastColumnWidths() const;
  QList<QLabel*> m_header;
  QStringList m_words;     // the header's words as looked up
  QList<int> m_bodyWords;  // the widest word of each column's body cells
  QTableView* m_body;
  QStandardItemModel* m_model;
  QList<int> m_flex;
};

}  // namespace zelmo
