#include "ZelmoPage/billing/pdf_preview_page.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPrintDialog>
#include <QPrinter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ZelmoLib/billing/bill_names.h"
#include "ZelmoLib/billing/bill_pdf.h"
#include "ZelmoLib/billing/pdf_frame.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/reports/csv_file.h"
#include "ZelmoLib/reports/export_names.h"
#include "ZelmoLib/settings/app_paths.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/focus_overlay.h"
#include "ZelmoWidget/kit/pdf_text_accessible.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace {

QString billFileName(const std::shared_ptr<const billing::BillTable>& table) {
  if (!table) return QString();
  return billing::billDocumentNames(*table, rsys().getWord(QStringLiteral("bill_info")),
                                    rsys().getWord(QStringLiteral("all_tenant")), displayLocale().language)
      .fileName;
}

}  // namespace

PdfPreviewPage::PdfPreviewPage(std::shared_ptr<const billing::BillTable> table, QWidget* parent)
    : PdfPreviewPage([table] { return billing::makeBillInfoPdf(rsys().currentShared(), table); }, QString(),
                     billFileName(table), parent) {
  m_incomplete = table && table->incomplete();
}

PdfPreviewPage::PdfPreviewPage(Builder builder, QString typeWord, QString fileName, QWidget* parent)
    : ZelmoPage(parent), m_builder(std::move(builder)), m_type(std::move(typeWord)), m_fileName(std::move(fileName)) {
  title = QStringLiteral("print_prev");
  paper.set(initialPaper(QLocale::system()));
  if (!m_type.isEmpty()) setBackButton();
}

PdfPreviewPage::~PdfPreviewPage() {
  // The view and the document go before the bytes they read.
  delete m_view;
  delete m_document;
}

QString PdfPreviewPage::initialPaper(const QLocale& locale) {
  // The documents are laid out on A4; Letter only where the user's locale prints on it.
  // A locale without a country ("C", "POSIX") says nothing about paper.
  static constexpr QLocale::Territory kLetter[] = {
      QLocale::UnitedStates, QLocale::Canada,     QLocale::Mexico,     QLocale::Philippines,      QLocale::Chile,
      QLocale::Colombia,     QLocale::Venezuela,  QLocale::CostaRica,  QLocale::Guatemala,        QLocale::Panama,
      QLocale::Nicaragua,    QLocale::ElSalvador, QLocale::PuertoRico, QLocale::DominicanRepublic};
  const bool letter = std::find(std::begin(kLetter), std::end(kLetter), locale.territory()) != std::end(kLetter);
  return letter ? QStringLiteral("Letter") : QStringLiteral("A4");
}

QPageLayout PdfPreviewPage::printLayout(const QString& paperWord, const QString& orientationWord) {
  const bool letter = paperWord == QLatin1String("Letter");
  const double m = letter ? 72 : 56.69;
  return QPageLayout(QPageSize(letter ? QPageSize::Letter : QPageSize::A4),
                     orientationWord == QLatin1String("landscape") ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(m, m, m, m), QPageLayout::Point);
}

QWidget* PdfPreviewPage::build() {
  ZelmoPage::build();
  auto* page = new QWidget;
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  appBar = createAppBar(
      titleLabel(), {.leading = m_type.isEmpty() ? new QWidget : leading.data(), .automaticallyImplyLeading = false});
  col->addWidget(appBar);

  auto* stack = new QStackedWidget;
  auto* busy = new QWidget;
  auto* busyCol = new QVBoxLayout(busy);
  busyCol->addStretch(1);
  busyCol->addWidget(new ProgressSpinner, 0, Qt::AlignCenter);
  busyCol->addStretch(1);
  auto* error = new QLabel;
  error->setObjectName(QStringLiteral("previewError"));
  error->setTextFormat(Qt::PlainText);
  error->setAlignment(Qt::AlignCenter);
  error->setWordWrap(true);
  error->setFont(ZelmoStyle::std.font());
  m_document = new QPdfDocument(this);
  m_view = new QPdfView;
  m_view->setObjectName(QStringLiteral("pdfView"));
  // A document that the arrows scroll, read as the words its pages carry.
  readPdfText(m_view);
  m_view->setAccessibleName(rsys().getWord(QStringLiteral("print_prev")));
  m_view->setDocument(m_document);
  m_view->setPageMode(QPdfView::PageMode::MultiPage);
  m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
  m_view->setMaximumWidth(700 + 40);
  enableDragScroll(m_view);
  focusRingOnTop(m_view, 6);
  auto* pages = new QWidget;
  auto* pagesRow = new QHBoxLayout(pages);
  pagesRow->setContentsMargins(0, 0, 0, 0);
  pagesRow->addWidget(m_view, 1);
  stack->addWidget(busy);
  stack->addWidget(pages);
  stack->addWidget(error);
  col->addWidget(stack, 1);
  bind(shown, [stack](const Shown& s) { stack->setCurrentIndex(static_cast<int>(s)); });
  bind(errorText, [error](const QString& t) { error->setText(t); });

  // The action bar below the pages.
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("previewActions"));
  bar->setAutoFillBackground(true);
  QPalette pal = bar->palette();
  pal.setColor(QPalette::Window, ZelmoColors::active);
  bar->setPalette(pal);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 4, 8, 4);
  auto* printButton = new StdIconButton(QStringLiteral("assets/icons/print.svg"), [this] { print(); },
                                        {.size = 24, .color = Qt::white});
  printButton->setObjectName(QStringLiteral("printButton"));
  printButton->setToolTip(rsys().getWord(QStringLiteral("print")));
  auto* shareButton = new StdIconButton(
      QStringLiteral("assets/icons/share.svg"),
      [this] {
        launch([](QPointer<PdfPreviewPage> self) -> QCoro::Task<void> {
          if (!self) co_return;
          const std::optional<QString> path = co_await self->alive(self->share());
          const QString extra =
              self->m_incomplete ? rsys().getWord(QStringLiteral("bill_saved_incomplete")) : QString();
          co_await self->alive(path ? ZelmoDialog::saved(self, {*path}, extra)
                                    : ZelmoDialog::error(self, QStringLiteral("failed")));
        }(this));
      },
      {.size = 24, .color = Qt::white});
  shareButton->setObjectName(QStringLiteral("shareButton"));
  shareButton->setToolTip(rsys().getWord(QStringLiteral("share")));
  auto* paperMenu = new ZelmoPopupMenu(
      paper, paper.value(),
      {{QStringLiteral("A4"), QStringLiteral("A4")}, {QStringLiteral("Letter"), QStringLiteral("Letter")}},
      {.isKeyword = false, .width = 120});
  paperMenu->setObjectName(QStringLiteral("paperMenu"));
  nameByLabel(paperMenu, rsys().getWord(QStringLiteral("paper_size")));  // "Paper size: A4"
  auto* orientationMenu = new ZelmoPopupMenu(orientation, orientation.value(),
                                             {{QStringLiteral("portrait"), QStringLiteral("portrait")},
                                              {QStringLiteral("landscape"), QStringLiteral("landscape")}},
                                             {.width = 160});
  orientationMenu->setObjectName(QStringLiteral("orientationMenu"));
  nameByLabel(orientationMenu, rsys().getWord(QStringLiteral("orientation")));
  row->addWidget(printButton);
  row->addWidget(shareButton);
  row->addStretch(1);
  row->addWidget(paperMenu);
  row->addWidget(orientationMenu);
  col->addWidget(bar);

  // The view asks for the document anew when the paper or the orientation changes; the menus
  // follow a choice made in the print dialog.
  paper.listen(this, [this, paperMenu](const QString&, const QString& now) {
    paperMenu->choose(now);
    launch(makeDocument());
  });
  orientation.listen(this, [this, orientationMenu](const QString&, const QString& now) {
    orientationMenu->choose(now);
    launch(makeDocument());
  });
  launch(makeDocument());
  body = page;
  return body;
}

QCoro::Task<void> PdfPreviewPage::makeDocument() {
  const LatestTask::Turn turn = m_builds.next();
  shown.set(Shown::Busy);
  if (!m_builder) {
    errorText.set(QString());
    shown.set(Shown::Error);
    co_return;
  }
  QByteArray bytes;
  QString failure;
  try {
    ++m_buildCount;
    bytes = co_await turn(m_builder());
  } catch (const PageGone&) {
    throw;  // (also a build that a newer one took over from)
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!failure.isEmpty()) {
    errorText.set(failure);
    shown.set(Shown::Error);
    co_return;
  }
  m_document->close();
  m_bytes = std::move(bytes);
  // A screen reader hears the document as it was typed where this process wrote it.
  setPdfLines(m_view, billing::typedText(m_bytes).value_or(QStringList()));
  m_buffer = std::make_unique<QBuffer>();
  m_buffer->setData(m_bytes);
  m_buffer->open(QIODevice::ReadOnly);
  m_document->load(m_buffer.get());
  if (m_document->status() == QPdfDocument::Status::Error) {
    errorText.set(QStringLiteral("Unable to display the document"));
    shown.set(Shown::Error);
    co_return;
  }
  shown.set(Shown::Pages);
}

bool PdfPreviewPage::printTo(QPrinter& printer) {
  if (!m_document || m_document->pageCount() <= 0) return false;
  printer.setDocName(QStringLiteral("Document"));
  // The paper and orientation stay as the print dialog left them. The document's pages carry
  // their own margins, so they are placed on the whole sheet, not inside the printer's margins.
  printer.setFullPage(true);
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const double dpi = printer.resolution();
  const QRectF sheet = printer.paperRect(QPrinter::DevicePixel);
  // Pages go to the printer as images; at a high-resolution printer's own density an A4
  // page would take hundreds of megabytes, so they are rendered at 300 dpi at most and
  // scaled up by the painter.
  constexpr double kMaxRenderDpi = 300;
  const double renderScale = dpi > kMaxRenderDpi ? kMaxRenderDpi / dpi : 1.0;
  for (int i = 0; i < m_document->pageCount(); ++i) {
    if (i > 0) printer.newPage();
    QSizeF size = m_document->pagePointSize(i) * dpi / 72.0;
    if (size.isEmpty()) continue;
    // A page prints at its own size on a sheet of that size; on any other sheet it is fitted
    // and centred, keeping its proportions.
    const double fit = std::min(sheet.width() / size.width(), sheet.height() / size.height());
    if (std::abs(fit - 1.0) > 0.002) size *= fit;
    const QRectF target(QPointF((sheet.width() - size.width()) / 2, (sheet.height() - size.height()) / 2), size);
    // The page is rendered on a transparent image; laid on white paper first, so that the
    // printer gets an opaque page. Scaled up with its transparency, the edges of the header
    // image would blend with the transparent black around them into a grey frame.
    const QImage rendered = m_document->render(i, (size * renderScale).toSize());
    QImage image(rendered.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).drawImage(0, 0, rendered);
    painter.drawImage(target, image);
  }
  return painter.end();
}

void PdfPreviewPage::print() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QStringLiteral("Document"));
  printer.setPageLayout(printLayout(paper.value(), orientation.value()));
  // The dialog runs its own event loop: the page, or the whole window with the dialog, may
  // be gone when it returns.
  QPointer<PdfPreviewPage> self(this);
  QPointer<QPrintDialog> dialog = new QPrintDialog(&printer, window());
  dialog->setObjectName(QStringLiteral("printDialog"));
  const int answer = dialog->exec();
  delete dialog.data();
  if (!self || answer != QDialog::Accepted) return;
  const bool printed = printTo(printer);
  // The next print starts from what was chosen in the dialog.
  const QPageLayout chosen = printer.pageLayout();
  if (chosen.pageSize().id() == QPageSize::A4 || chosen.pageSize().id() == QPageSize::Letter)
    paper.set(chosen.pageSize().id() == QPageSize::A4 ? QStringLiteral("A4") : QStringLiteral("Letter"));
  orientation.set(chosen.orientation() == QPageLayout::Landscape ? QStringLiteral("landscape")
                                                                 : QStringLiteral("portrait"));
  if (printed) return;
  launch([](QPointer<PdfPreviewPage> self) -> QCoro::Task<void> {
    if (self) co_await ZelmoDialog::error(self, QStringLiteral("failed"));
  }(this));
}

QString PdfPreviewPage::fileName() const {
  if (!m_fileName.isEmpty()) return m_fileName;
  const QString title = m_document ? m_document->metaData(QPdfDocument::MetaDataField::Title).toString() : QString();
  return title.trimmed().isEmpty() ? QStringLiteral("document.pdf") : documentFileName(title, QStringLiteral(".pdf"));
}

QCoro::Task<std::optional<QString>> PdfPreviewPage::share() {
  if (m_bytes.isEmpty()) co_return std::nullopt;
  const CsvSaveResult r = writeNewFile(paths::downloadsDir(), fileName(), m_bytes);
  if (!r.ok) co_return std::nullopt;
  co_return r.path;
}

}  // namespace zelmo
