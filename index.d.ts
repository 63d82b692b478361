// Types of the package's exports. The namespaces gain their functions as they are built.

export interface HttpNamespace {}
export interface GraphqlNamespace {}
export interface HttpResponseNamespace {}
export interface WsNamespace {}
export interface WorldNamespace {}
export interface FakeNamespace {}
export interface ServicesNamespace {}

export declare const http: HttpNamespace;
export declare const graphql: GraphqlNamespace;
export declare const HttpResponse: HttpResponseNamespace;
export declare const ws: WsNamespace;
export declare const world: WorldNamespace;
export declare const fake: FakeNamespace;
export declare const services: ServicesNamespace;

/** One engine instance: a mock registry, its matcher and a local HTTP server. */
export declare class TarnwhiskServer {
  constructor();
}

// Instances of the classes below are made by the module only; `new` throws.

/** A mock defined in code, waiting to be installed on a server. */
export declare class RequestHandler {
  private constructor();
}
/** What a resolver receives about a request. */
export declare class RequestInfo {
  private constructor();
}
/** What a GraphQL resolver receives about a request. */
export declare class GraphQlRequestInfo {
  private constructor();
}
/** The client side of a mocked WebSocket connection. */
export declare class WebSocketClientHandle {
  private constructor();
}
/** The upstream side of a relayed WebSocket connection. */
export declare class WebSocketServerHandle {
  private constructor();
}
/** The client of a mocked Server-Sent Events stream. */
export declare class SseClientHandle {
  private constructor();
}
