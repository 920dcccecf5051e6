#pragma once
// A read-only table of texts: a fixed header row of words over a vertically scrolling body,
// each column a share of the width by its relative width, every second row shaded.
#include <QStringList>
#include <QTableView>
#include <vector>

#include "app_export.h"

class QStandardItemModel;

namespace zelmo {

class ZELMO_EXPORT ReusableTable : public QTableView {
  Q_OBJECT
 public:
  // `headerTexts`: word keys (a text that is no key shows as itself); `bodyRows`: the cells'
  // texts; `columnFlex`: relative widths; `columnAlignment`: horizontal alignment per column.
  ReusableTable(const QStringList& headerTexts, const std::vector<QStringList>& bodyRows,
                const QList<int>& columnFlex, const QList<Qt::Alignment>& columnAlignment,
                QWidget* parent = nullptr);

  // The text of a body cell (for tests and readers).
  QString cellText(int row, int column) const;
  QString headerText(int column) const;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void applyWidths();
  QStandardItemModel* m_model;
  QList<int> m_flex;
};

}  // namespace zelmo
