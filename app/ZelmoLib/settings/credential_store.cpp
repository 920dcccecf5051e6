/*
 * Wraps the asynchronous QtKeychain jobs as coroutines. Each operation creates a job for the
 * service, sets its key and awaits `run`, then turns the job's error into a plain result; failures
 * are logged with the key, not with the value.
 */
#include "ZelmoLib/settings/credential_store.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include "ZelmoLib/logging.h"

namespace zelmo {

namespace {

// Runs a job to its end. The job never falls back to a plain-text store.
QCoro::Task<void> run(QKeychain::Job& job) {
  // The job is a local of the awaiting coroutine, which still reads its error and text after it
  // finishes, so it must not delete itself.
  job.setAutoDelete(false);
  job.setInsecureFallback(false);
  job.start();
  co_await qCoro(&job, &QKeychain::Job::finished);
}

}  // namespace

CredentialStore::CredentialStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> CredentialStore::read(QString key) const {
  QKeychain::ReadPasswordJob job(m_service);
  job.setKey(key);
  co_await run(job);
  if (job.error() == QKeychain::NoError) co_return job.textData();
  // A missing entry is a normal answer and is not logged; the caller gets `nullopt` for it as for
  // a real failure.
  if (job.error() != QKeychain::EntryNotFound)
    qCWarning(lcSettings) << "credential store read failed for" << key << ":" << job.errorString();
  co_return std::nullopt;
}

QCoro::Task<bool> CredentialStore::write(QString key, QString value) const {
  QKeychain::WritePasswordJob job(m_service);
  job.setKey(key);
  job.setTextData(value);
  co_await run(job);
  if (job.error() == QKeychain::NoError) co_return true;
  qCWarning(lcSettings) << "credential store write failed for" << key << ":" << job.errorString();
  co_return false;
}

QCoro::Task<bool> CredentialStore::remove(QString key) const {
  QKeychain::DeletePasswordJob job(m_service);
  job.setKey(key);
  co_await run(job);
  // An entry that was not there counts as removed, so deleting twice succeeds.
  if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound) co_return true;
  qCWarning(lcSettings) << "credential store delete failed for" << key << ":" << job.errorString();
  co_return false;
}

}  // namespace zelmo
