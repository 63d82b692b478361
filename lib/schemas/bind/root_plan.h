// What one served operation does with the world: read a record, list records, create, write or delete one, read the
// record of the authenticated viewer, or answer from its declared response alone. The REST binding and the GraphQL
// root fields share it; only GraphQL lists carry a connection.

#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/world/model.h"

namespace tarnwhisk::schemas::bind {

struct RootPlan {
  // Read the record addressed by the path parameter `key_param`.
  struct Item {
    std::vector<std::string> variants;  // The members of a one-of body; `entity` is the first.
    std::string entity;
    std::string key_param;
    std::optional<std::string> response_wrapper;
  };
  struct List {
    std::vector<std::string> variants;
    std::string entity;
    std::optional<std::string> response_wrapper;  // The member of the declared answer that holds the list.
    std::optional<core::world::ConnectionShape> connection;
    // The list argument that names the records to answer by their keys, one entry each (GraphQL's `nodes(ids:)`).
    std::optional<std::string> keys_param;
  };
  struct Create {
    std::optional<std::string> request_wrapper;
    std::optional<std::string> response_wrapper;
    std::string entity;
    // The entity types a create of an interface or a union chooses from.
    std::vector<std::string> variants;
  };
  // A replace for PUT, an update for every other method.
  struct Write {
    std::optional<std::string> request_wrapper;
    std::optional<std::string> response_wrapper;
    std::string entity;
    std::string key_param;
    // The entity types a write through an interface or a union finds the record among.
    std::vector<std::string> variants;
  };
  struct Delete {
    std::optional<std::string> response_wrapper;
    std::string entity;
    std::string key_param;
    std::vector<std::string> variants;
  };
  struct Viewer {
    std::vector<std::string> variants;
    std::string entity;
    std::optional<std::string> response_wrapper;
  };
  struct Declared {};
  std::variant<Item, List, Create, Write, Delete, Viewer, Declared> form;

  // The entity type the plan serves; empty for `Declared`.
  const std::string& entity() const;
  // The types an answer tries in order, a create chooses from, or a write finds its record among: the variants, else
  // the entity alone.
  std::vector<std::string> candidates() const;
  // The variants of the forms that have them; null for the others.
  std::vector<std::string>* variants();
  // The member of the declared answer that holds the record or list, where the plan has one.
  const std::optional<std::string>& response_wrapper() const;
};

}  // namespace tarnwhisk::schemas::bind
