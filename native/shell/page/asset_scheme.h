#pragma once
// The page scheme: requests of our own origin answered from the embedded assets.
#include <webkit2/webkit2.h>

#include "config/app_config.h"

namespace mirelo::shell {

// Answers one request of the page scheme: the asset, 404 when none answers, 500 when its
// embedded bytes are broken. Decompressing an asset (the font takes over a tenth of a second)
// runs on GLib's worker pool and the answer comes on the main thread, so the window stays
// responsive; the body is dropped once WebKit has read it. `assets` must outlive the request.
// Main thread only.
void serve_page_request(WebKitURISchemeRequest* request, const config::EmbeddedAssets* assets);

}  // namespace mirelo::shell
