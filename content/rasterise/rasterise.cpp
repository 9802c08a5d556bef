// Batch SVG to PNG rasteriser for the picture pack: one process renders a whole list, which saves
// the start-up cost of one rsvg-convert per picture. Each input line: "<width> <height> <svg> <png>".
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "result.h"

namespace mirelo::content {
namespace {

// These deleters let unique_ptr release the C objects on each way out of render, early error
// returns included.
struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct ObjectUnref {
  void operator()(gpointer o) const { g_object_unref(o); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using Handle = std::unique_ptr<RsvgHandle, ObjectUnref>;
using Context = std::unique_ptr<cairo_t, ContextFree>;

// Draws one SVG at the given pixel size and writes it as a PNG. A failure comes back as a Status
// whose message starts with the path concerned, and run prints it.
Status render(const std::string& svg, const std::string& png, int width, int height) {
  g_autoptr(GError) error = nullptr;
  Handle handle(rsvg_handle_new_from_file(svg.c_str(), &error));
  if (!handle) return make_error(svg + ": " + (error ? error->message : "cannot read"));
  // Cairo returns an error object here instead of null, and such an error sticks, so it shows up
  // in a later step. A new surface starts transparent, and areas the drawing leaves untouched stay
  // so.
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  Context cr(cairo_create(surface.get()));
  RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
  if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error)) {
    return make_error(svg + ": " + (error ? error->message : "cannot render"));
  }
  cairo_surface_flush(surface.get());
  if (cairo_surface_write_to_png(surface.get(), png.c_str()) != CAIRO_STATUS_SUCCESS) {
    return make_error(png + ": cannot write");
  }
  return ok_status();
}

// Works through the jobs in order and stops at the first failure, leaving the PNGs already written
// in place. The count is printed only after the whole list succeeded; empty input prints 0.
int run(std::istream& in) {
  std::string line;
  int done = 0;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    int width = 0, height = 0;
    std::string svg, png;
    // Extraction splits on whitespace, so paths must not contain spaces: "64 64 my pic.svg" would
    // parse as SVG "my" and PNG "pic.svg".
    if (!(fields >> width >> height >> svg >> png) || width <= 0 || height <= 0) {
      std::cerr << "mirelo-rasterise: bad job line: " << line << "\n";
      return 1;
    }
    if (auto st = render(svg, png, width, height); !st) {
      std::cerr << "mirelo-rasterise: " << st.error() << "\n";
      return 1;
    }
    ++done;
  }
  std::cout << done << "\n";
  return 0;
}

}  // namespace
}  // namespace mirelo::content

int main(int argc, char** argv) {
  if (argc > 2) {
    std::cerr << "usage: mirelo-rasterise [JOBFILE]  (lines: <width> <height> <svg> <png>)\n";
    return 2;
  }
  if (argc == 2) {
    std::ifstream file(argv[1]);
    if (!file) {
      std::cerr << "mirelo-rasterise: cannot open " << argv[1] << "\n";
      return 1;
    }
    return mirelo::content::run(file);
  }
  return mirelo::content::run(std::cin);
}
