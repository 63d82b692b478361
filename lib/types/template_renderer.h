// How response generation reaches the template engine, which lives on a higher layer and installs itself here.
// Until one is installed, a template body cannot be rendered and says so.

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "error/error.h"
#include "types/request_context.h"

namespace tarnwhisk::types {

class TemplateRenderer {
 public:
  virtual ~TemplateRenderer() = default;

  // Renders `text` on the calling thread's engine. `hash` is the cache hash stored with the template at compilation.
  virtual Result<std::string> render(std::string_view text, std::uint64_t hash,
                                     const RequestContext& context) const = 0;
};

// Process-wide; safe to call while other threads render.
void install_template_renderer(std::shared_ptr<const TemplateRenderer> renderer);
std::shared_ptr<const TemplateRenderer> installed_template_renderer();

}  // namespace tarnwhisk::types
