// Whether the system trusts a print server's certificate: its chain checked
// with GnuTLS against the system's trust store, which libcups cannot tell.
#pragma once

#include <string>

#include "cups_api.h"

namespace platform::comm {

// True when the chain the connection shows is valid for host and ends at an
// authority of the system's trust store or of the extra file. False for any
// other chain, and when GnuTLS cannot be loaded.
bool IsTrustedServer(const CupsCalls &cups, http_t *http, const std::string &host);
// A PEM file of authorities trusted beside the system's; "" for none.
void SetExtraTrustFile(const std::string &path);

}  // namespace platform::comm
