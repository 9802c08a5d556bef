/*
 * Each setter stores its argument in the builder or in the router it owns, and build() checks the
 * configuration, moves that router into the GTK application and then runs the setup step on it.
 */
#include "shell/app/builder.h"

#include "shell/app/application.h"

namespace mirelo::shell {

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  router_->add_plugin(std::move(plugin));
  return *this;
}

Builder& Builder::setup(SetupStep step) {
  setup_ = std::move(step);
  return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
  router_->set_handler(std::move(handler));
  return *this;
}

Builder& Builder::access_check(AccessCheck check) {
  router_->set_access_check(std::move(check));
  return *this;
}

Builder& Builder::options(ShellOptions options) {
  options_ = options;
  return *this;
}

Result<std::unique_ptr<Application>> Builder::build(config::AppConfig config) {
  if (Status s = config::validate_config(config); !s) return make_error(s.error());
  auto app = create_gtk_application(std::move(config), std::move(router_), options_);
  // The router was moved away even when creation failed, so a new one keeps router() and later
  // setter calls from dereferencing null.
  router_ = std::make_unique<Router>();
  if (!app) return make_error(app.error());
  if (setup_) {
    if (Status s = setup_(*app.value()); !s) return make_error("setup failed: " + s.error());
  }
  return std::move(app.value());
}

}  // namespace mirelo::shell
