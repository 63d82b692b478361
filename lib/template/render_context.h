// What a render sees of the request, and the seeded stream it draws from.
//
// A template reads the request through variables: `method`, `uri`, `path`, `captures`, `query`, `headers`, `body`,
// `body_json` and `vars`, each present only when the request has it (an empty map is absent, an empty body is not).
// A repeatable path parameter, which handler mocks capture as "__rp" and its name, stands under its bare name. A
// template reaches the store, the machines and the world through functions only. Both are made afresh for every render.

#pragma once

#include "fake_data/rng.h"
#include "jinja/template.h"
#include "types/request_context.h"

namespace tarnwhisk::templates {

jinja::Context build_template_context(const types::RequestContext& request);

// Under a global seed, installs the stream of the next render on this thread until the scope ends; each call takes the
// next number of the one render counter of the process. Unseeded, an unarmed scope that changes nothing: the render
// then draws from whatever stream the thread has.
fake_data::SeedScope seed_scope();

}  // namespace tarnwhisk::templates
