#pragma once
// The one preview page of every generated PDF: the pages one under the other, a busy
// indicator while the document is built, the builder's error text in place of the pages, and
// an action bar to print (job "Document"), to share (a copy in the downloads folder, named as
// the caller names the document) and to choose the paper format and orientation of the print
// job. The document itself is always A4 portrait; it is built anew whenever the format or
// orientation changes.
#include <QByteArray>
#include <QDate>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/billing/bill_table.h"
#include "ZelmoLib/observable.h"
#include "ZelmoLib/latest_task.h"
#include "ZelmoWidget/kit/zelmo_page.h"

class QBuffer;
class QLabel;
#include <QPdfDocument>
#include <QPdfView>
class QPrinter;
class QStackedWidget;

namespace zelmo {

class ZELMO_EXPORT PdfPreviewPage : public ZelmoPage {
  Q_OBJECT
 public:
  // Makes the document's bytes; an exception's text is shown in place of the pages.
  using Builder = std::function<QCoro::Task<QByteArray>()>;

  // The tenant bill (type word ""): no back arrow.
  PdfPreviewPage(std::shared_ptr<const billing::BillTable> table, QWidget* parent = nullptr);
  // Any document: a non-empty type word ("op", "err") gives the page a back arrow.
  // `fileName`: the name of a shared copy; without one the copy is named after the
  // document's title, or "document.pdf" when it has none.
  PdfPreviewPage(Builder builder, QString typeWord, QString fileName = QString(), QWidget* parent = nullptr);
  ~PdfPreviewPage() override;

  enum class Shown { Busy, Pages, Error };
  Observable<Shown> shown{Shown::Busy};
  Observable<QString> errorText;
  // The paper of the print job; "A4" or "Letter". A print dialog's choice is kept for the
  // next print.
  Observable<QString> paper;
  Observable<QString> orientation{QStringLiteral("portrait")};

  const QString& typeWord() const { return m_type; }
  // A bill that does not account for everything: its save says so.
  bool incomplete() const { return m_incomplete; }
  QPdfDocument* document() const { return m_document; }
  const QByteArray& bytes() const { return m_bytes; }
  int buildCount() const { return m_buildCount; }

  // "Letter" where the locale's country prints on Letter (the Americas' Letter countries and
  // the Philippines); "A4" otherwise, also for a locale without a country.
  static QString initialPaper(const QLocale& locale);
  // The print job's page layout for a paper and orientation word.
  static QPageLayout printLayout(const QString& paper, const QString& orientation);

  // Prints every page on `printer` on the paper and in the orientation it is set to (the
  // print dialog's choice): a page as large as the sheet at its own size, on any other sheet
  // fitted and centred. False when there is no document or the printer cannot be painted on.
  bool printTo(QPrinter& printer);
  // The name of a shared copy.
  QString fileName() const;
  // Saves a copy under `fileName` (or "name (2).pdf", ...) in the downloads folder; the path
  // written, none when nothing was written.
  QCoro::Task<std::optional<QString>> share();

 protected:
  QWidget* build() override;

 private:
  QCoro::Task<void> makeDocument();
  void print();

  Builder m_builder;
  QString m_type;
  QString m_fileName;
  QByteArray m_bytes;
  std::unique_ptr<QBuffer> m_buffer;
  QPointer<QPdfDocument> m_document;
  QPointer<QPdfView> m_view;
  int m_buildCount = 0;
  LatestTask m_builds;
  bool m_incomplete = false;
};

}  // namespace zelmo
