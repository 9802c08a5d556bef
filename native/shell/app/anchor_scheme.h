#pragma once
// Test build only: the anchor that IPC benchmarks measure against. A POST's body is read to its
// end and dropped, the answer is its byte count: the bare cost of moving those bytes from the
// page into the host, with no IPC machinery and no disk.
#include <webkit2/webkit2.h>

namespace mirelo::shell {

void answer_anchor_request(WebKitURISchemeRequest* request);

}  // namespace mirelo::shell
