// The GraphQL endpoint of a `serve: graphql` mock: GraphQL over HTTP POST, answered by executing each request on the
// schema served from the world.
//
// The endpoint is the serve mock's own definition with its matcher and response rewritten; everything else the mock
// says (its URL, priority, scope, delay, response headers) stays. Requests are executed on the compute pool,
// any number at once, while their workers go on serving, except brief ones of single records, which cost less than
// the hand-over; the handler keeps nothing between them.

#pragma once

#include <memory>

#include "schemas/bind/graphql/schema.h"
#include "types/mock_definition.h"
#include "types/request_context.h"

namespace tarnwhisk::schemas::emit {

// POST when the mock names no method; when it has no GraphQL criterion, every GraphQL request and any other body that
// no other mock answers; and a response of status 200 whose body the handler writes, as JSON unless the mock sets its
// own "content-type".
void bind_graphql(types::MockDefinition& definition, std::shared_ptr<const bind::graphql::GraphQLBackend> backend);

// One request: its body read as a GraphQL request and executed, with the request's credential. A body that is no
// GraphQL request is answered 400 with {"errors":[{"message": …}]}; everything the executor reports is 200.
types::DynamicResponse answer_graphql(const bind::graphql::GraphQLBackend& backend,
                                      const types::RequestContext& request);

}  // namespace tarnwhisk::schemas::emit
