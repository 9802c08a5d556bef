// Fixture child for the Windows program: stands in for PowerShell, the viewer and the program a
// file type opens with. It records the command line exactly as Windows handed it over
// (GetCommandLineW) and the arguments the C runtime made of it, then behaves as the
// environment says:
//   MIRELO_PROBE_OUT   file for the records (UTF-8, NUL after each: the command line, then
//                      each argument after the program's own); standard output if unset
//   MIRELO_PROBE_STDOUT / MIRELO_PROBE_STDERR   text to write to each stream
//   MIRELO_PROBE_BULK  lines to write to both streams, interleaved
//   MIRELO_PROBE_EXIT  exit code (default 0)
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<std::size_t>(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

const wchar_t* env(const wchar_t* name) { return _wgetenv(name); }

void put(FILE* stream, const std::string& text) { std::fwrite(text.data(), 1, text.size(), stream); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  const wchar_t* out_path = env(L"MIRELO_PROBE_OUT");
  FILE* out = out_path ? _wfopen(out_path, L"wb") : stdout;
  if (!out) return 90;
  std::string records = utf8(GetCommandLineW());
  records += '\0';
  for (int i = 1; i < argc; ++i) {
    records += utf8(argv[i]);
    records += '\0';
  }
  put(out, records);
  if (out != stdout) std::fclose(out);
  if (const wchar_t* text = env(L"MIRELO_PROBE_STDOUT")) put(stdout, utf8(text));
  if (const wchar_t* text = env(L"MIRELO_PROBE_STDERR")) put(stderr, utf8(text));
  if (const wchar_t* repeat = env(L"MIRELO_PROBE_BULK")) {
    const long n = std::wcstol(repeat, nullptr, 10);
    for (long i = 0; i < n; ++i) {
      std::fputs("out-line\n", stdout);
      std::fputs("err-line\n", stderr);
    }
  }
  std::fflush(stdout);
  std::fflush(stderr);
  const wchar_t* code = env(L"MIRELO_PROBE_EXIT");
  return code ? static_cast<int>(std::wcstol(code, nullptr, 10)) : 0;
}
