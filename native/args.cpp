/*
 * Turns one named argument of a call into a string, or into an error text naming the key and the
 * command. Both readers share a lookup with three outcomes: an error for a bytes payload, a null
 * pointer for an absent key, or a pointer to the JSON value. The required reader makes the null
 * pointer an error, the optional one makes it an empty result, and both check the type before
 * copying the string out.
 */
#include "args.h"

namespace mirelo::native {

namespace {

std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (auto p : parts) out += p;
  return out;
}

// The key's value; nothing when absent (a body that is no object has no keys).
Result<const shell::Json*> lookup(const shell::Invocation& call, std::string_view command, std::string_view key) {
  // Tested first, so a bytes payload is an error even for an optional key.
  if (call.is_raw()) {
    return make_error(invalid_args(
        key, command,
        cat({"command ", command, " expected a value for key ", key, " but the IPC call used a bytes payload"})));
  }
  const shell::Json* body = call.json();
  // Success with a null pointer means absent, so callers test the Result first and then the
  // pointer.
  if (!body || !body->is_object()) return static_cast<const shell::Json*>(nullptr);
  auto it = body->find(std::string(key));
  if (it == body->end()) return static_cast<const shell::Json*>(nullptr);
  // Points into the call's JSON body without copying, so it must not outlive that body.
  return &*it;
}

}  // namespace

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  return cat({"invalid args `", key, "` for command `", command, "`: ", reason});
}

std::string json_type_error(const shell::Json& found, std::string_view expected) {
  std::string what;
  switch (found.type()) {
    case shell::Json::value_t::null: what = "null"; break;
    case shell::Json::value_t::boolean: what = cat({"boolean `", found.get<bool>() ? "true" : "false", "`"}); break;
    case shell::Json::value_t::number_integer:
    case shell::Json::value_t::number_unsigned: what = "integer `" + found.dump() + "`"; break;
    case shell::Json::value_t::number_float: {
      std::string n = found.dump();
      // Keeps a float distinguishable from an integer: a dump of 5 becomes 5.0, while 1e+30 is
      // left as it is.
      if (n.find_first_of(".eE") == std::string::npos) n += ".0";
      what = "floating point `" + n + "`";
      break;
    }
    // dump adds the quotes and escapes, so no backquotes are put around it.
    case shell::Json::value_t::string: what = "string " + found.dump(); break;
    case shell::Json::value_t::array: what = "sequence"; break;
    case shell::Json::value_t::object: what = "map"; break;
    default: what = "bytes"; break;
  }
  return cat({"invalid type: ", what, ", expected ", expected});
}

Result<std::string> read_string(const shell::Invocation& call, std::string_view command, std::string_view key) {
  auto v = lookup(call, command, key);
  if (!v) return make_error(v.error());
  if (!v.value()) {
    return make_error(invalid_args(key, command, cat({"command ", command, " missing required key ", key})));
  }
  // A JSON null also lands here, as "invalid type: null, expected a string"; only the optional
  // reader accepts null.
  if (!v.value()->is_string()) return make_error(invalid_args(key, command, json_type_error(*v.value(), "a string")));
  return v.value()->get<std::string>();
}

Result<std::optional<std::string>> read_optional_string(const shell::Invocation& call, std::string_view command,
                                                        std::string_view key) {
  auto v = lookup(call, command, key);
  if (!v) return make_error(v.error());
  if (!v.value() || v.value()->is_null()) return std::optional<std::string>{};
  if (!v.value()->is_string()) return make_error(invalid_args(key, command, json_type_error(*v.value(), "a string")));
  return std::optional<std::string>(v.value()->get<std::string>());
}

}  // namespace mirelo::native
