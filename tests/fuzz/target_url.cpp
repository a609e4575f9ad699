// The target text of a port, as a device URI: its kind, a print server's
// queue (ipp://, ipps://, cups:) and a socket printer's host and port. Whatever
// the text, a queue that parses names a host (or the default server), a
// port in range and a resource under it, and a host and port split from
// the text are both there.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "port.h"

using platform::comm::PrintQueue;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  const platform::comm::TargetKindEntry *kind = platform::comm::FindTargetKind(text);
  PrintQueue queue;
  if (kind && kind->kind == platform::comm::TargetKind::PrintQueue &&
      platform::comm::ParsePrintQueue(text, &queue)) {
    if (queue.resource.empty() || queue.resource[0] != '/' || queue.uri.empty()) abort();
    if (!queue.defaultServer && (queue.host.empty() || queue.port < 1 || queue.port > 65535)) {
      abort();
    }
  }
  std::string host;
  std::string service = "9100";
  if (platform::comm::SplitHostPort(text, &host, &service) &&
      (host.empty() || service.empty() || host.size() > text.size())) {
    abort();
  }
  return 0;
}
