#pragma once
// HttpClient over WinHTTP.
#include <memory>

#include "updater/windows/http_client.h"

namespace mirelo::updater::windows {

std::unique_ptr<HttpClient> make_winhttp_client();

}  // namespace mirelo::updater::windows
