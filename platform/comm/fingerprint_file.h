// The file of the fingerprints of ipps servers' certificates trusted on
// first use: a line for each server, its name (host:port), a blank, and
// the SHA-256 fingerprint of its certificate in hexadecimal.
#pragma once

#include <cstddef>
#include <string>

namespace platform::comm {

// The longest line the reader takes, its end left out.
constexpr size_t kKnownLineMax = 511;

// The fingerprint the file keeps for server, as printable text; empty when
// the file cannot be read or has no line of the server. The first line of
// the server counts; a longer line than kKnownLineMax counts for none.
std::string KnownFingerprint(const std::string &path, const std::string &server);
// Keeps the fingerprint of a server seen for the first time, making the
// file's folders (for the user alone) where they are missing.
void KeepFingerprint(const std::string &path, const std::string &server,
                     const std::string &fingerprint);

}  // namespace platform::comm
