/*
 * Judges a server by handing the certificates of a live connection to GnuTLS, whose functions are
 * reached through pointers filled at run time. IsTrustedServer gets that table from LoadTls, has
 * Chain turn the connection's raw credentials into GnuTLS certificates, and verifies them against
 * a trust list built anew for each call. A failure to load the library, read the chain or complete
 * the verification gives false. The extra authority file is the one setting shared between calls,
 * and a mutex guards it.
 */
#include "tls_trust.h"

#include <gnutls/x509.h>

#include <mutex>
#include <vector>

#include "library_calls.h"

namespace platform::comm {
namespace {

// One list yields both the members of TlsCalls and the slots LoadTls fills, so a call added here
// gets its pointer and its lookup together.
#define PAGELARK_TLS_CALLS(X)                \
  X(gnutls_x509_crt_deinit)                  \
  X(gnutls_x509_crt_import)                  \
  X(gnutls_x509_crt_init)                    \
  X(gnutls_x509_trust_list_add_system_trust) \
  X(gnutls_x509_trust_list_add_trust_file)   \
  X(gnutls_x509_trust_list_deinit)           \
  X(gnutls_x509_trust_list_init)             \
  X(gnutls_x509_trust_list_verify_crt2)

struct TlsCalls {
// The name is a declarator here: it cannot stand in parentheses.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define PAGELARK_TLS_MEMBER(name) decltype(&::name) name = nullptr;
  PAGELARK_TLS_CALLS(PAGELARK_TLS_MEMBER)
#undef PAGELARK_TLS_MEMBER
};

std::mutex extraMutex;
std::string extraTrustFile;

// GnuTLS's calls, loaded on the first check (libcups has mapped the library
// by then); null when it cannot be loaded.
const TlsCalls *LoadTls() {
  static TlsCalls calls;
  // A static initializer runs once even when threads arrive together, and its result is kept:
  // after a failed load, later checks return null without trying again.
  static const bool loaded = [] {
#define PAGELARK_TLS_SLOT(name) {#name, reinterpret_cast<void **>(&calls.name)},
    const LibraryCall slots[] = {PAGELARK_TLS_CALLS(PAGELARK_TLS_SLOT)};
#undef PAGELARK_TLS_SLOT
    std::string reason;
    return LoadLibraryCalls("libgnutls.so.30", "libgnutls30", slots, sizeof slots / sizeof *slots,
                            &reason);
  }();
  return loaded ? &calls : nullptr;
}

// The connection's certificates, the server's first, as GnuTLS reads them;
// empty when one cannot be read.
std::vector<gnutls_x509_crt_t> Chain(const CupsCalls &cups, const TlsCalls &tls, http_t *http) {
  std::vector<gnutls_x509_crt_t> chain;
  cups_array_t *credentials = nullptr;
  if (cups.httpCopyCredentials(http, &credentials) != 0 || !credentials) return chain;
  bool whole = true;
  for (auto *each = static_cast<http_credential_t *>(cups.cupsArrayFirst(credentials));
       each && whole; each = static_cast<http_credential_t *>(cups.cupsArrayNext(credentials))) {
    gnutls_x509_crt_t certificate = nullptr;
    gnutls_datum_t der = {static_cast<unsigned char *>(each->data),
                          static_cast<unsigned>(each->datalen)};
    whole = tls.gnutls_x509_crt_init(&certificate) == 0;
    // Stored before the import, so that a certificate that fails to parse is still released below.
    // If the second of two fails, the chain holds both, both are freed and the result is empty.
    if (whole) chain.push_back(certificate);
    whole = whole && tls.gnutls_x509_crt_import(certificate, &der, GNUTLS_X509_FMT_DER) == 0;
  }
  cups.httpFreeCredentials(credentials);
  if (!whole) {
    for (gnutls_x509_crt_t certificate : chain) tls.gnutls_x509_crt_deinit(certificate);
    chain.clear();
  }
  return chain;
}

}  // namespace

bool IsTrustedServer(const CupsCalls &cups, http_t *http, const std::string &host) {
  const TlsCalls *tls = LoadTls();
  if (!tls) return false;
  std::vector<gnutls_x509_crt_t> chain = Chain(cups, *tls, http);
  if (chain.empty()) return false;
  std::string extra;
  {
    std::lock_guard<std::mutex> lock(extraMutex);
    // Copied so that the lock is not held while files are read and the chain is verified.
    extra = extraTrustFile;
  }
  gnutls_x509_trust_list_t trust = nullptr;
  // Starts as untrusted, so a trust list that cannot be made ends in false.
  unsigned status = 1;
  if (tls->gnutls_x509_trust_list_init(&trust, 0) == 0) {
    tls->gnutls_x509_trust_list_add_system_trust(trust, 0, 0);
    if (!extra.empty()) {
      tls->gnutls_x509_trust_list_add_trust_file(trust, extra.c_str(), nullptr, GNUTLS_X509_FMT_PEM,
                                                 0, 0);
    }
    // The certificate must name the host and serve as a TLS server's.
    gnutls_typed_vdata_st wanted[] = {
        {GNUTLS_DT_DNS_HOSTNAME,
         reinterpret_cast<unsigned char *>(const_cast<char *>(host.c_str())), 0},
        {GNUTLS_DT_KEY_PURPOSE_OID,
         reinterpret_cast<unsigned char *>(const_cast<char *>(GNUTLS_KP_TLS_WWW_SERVER)), 0}};
    // A return of 0 means only that the verification ran; its verdict is in status, where 0 means
    // no objection. The sizes of 0 in wanted mark NUL-terminated strings.
    if (tls->gnutls_x509_trust_list_verify_crt2(trust, chain.data(),
                                                static_cast<unsigned>(chain.size()), wanted, 2, 0,
                                                &status, nullptr) != 0) {
      status = 1;
    }
    tls->gnutls_x509_trust_list_deinit(trust, 1);
  }
  // The trust list does not own the chain, so its certificates are released separately.
  for (gnutls_x509_crt_t certificate : chain) tls->gnutls_x509_crt_deinit(certificate);
  return status == 0;
}

void SetExtraTrustFile(const std::string &path) {
  // A check that has already copied the old path finishes with it; the next one uses the new path.
  std::lock_guard<std::mutex> lock(extraMutex);
  extraTrustFile = path;
}

}  // namespace platform::comm
