#include "template/prototype.h"

#include "core/machines.h"
#include "core/persistence.h"
#include "template/fake_functions.h"
#include "template/filters.h"
#include "template/get_random.h"
#include "template/graphql_helpers.h"
#include "template/machine.h"
#include "template/store.h"
#include "template/world_functions.h"

namespace tarnwhisk::templates {
namespace {

// The groups in the order in which one would override another, were two names ever to collide. The fake-data
// functions belong after the own filters, the machine and entity functions after the store functions.
jinja::Environment new_prototype() {
  jinja::Environment environment = jinja::Environment::standard();
  add_get_random(environment);
  add_own_filters(environment);
  add_fake_functions(environment);
  add_store_functions(environment, core::global_persistence_store());
  add_machine_functions(environment, core::global_machines());
  add_world_functions(environment);
  add_graphql_helpers(environment);
  return environment;
}

}  // namespace

const std::shared_ptr<const jinja::Environment>& prototype() {
  static const auto* const built =
      new std::shared_ptr<const jinja::Environment>(std::make_shared<const jinja::Environment>(new_prototype()));
  return *built;
}

}  // namespace tarnwhisk::templates
