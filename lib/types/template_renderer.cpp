/*
 * Keeps the one process-wide template renderer behind a mutex.
 */
#include "types/template_renderer.h"

#include <mutex>

namespace tarnwhisk::types {
namespace {

struct Installed {
  std::mutex mutex;
  std::shared_ptr<const TemplateRenderer> renderer;
};

Installed& installed() {
  // Never deleted, so calls made during static destruction still find it.
  static auto* const state = new Installed;
  return *state;
}

}  // namespace

void install_template_renderer(std::shared_ptr<const TemplateRenderer> renderer) {
  std::scoped_lock lock(installed().mutex);
  installed().renderer = std::move(renderer);
}

std::shared_ptr<const TemplateRenderer> installed_template_renderer() {
  std::scoped_lock lock(installed().mutex);
  // The copy keeps a renderer alive through its caller's use even if another is installed
  // meanwhile.
  return installed().renderer;
}

}  // namespace tarnwhisk::types
