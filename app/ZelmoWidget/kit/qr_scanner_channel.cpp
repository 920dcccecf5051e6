/*
 * Turns scanner reports into single text lines and back. The scanner program's side writes with
 * reportLine, and QrWebView::readReports splits the stream at newlines and hands each line to
 * parseReport. Both directions must change together, because the view ends the scanner at the
 * first line that does not parse.
 */
#include "ZelmoWidget/kit/qr_scanner_channel.h"

#include <array>

namespace zelmo::qr_scanner {

namespace {

// A feature left out here could still be written through featureName, but its permission line
// would no longer parse.
constexpr std::array kFeatures = {BrowserFeature::Camera, BrowserFeature::Microphone,
                                  BrowserFeature::CameraAndMicrophone, BrowserFeature::Other};

std::optional<BrowserFeature> featureNamed(const QByteArray& name) {
  for (BrowserFeature f : kFeatures)
    if (name == featureName(f)) return f;
  return std::nullopt;
}

// An absolute address with a scheme, written as the program writes it.
std::optional<QUrl> addressOf(const QByteArray& text) {
  const QUrl url = QUrl::fromEncoded(text, QUrl::StrictMode);
  // Relative text such as "QRscan/" is a valid QUrl without a scheme, so validity alone is not
  // enough.
  if (!url.isValid() || url.scheme().isEmpty()) return std::nullopt;
  return url;
}

}  // namespace

QByteArray reportLine(const Report& report) {
  QByteArray line;
  switch (report.kind) {
    case Report::Kind::Shown:
      line = "shown";
      break;
    case Report::Kind::Loaded:
      line = "loaded";
      break;
    case Report::Kind::Failed: {
      QString why = report.why;
      // A line break inside the text would end the report early and leave its rest to be read as
      // another report.
      why.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
      line = "failed " + why.toUtf8();
      break;
    }
    case Report::Kind::Permission:
      line = QByteArray("permission ") + featureName(report.feature) + (report.granted ? " granted " : " denied ") +
             report.address.toEncoded();
      break;
    case Report::Kind::Refused:
      line = "refused " + report.address.toEncoded();
      break;
    case Report::Kind::NotSaved:
      line = "not-saved " + QUrl::toPercentEncoding(report.file);
      break;
  }
  // A cut inside a UTF-8 sequence is harmless: the reader decodes with replacement.
  return line.left(kMaxReportLine) + '\n';
}

std::optional<Report> parseReport(const QByteArray& line) {
  // The limit leaves out the newline, as in reportLine: 2048 bytes pass, 2049 do not.
  if (line.size() > kMaxReportLine) return std::nullopt;
  Report r;
  if (line == "shown") {
    r.kind = Report::Kind::Shown;
    return r;
  }
  if (line == "loaded") {
    r.kind = Report::Kind::Loaded;
    return r;
  }
  if (line.startsWith("failed ")) {
    r.kind = Report::Kind::Failed;
    r.why = QString::fromUtf8(line.mid(7));
    return r;
  }
  const QList<QByteArray> parts = line.split(' ');
  if (parts.size() == 4 && parts[0] == "permission") {
    const auto feature = featureNamed(parts[1]);
    const auto origin = addressOf(parts[3]);
    if (!feature || !origin || (parts[2] != "granted" && parts[2] != "denied")) return std::nullopt;
    r.kind = Report::Kind::Permission;
    r.feature = *feature;
    r.granted = parts[2] == "granted";
    r.address = *origin;
    return r;
  }
  // split keeps empty parts, so "not-saved " still gives two and yields an empty name.
  if (parts.size() == 2 && parts[0] == "not-saved") {
    r.kind = Report::Kind::NotSaved;
    r.file = QUrl::fromPercentEncoding(parts[1]);
    return r;
  }
  if (parts.size() == 2 && parts[0] == "refused") {
    const auto target = addressOf(parts[1]);
    if (!target) return std::nullopt;
    r.kind = Report::Kind::Refused;
    r.address = *target;
    return r;
  }
  return std::nullopt;
}

}  // namespace zelmo::qr_scanner
