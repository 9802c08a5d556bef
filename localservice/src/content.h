#pragma once
// Serving files from a folder (the picture pack, release packages) without ever leaving it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace mirelo::localservice {

// The raw request target must not smuggle separators or NUL through percent-encoding.
bool raw_target_is_clean(std::string_view target);

// root joined with a decoded relative path made only of plain segments (no "", ".", "..",
// leading dots, backslashes or control characters); nothing otherwise.
std::optional<std::filesystem::path> safe_join(const std::filesystem::path& root, std::string_view relative);

// Content type by extension for the files we serve; nothing for any other kind.
std::optional<std::string> content_type_for(const std::filesystem::path& file);

// Answers req with the file root/relative (200, 304 or 404). `types_any` serves unknown
// extensions as application/octet-stream (release packages); otherwise they are 404.
void serve_file(const httplib::Request& req, httplib::Response& res, const std::filesystem::path& root,
                std::string_view relative, const std::string& cache_control, bool types_any);

}  // namespace mirelo::localservice
