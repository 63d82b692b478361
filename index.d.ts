// Types of the package's exports. The namespaces gain their functions as they are built.

/** Header names as written, each with one string value. */
export type HeaderRecord = Record<string, string>;

/** Any value that JSON can hold; an object's `toJSON` is honoured, as by `JSON.stringify`. */
export type JsonValue = null | boolean | number | bigint | string | Date | JsonValue[] | { [key: string]: JsonValue | undefined };

/**
 * What a resolver answers with. A status outside 100 to 999 leaves the mock's own; the body is taken from
 * `bodyBytes`, else `bodyJson` (compact JSON text), else `body`.
 */
export interface HandlerResponse {
  status?: number;
  statusText?: string;
  headers?: HeaderRecord;
  body?: string;
  bodyJson?: JsonValue;
  bodyBytes?: Uint8Array;
}

/** The status, status text and headers that the `HttpResponse` builders take. */
export interface HandlerResponseInit {
  status?: number;
  statusText?: string;
  headers?: HeaderRecord;
}

/** Options of the handler factories. */
export interface RequestHandlerOptions {
  /** Answer one request, then stay disabled until restored. */
  once?: boolean;
}

/**
 * A resolver: undefined or null passes the request on to the next mock. The servers need a promise (an async
 * function); `matchRequest` also takes a plain value.
 */
export type Resolver<Info> = (info: Info) => HandlerResponse | null | undefined | Promise<HandlerResponse | null | undefined>;

/** A path in the handler syntax ("/users/:id", "/files/:path*", "/api/*", "*", or an absolute URL), or a RegExp. */
export type HandlerPath = string | RegExp | { source: string; flags?: string };

export type HttpFactory = (path: HandlerPath, resolver: Resolver<RequestInfo>, options?: RequestHandlerOptions | null) => RequestHandler;

export interface HttpNamespace {
  get: HttpFactory;
  post: HttpFactory;
  put: HttpFactory;
  patch: HttpFactory;
  delete: HttpFactory;
  head: HttpFactory;
  options: HttpFactory;
  /** Any method. */
  all: HttpFactory;
}

export type GraphqlFactory = (
  operationName: string | RegExp | { source: string; flags?: string },
  resolver: Resolver<GraphQlRequestInfo>,
  options?: RequestHandlerOptions | null,
  endpoint?: string | null,
) => RequestHandler;

export interface GraphqlNamespace {
  query: GraphqlFactory;
  mutation: GraphqlFactory;
  /** Every GraphQL request. */
  operation(resolver: Resolver<GraphQlRequestInfo>, options?: RequestHandlerOptions | null, endpoint?: string | null): RequestHandler;
}

export interface HttpResponseNamespace {
  json(value: JsonValue, init?: HandlerResponseInit | null): HandlerResponse;
  text(body: string, init?: HandlerResponseInit | null): HandlerResponse;
  xml(body: string, init?: HandlerResponseInit | null): HandlerResponse;
  html(body: string, init?: HandlerResponseInit | null): HandlerResponse;
  arrayBuffer(bytes: Uint8Array, init?: HandlerResponseInit | null): HandlerResponse;
  /** 302 unless a status is given. */
  redirect(url: string, status?: number | null): HandlerResponse;
  /** A simulated network error. */
  error(): HandlerResponse;
}

/** One event of a `ws.handler` connection, as its listener receives it. */
export type WsEvent =
  | {
      type: 'connection';
      connectionId: string;
      /** "ws://", the request's host (or "localhost") and its path and query. */
      url: string;
      params: Record<string, string | string[]>;
      /** The subprotocols the client offered, in its order; the first is accepted. */
      protocols: string[];
      client: WebSocketClientHandle;
      server: WebSocketServerHandle;
    }
  | { type: 'message'; connectionId: string; data: string | Uint8Array }
  | { type: 'close'; connectionId: string; code: number; reason: string }
  | { type: 'server-open'; connectionId: string }
  | { type: 'server-message'; connectionId: string; data: string | Uint8Array }
  | { type: 'server-error'; connectionId: string; message: string }
  | { type: 'server-close'; connectionId: string };

/**
 * Answers each event; must be async. `true` means the listener dealt with it. `false` passes a client message on to
 * the real server (when connected), a real server's message on to the client, and on `server-close` closes the client
 * with 1000. A listener that fails closes the client with 1011.
 */
export type WsListener = (event: WsEvent) => Promise<boolean>;

export interface WsNamespace {
  /**
   * A WebSocket mock on a path in the handler path syntax, a `RegExp`, or an absolute ws:// or wss:// URL, which is
   * both the `host` the requests must carry and the real server that `server.connect()` dials.
   */
  handler(url: string | RegExp, listener: WsListener): RequestHandler;
}
export interface WorldNamespace {}
export interface FakeNamespace {}
/** Options of `services.serve`. */
export interface ServeOptions {
  /** One collection file to load, beside `mocksDir`. */
  mockFile?: string;
  /** The mocks directory; else `MOCKS_DIR`, else "mocks/collections". */
  mocksDir?: string;
  /** Default "127.0.0.1". */
  host?: string;
  /** Default 3006; 0 takes any free port. */
  port?: number;
  /** Answer every OPTIONS request and allow every origin. */
  cors?: boolean;
  /** Explain the near misses in the 404 report (default true). */
  explainUnmatched?: boolean;
  /** Accepted for compatibility; nothing is logged. */
  verbose?: boolean;
  /** Reload the mocks directory as its files change. */
  watch?: boolean;
}

export interface ServicesNamespace {
  /** Serves a mocks directory until the process ends. */
  serve(options?: ServeOptions): Promise<{ port: number; url: string }>;
}

export declare const http: HttpNamespace;
export declare const graphql: GraphqlNamespace;
export declare const HttpResponse: HttpResponseNamespace;
export declare const ws: WsNamespace;

/** One event as `SseClientHandle.send` takes it. */
export interface SseMessagePayload {
  /** Must not contain a line break. */
  id?: string;
  /** Must not contain a line break. */
  event?: string;
  /** A string is sent as it is; any other JSON value as compact JSON; null or none as empty data. */
  data?: JsonValue;
  /** The reconnection time in milliseconds. */
  retry?: number;
}

/**
 * A Server-Sent Events mock answering GET on `path`. For each request the resolver gets the request and a client
 * handle; the stream stays open, whatever the resolver returns, until the handle closes or fails it, the client
 * leaves or the mock is removed. The resolver must be async.
 */
export declare function sse(
  path: HandlerPath,
  resolver: (info: RequestInfo, client: SseClientHandle) => Promise<unknown>,
  options?: RequestHandlerOptions | null,
): RequestHandler;
export declare const world: WorldNamespace;
export declare const fake: FakeNamespace;
export declare const services: ServicesNamespace;

/** One answer of `matchRequest`. */
export interface MatchedResponse {
  status: number;
  headers: HeaderRecord;
  body: Uint8Array;
  mockId: string;
  statusText?: string;
}

export interface MockMatchCount {
  mockId: string;
  count: number;
}

/** One WebSocket mock that `matchWsConnections` finds. */
export interface WsConnectionMatch {
  mockId: string;
  params: Record<string, string | string[]>;
}

/** One mock as `listHandlers` shows it. */
export interface HandlerInfo {
  id: string;
  /** Empty when the mock takes every method. */
  methods: string[];
  enabled: boolean;
  matchCount: number;
  kind?: 'websocket';
  pattern?: string;
  header?: string;
}

/** One engine instance: a mock registry, its matcher and a local HTTP server. */
export declare class TarnwhiskServer {
  constructor();

  /** The port of the local server; null while none is bound. */
  readonly port: number | null;
  /** Whether a local server listens. */
  readonly isRunning: boolean;
  /** Every mock, enabled or not. */
  readonly mockCount: number;
  /** Whether some enabled mock reads request bodies. */
  readonly needsRequestBody: boolean;
  /** Whether some enabled mock reads request headers. */
  readonly needsRequestHeaders: boolean;

  /** Adds one mock in the mock-file format, replacing a mock of the same id; gives its id. */
  addMock(mock: object): Promise<string>;
  /** Loads the collection files directly inside a directory; a missing directory loads nothing. */
  loadMocks(directory: string): Promise<number>;
  /** Loads one collection file. */
  loadMockFile(path: string): Promise<number>;
  removeMock(id: string): boolean;
  matchCount(id: string): number;
  /** Counts since the last reset, highest first, then by id. */
  matchCounts(): MockMatchCount[];
  resetMatchCounts(): void;

  /**
   * Serves the mocks over HTTP on 127.0.0.1, on the port given or a free one; gives the server's URL. A server that
   * only listens does not keep Node's event loop alive.
   */
  listen(port?: number | null): Promise<string>;
  /** Stops the local server once its listener is closed; open connections are not waited for. */
  close(): Promise<void>;

  /** Registers handlers above default mocks, under the runtime scope. */
  use(handlers: RequestHandler[]): void;
  /** Registers handlers as their factories built them. */
  useHandlers(handlers: RequestHandler[]): void;
  listHandlers(): HandlerInfo[];
  /** Removes every mock whose id begins with "handler:". */
  resetHandlers(): void;
  /** Removes the handlers of `use`, then restores used once mocks. */
  resetRuntimeHandlers(): void;
  /** Enables again every once mock that has answered. */
  restoreHandlers(): void;

  /**
   * The WebSocket mocks, scripted or handler-driven, that a connection to `url` (ws:// or wss:// URL, path or
   * authority) would reach, in matching order. Opens nothing and counts nothing.
   */
  matchWsConnections(url: string): WsConnectionMatch[];
  /** Answers a request in process: null when no mock answers. */
  matchRequest(
    method: string,
    url: string,
    query?: string | null,
    headers?: HeaderRecord | null,
    body?: string | Uint8Array | null,
    requestId?: string | null,
    exclude?: string[] | null,
  ): Promise<MatchedResponse | null>;
}

// Instances of the classes below are made by the module only; `new` throws.

/** A mock defined in code, waiting to be installed on a server. */
export declare class RequestHandler {
  private constructor();
  /** The mock id; null once a server has taken the handler. */
  readonly id: string | null;
  /** What the handler matches, for display. */
  readonly pattern: string | null;
}
/** What a resolver receives about a request. */
export declare class RequestInfo {
  private constructor();
  readonly cookies: Record<string, string>;
  readonly params: Record<string, string | string[]>;
  /** A new fetch `Request` at each read. */
  readonly request: Request;
  readonly requestId: string;
}
/** What a GraphQL resolver receives about a request. */
export declare class GraphQlRequestInfo {
  private constructor();
  readonly cookies: Record<string, string>;
  readonly operationName: string | null;
  readonly query: string | null;
  readonly request: Request;
  readonly requestId: string;
  readonly variables: unknown;
}
/** The client side of a mocked WebSocket connection. */
export declare class WebSocketClientHandle {
  private constructor();
  /** The connection's id, as in its events. */
  readonly id: string;
  /** The connection's URL, as in its connection event. */
  readonly url: string;
  /** Sends a text or binary message. Does nothing once the connection has ended. */
  send(data: string | Uint8Array): void;
  /** Closes the connection; the code must lie in 1000 to 4999 (default 1000). */
  close(code?: number | null, reason?: string | null): void;
}
/** The upstream side of a relayed WebSocket connection. */
export declare class WebSocketServerHandle {
  private constructor();
  /** Dials the mock's ws:// or wss:// URL; throws for a mock made with a path or a RegExp. */
  connect(): void;
  /** Sends a message to the real server; dropped while none is connected. */
  send(data: string | Uint8Array): void;
  /** Drops the connection to the real server, without an event; `connect` may dial again. */
  close(): void;
}
/** The client of a mocked Server-Sent Events stream. */
export declare class SseClientHandle {
  private constructor();
  /** Queues one event; throws for an `id` or `event` with a line break. */
  send(payload: SseMessagePayload): void;
  /** Ends the stream after what was queued. */
  close(): void;
  /** Cuts the stream off after what was queued. */
  error(): void;
}
