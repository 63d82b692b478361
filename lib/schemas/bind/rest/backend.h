// Binding the operations of one OpenAPI document to the world. Every operation binds: one that cannot be related to
// an entity type answers from its declared response alone.

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "schemas/bind/rest/binding.h"
#include "schemas/operation_table.h"

namespace tarnwhisk::schemas::bind::rest {

// The switches of a `serve:` mock.
struct Behaviour {
  bool conditional = false;
  bool soft_delete = false;
  bool problem_json = false;
  std::uint64_t replica_lag = 0;
  bool idempotency = false;
};

struct RestBackend {
  std::vector<SharedOperation> operations;  // In the table's order.
  std::shared_ptr<Coverage> coverage;

  // Reads the table, the world's entity graph of this moment and its viewer setting. Never fails.
  static RestBackend build_with(const OperationTable& table, const std::shared_ptr<core::world::World>& world,
                                const Behaviour& behaviour);
};

}  // namespace tarnwhisk::schemas::bind::rest
