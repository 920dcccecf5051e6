#pragma once
// A read-only table of texts: a fixed header row of words over a vertically scrolling body,
// each column a share of the width by its relative width, every second row shaded. The
// header's words wrap, so a long word of a narrow column stays whole.
#include <QList>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "app_export.h"

class QLabel;
class QStandardItemModel;
class QTableView;

namespace zelmo {

class ZELMO_EXPORT ReusableTable : public QWidget {
  Q_OBJECT
 public:
  // `headerTexts`: word keys (a text that is no key shows as itself); `bodyRows`: the cells'
  // texts; `columnFlex`: relative widths; `columnAlignment`: horizontal alignment per column.
  ReusableTable(const QStringList& headerTexts, const std::vector<QStringList>& bodyRows,
                const QList<int>& columnFlex, const QList<Qt::Alignment>& columnAlignment,
                QWidget* parent = nullptr);

  int rowCount() const;
  int columnCount() const;
  // The text of a body cell, and of a header cell.
  QString cellText(int row, int column) const;
  QString headerText(int column) const;
  QTableView* body() const { return m_body; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void applyWidths();
  void fitColumns();
  QList<QLabel*> m_header;
  QTableView* m_body;
  QStandardItemModel* m_model;
  QList<int> m_flex;
};

}  // namespace zelmo
