// Fixture child: records its arguments, then behaves as the environment says.
//   MIRELO_PROBE_OUT   file to write the arguments to (NUL after each); standard output if unset
//   MIRELO_PROBE_STDOUT / MIRELO_PROBE_STDERR   text to write to each stream
//   MIRELO_PROBE_EXIT  exit code (default 0)
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  const char* out_path = std::getenv("MIRELO_PROBE_OUT");
  FILE* out = out_path ? std::fopen(out_path, "wb") : stdout;
  if (!out) return 90;
  for (int i = 1; i < argc; ++i) std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, out);
  if (out != stdout) std::fclose(out);
  if (const char* text = std::getenv("MIRELO_PROBE_STDOUT")) std::fputs(text, stdout);
  if (const char* text = std::getenv("MIRELO_PROBE_STDERR")) std::fputs(text, stderr);
  if (const char* repeat = std::getenv("MIRELO_PROBE_BULK")) {
    // Fill both pipes well past their buffers, interleaved.
    const long n = std::atol(repeat);
    for (long i = 0; i < n; ++i) {
      std::fputs("out-line\n", stdout);
      std::fputs("err-line\n", stderr);
    }
  }
  const char* code = std::getenv("MIRELO_PROBE_EXIT");
  return code ? std::atoi(code) : 0;
}
