// The stand-in for the PDF viewer shipped beside the host: started with
// "-silent" "-print-dialog" [-print-to <printer>] <file> "-exit-when-done", it shows the print
// dialog for the file, renders the pages with poppler when the user prints, and exits by itself
// (with its own code when the dialog was cancelled).
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <poppler.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "printing/viewer_protocol.h"

namespace mirelo::viewer {
namespace {

// Owns one GObject reference (not every poppler-glib has g_autoptr cleanups).
struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using Owned = std::unique_ptr<T, Unref>;

struct Options {
  bool silent = false;
  bool print_dialog = false;
  bool exit_when_done = false;
  std::string printer;  // preselected in the dialog when set
  std::string file;
};

// Flags may come in any order; the first argument that is not a known flag is the file, so
// a file whose name starts with a dash still reaches us after the flags the host passes.
bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (options.file.empty() && std::strcmp(arg, "-silent") == 0) options.silent = true;
    else if (options.file.empty() && std::strcmp(arg, "-print-dialog") == 0) options.print_dialog = true;
    else if (options.file.empty() && std::strcmp(arg, printing::kViewerPrinterFlag) == 0) {
      if (++i == argc) return false;
      options.printer = argv[i];
    }
    else if (std::strcmp(arg, "-exit-when-done") == 0) options.exit_when_done = true;
    else if (options.file.empty()) options.file = arg;
  }
  return !options.file.empty();
}

struct Job {
  PopplerDocument* document;
};

void begin_print(GtkPrintOperation* op, GtkPrintContext*, gpointer data) {
  auto* job = static_cast<Job*>(data);
  gtk_print_operation_set_n_pages(op, poppler_document_get_n_pages(job->document));
}

// Each page at its own size on the sheet, from the sheet's corner: the operation draws on the
// whole paper, A4 like the sheets. A page larger than the paper the user picked in the dialog
// is scaled down to fit, keeping its proportions, and centred.
void draw_page(GtkPrintOperation*, GtkPrintContext* context, gint index, gpointer data) {
  auto* job = static_cast<Job*>(data);
  Owned<PopplerPage> owned(poppler_document_get_page(job->document, index));
  if (!owned) return;
  PopplerPage* page = owned.get();
  double width = 0, height = 0;
  poppler_page_get_size(page, &width, &height);
  cairo_t* cr = gtk_print_context_get_cairo_context(context);
  const double area_w = gtk_print_context_get_width(context);
  const double area_h = gtk_print_context_get_height(context);
  const double fit = std::min(area_w / width, area_h / height);
  const double scale = fit >= 1.0 - 1e-3 ? 1.0 : fit;  // never enlarged, within a rounding of the paper
  cairo_save(cr);
  if (scale < 1.0) cairo_translate(cr, (area_w - width * scale) / 2, (area_h - height * scale) / 2);
  cairo_scale(cr, scale, scale);
  poppler_page_render_for_printing(page, cr);
  cairo_restore(cr);
}

int run(const Options& options) {
  g_autoptr(GError) error = nullptr;
  g_autofree char* cwd = g_get_current_dir();
  g_autofree char* absolute = g_path_is_absolute(options.file.c_str())
                                  ? g_strdup(options.file.c_str())
                                  : g_build_filename(cwd, options.file.c_str(), nullptr);
  g_autofree char* uri = g_filename_to_uri(absolute, nullptr, &error);
  if (!uri) {
    std::fprintf(stderr, "SumatraPDF: %s\n", error->message);
    return 1;
  }
  Owned<PopplerDocument> document(poppler_document_new_from_file(uri, nullptr, &error));
  if (!document) {
    std::fprintf(stderr, "SumatraPDF: cannot open %s: %s\n", options.file.c_str(), error->message);
    return 1;
  }
  if (!options.print_dialog) {
    std::fprintf(stderr, "SumatraPDF: only -print-dialog is supported\n");
    return 2;
  }

  Job job{document.get()};
  g_autoptr(GtkPrintOperation) op = gtk_print_operation_new();
  g_autofree char* base = g_path_get_basename(options.file.c_str());
  gtk_print_operation_set_job_name(op, base);
  gtk_print_operation_set_embed_page_setup(op, TRUE);
  g_signal_connect(op, "begin-print", G_CALLBACK(begin_print), &job);
  g_signal_connect(op, "draw-page", G_CALLBACK(draw_page), &job);
  // The sheets are A4: ask for A4 paper whatever the queue's default is, drawn at its size (no
  // margins, no fitting, by us or by CUPS), so that a sheet prints as it was made.
  g_autoptr(GtkPaperSize) paper = gtk_paper_size_new(GTK_PAPER_NAME_A4);
  g_autoptr(GtkPageSetup) setup = gtk_page_setup_new();
  gtk_page_setup_set_paper_size_and_default_margins(setup, paper);
  gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_PORTRAIT);
  gtk_print_operation_set_default_page_setup(op, setup);
  gtk_print_operation_set_use_full_page(op, TRUE);
  gtk_print_operation_set_unit(op, GTK_UNIT_POINTS);
  g_autoptr(GtkPrintSettings) settings = gtk_print_settings_new();
  gtk_print_settings_set_paper_size(settings, paper);
  gtk_print_settings_set_orientation(settings, gtk_page_setup_get_orientation(setup));
  gtk_print_settings_set_scale(settings, 100.0);
  // Handed to CUPS as job options, as `lp -o media=A4 -o fit-to-page=false` would.
  gtk_print_settings_set(settings, "cups-media", gtk_paper_size_get_ppd_name(paper));
  gtk_print_settings_set(settings, "cups-fit-to-page", "false");
  gtk_print_settings_set(settings, "cups-print-scaling", "none");
  // The dialog selects this printer once its backend lists it; an unknown name leaves its default.
  if (!options.printer.empty()) gtk_print_settings_set_printer(settings, options.printer.c_str());
  gtk_print_operation_set_print_settings(op, settings);

  const GtkPrintOperationResult result =
      gtk_print_operation_run(op, GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG, nullptr, &error);
  if (result == GTK_PRINT_OPERATION_RESULT_ERROR) {
    std::fprintf(stderr, "SumatraPDF: printing failed: %s\n", error ? error->message : "unknown");
    return 1;
  }
  const bool cancelled = result == GTK_PRINT_OPERATION_RESULT_CANCEL;
  std::printf("SumatraPDF: %s\n", cancelled ? "cancelled" : "printed");
  std::fflush(stdout);
  return cancelled ? printing::kViewerCancelledExitCode : 0;
}

}  // namespace
}  // namespace mirelo::viewer

int main(int argc, char** argv) {
  // The dialog belongs to the window that asked for it: when the host goes (its window closed
  // while the dialog was open), the dialog goes too instead of staying behind on its own.
  const pid_t parent = getppid();
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) return mirelo::printing::kViewerCancelledExitCode;
  mirelo::viewer::Options options;
  if (!mirelo::viewer::parse(argc, argv, options)) {
    std::fprintf(stderr, "usage: SumatraPDF -silent -print-dialog [-print-to <printer>] <file.pdf> -exit-when-done\n");
    return 2;
  }
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "SumatraPDF: cannot open the display\n");
    return 1;
  }
  return mirelo::viewer::run(options);
}
