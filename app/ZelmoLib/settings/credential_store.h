#pragma once
// The platform's protected credential store (Secret Service on Linux), one service name
// holding the application's private key and one password per controller.
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app_export.h"

namespace zelmo {

class ZELMO_MODEL_EXPORT CredentialStore {
 public:
  explicit CredentialStore(QString service);

  const QString& service() const { return m_service; }

  // Empty when the entry is absent or the store could not be read.
  QCoro::Task<std::optional<QString>> read(QString key) const;
  QCoro::Task<bool> write(QString key, QString value) const;
  // True when the entry is gone afterwards (also when there was none).
  QCoro::Task<bool> remove(QString key) const;

  // Entry names.
  static QString privateKeyEntry() { return QStringLiteral("private_key"); }
  static QString passwordEntry(const QString& mac) { return QStringLiteral("passwd:") + mac; }

 private:
  QString m_service;
};

}  // namespace zelmo
