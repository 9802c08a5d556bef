/*
 * Routes a named command to its body and turns the outcome into exactly one resolve or reject on
 * the call's reply. Arguments are read first, and the first one that fails is answered with its
 * own error, so no body runs on partial input. The greeting is computed here; the other commands
 * go through the replaceable function table, and the handler built at the end owns that table and
 * the application details.
 */
#include "dispatcher.h"

#include "args.h"

namespace mirelo::native {

namespace {

void answer(shell::Reply& reply, Result<std::string> r) {
  if (r) {
    reply.resolve(shell::Json(std::move(r.value())));
  } else {
    reply.reject(r.error());
  }
}

// The JSON goes out as finished text, which keeps the members in the order the body inserted them.
// The replace handler matters: with the default one, a string holding invalid UTF-8 would make
// dump throw instead of producing an answer.
void answer(shell::Reply& reply, Result<nlohmann::ordered_json> r) {
  if (r) {
    reply.resolve_json_text(r.value().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  } else {
    reply.reject(r.error());
  }
}

}  // namespace

// The entries are matched to the struct's fields by position. The two print bodies have the same
// signature, so swapping them would still compile.
CommandBodies system_command_bodies() {
  return CommandBodies{
      &print_pdf, &print_pdf_native_dialog, &open_pdf_external, &list_printers, &get_device_id, &get_device_info,
  };
}

std::string greet(const std::string& name) {
  return "Hello, " + name + "! You've been greeted from the native host.";
}

// True means the name was recognised and the call answered, even if the answer is a rejection. On
// false the reply is untouched and still needs an answer from the caller.
bool dispatch(shell::Invocation& call, const CommandBodies& bodies, const AppInfo& app) {
  const std::string& cmd = call.command;
  shell::Reply& reply = *call.reply;
  if (cmd == "greet") {
    auto name = read_string(call, cmd, "name");
    if (!name) {
      reply.reject(name.error());
    } else {
      reply.resolve(shell::Json(greet(name.value())));
    }
  } else if (cmd == "print_pdf") {
    auto path = read_string(call, cmd, "path");
    if (!path) {
      reply.reject(path.error());
      return true;
    }
    auto printer = read_optional_string(call, cmd, "printer");
    if (!printer) {
      reply.reject(printer.error());
      return true;
    }
    answer(reply, bodies.print_pdf(path.value(), printer.value()));
  } else if (cmd == "print_pdf_native_dialog") {
    auto path = read_string(call, cmd, "path");
    if (!path) {
      reply.reject(path.error());
      return true;
    }
    auto printer = read_optional_string(call, cmd, "printer");
    if (!printer) {
      reply.reject(printer.error());
      return true;
    }
    answer(reply, bodies.print_pdf_native_dialog(path.value(), printer.value()));
  } else if (cmd == "open_pdf_external") {
    auto path = read_string(call, cmd, "path");
    if (!path) {
      reply.reject(path.error());
      return true;
    }
    answer(reply, bodies.open_pdf_external(path.value()));
  } else if (cmd == "list_printers") {
    answer(reply, bodies.list_printers());
  } else if (cmd == "get_device_id") {
    answer(reply, bodies.get_device_id(app));
  } else if (cmd == "get_device_info") {
    answer(reply, bodies.get_device_info(app));
  } else {
    return false;
  }
  return true;
}

// The lambda holds its own copies, so the handler may outlive the arguments given here.
shell::CommandHandler make_dispatcher(CommandBodies bodies, AppInfo app) {
  return [bodies = std::move(bodies), app = std::move(app)](shell::Invocation& call) {
    return dispatch(call, bodies, app);
  };
}

}  // namespace mirelo::native
