// Types of the package's exports. The namespaces gain their functions as they are built.

/** Header names as written, each with one string value. */
export type HeaderRecord = Record<string, string>;

/**
 * Any value that JSON can hold; an object's `toJSON` is honoured, as by `JSON.stringify`. A generic helper over
 * `T extends JsonValue` may hand its values to every function of the module that takes JSON.
 */
export type JsonValue =
  | null
  | boolean
  | number
  | bigint
  | string
  | Date
  | { toJSON(key: string): unknown }
  | readonly JsonValue[]
  | { readonly [key: string]: JsonValue | undefined };

/** A value as JSON text reads back: what the module hands over of a request's JSON. */
export type JsonData = null | boolean | number | string | JsonData[] | { [key: string]: JsonData };

/**
 * `T` itself when the module can write every value of it as JSON, so that interfaces and the records of `world` are
 * taken as they are typed; otherwise `T` with `never` where JSON cannot hold a value. JSON holds null, booleans,
 * finite numbers, BigInts, strings, arrays of JSON values, and objects whose members are JSON values or undefined
 * (left out); an object with a `toJSON` method is written as what that method answers, and symbol keys are not
 * written. A function, a symbol or an undefined array item fails, and so does an undefined value itself. A type with
 * methods is refused too, although the module writes an instance of it as its own enumerable fields (a `Map` as
 * `{}`): give such a class a `toJSON`. A value typed `unknown` or `any` is checked when it is written.
 *
 * A generic parameter typed `T & Json<T>` is a `JsonValue`, so a helper may take one and hand it on, and with
 * `T extends object` it may write it to the world. A member or an item typed by a generic `T extends JsonValue`, as in
 * an `interface ApiResponse<T> { data: T }`, is a JSON value as it stands.
 */
// Distributed over `T`, so that TypeScript bounds `Json<T>` of a generic `T` by `Json` of its constraint: that is what
// lets `T & Json<T>` with `T extends object` pass as a record of JSON members.
export type Json<T> = T extends unknown ? (unknown extends T ? any : KnownJson<T>) : never;

/**
 * `Json<T>` of a `T` that is neither `unknown` nor `any`. Each member and item may be a JSON value as it is typed
 * (`T[K] & JsonValue`), which a generic one is, or else is checked in turn.
 */
type KnownJson<T> = T extends JsonValue
  ? T
  : T extends ((...args: never[]) => unknown) | symbol | undefined
    ? never
    : T extends readonly unknown[]
      ? { [K in keyof T]: (T[K] & JsonValue) | Json<T[K]> }
      : T extends object
        ? { [K in keyof T as K extends symbol ? never : K]: (T[K] & JsonValue) | JsonMember<T[K]> }
        : never;

/** A member of an object that JSON holds: a JSON value, or undefined, which leaves the member out. */
export type JsonMember<T> = T extends undefined ? T : Json<T>;

/** An object that JSON can hold, as `Json` checks it, and not an array. */
export type JsonObject<T> = T extends readonly unknown[] ? never : Json<T>;

/** An object of JSON members, as a generic helper over JSON objects types it. */
export type JsonRecord = { readonly [key: string]: JsonValue | undefined };

/**
 * An object typed by an interface, whose members TypeScript does not hold against `JsonValue` outside a generic call:
 * a hand-written record's `bodyJson` takes one as it stands, and the module checks its members as it writes them.
 * A function is refused. `HttpResponse.json` checks an interface's members as it is typed.
 */
export type JsonInterface = object & { apply?: never; bind?: never; call?: never };

/**
 * What a resolver answers with. A status is a whole number from 0 to 4294967295, and one outside 100 to 999 leaves
 * the mock's own; the body is taken from `bodyBytes`, else `bodyJson` (compact JSON text), else `body`.
 */
export interface HandlerResponse {
  status?: number;
  statusText?: string;
  headers?: HeaderRecord;
  body?: string;
  bodyJson?: JsonValue | JsonInterface;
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
 * A resolver: answers with a record (most easily one of `HttpResponse`), or undefined or null to pass the request on
 * to the next mock; either at once or through a promise or another thenable. Any other answer, a fetch `Response` or
 * a number, fails.
 */
export type Resolver<Info> = (info: Info) => ResolverAnswer | PromiseLike<ResolverAnswer>;

/** What a resolver may answer: a response record, or nothing to pass the request on. */
export type ResolverAnswer = HandlerResponse | null | undefined | void;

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

/**
 * `Variables` names the type of the operation's variables as the resolver sees them; the module does not check it
 * against the request.
 */
export type GraphqlFactory = <Variables = JsonData>(
  operationName: string | RegExp | { source: string; flags?: string },
  resolver: Resolver<GraphQlRequestInfo<Variables>>,
  options?: RequestHandlerOptions | null,
  endpoint?: string | null,
) => RequestHandler;

export interface GraphqlNamespace {
  query: GraphqlFactory;
  mutation: GraphqlFactory;
  /** Every GraphQL request. */
  operation<Variables = JsonData>(
    resolver: Resolver<GraphQlRequestInfo<Variables>>,
    options?: RequestHandlerOptions | null,
    endpoint?: string | null,
  ): RequestHandler;
}

export interface HttpResponseNamespace {
  /**
   * `value` as compact JSON text, with the content type application/json. A value typed `unknown` or `any` is checked
   * when it is written.
   */
  json(value: JsonValue, init?: HandlerResponseInit | null): HandlerResponse;
  json<T>(value: T & Json<T>, init?: HandlerResponseInit | null): HandlerResponse;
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
 * Answers each event, at once or through a promise. `true` means the listener dealt with it. `false` passes a client
 * message on to the real server (when connected), a real server's message on to the client, and on `server-close`
 * closes the client with 1000. A listener that fails closes the client with 1011.
 */
export type WsListener = (event: WsEvent) => boolean | PromiseLike<boolean>;

export interface WsNamespace {
  /**
   * A WebSocket mock on a path in the handler path syntax, a `RegExp` (or an object of its `source` and `flags`), or
   * an absolute ws:// or wss:// URL, which is both the `host` the requests must carry and the real server that
   * `server.connect()` dials.
   */
  handler(url: HandlerPath, listener: WsListener): RequestHandler;
}
/** A record of the world: its fields, the key fields among them. */
export type WorldRecord = Record<string, unknown>;

export interface WorldQuery {
  /** Field (a dotted path) to a value, or to one operator: eq, ne, in, gt, gte, lt, lte, contains. */
  filter?: Record<string, unknown> | null;
  /** One field or several, "-" in front for descending. */
  sort?: string | string[];
  /** A whole number from 0 to 4294967295, as is `limit`. */
  skip?: number;
  limit?: number;
}

export interface WorldPage {
  records: WorldRecord[];
  /** The matching records before `skip` and `limit`. */
  total: number;
  hasNext: boolean;
  hasPrevious: boolean;
}

/**
 * The process-wide world of generated records, the one templates and served schemas see. Every call is synchronous;
 * ids are strings, the parts of a composite key joined with "/". A refused call throws an Error with the code
 * "GenericFailure"; an argument of the wrong kind throws a conversion error with its own code first.
 */
export interface WorldNamespace {
  /** The record, or undefined when there is none (an unknown type included). */
  get(type: string, id: string): WorldRecord | undefined;
  list(type: string, query?: WorldQuery | null): WorldPage;
  /** Live records of the type; 0 for an unknown type. */
  count(type: string): number;
  /** Forgets every write, restored ones included; the world file is left as it is. */
  reset(): void;
  /** The entity type names in the world's order: each schema's types by name, schemas in the order they loaded. */
  types(): string[];
  create(type: string, values?: JsonRecord | null): WorldRecord;
  create<T extends object>(type: string, values?: (T & JsonObject<T>) | null): WorldRecord;
  /** Changes the fields given. */
  update(type: string, id: string, values?: JsonRecord | null): WorldRecord;
  update<T extends object>(type: string, id: string, values?: (T & JsonObject<T>) | null): WorldRecord;
  /** Makes the record hold only the fields given, and its key. */
  replace(type: string, id: string, values?: JsonRecord | null): WorldRecord;
  replace<T extends object>(type: string, id: string, values?: (T & JsonObject<T>) | null): WorldRecord;
  /** The records that the relation field reaches from the record. */
  related(type: string, id: string, relation: string, query?: WorldQuery | null): WorldPage;
  delete(type: string, id: string): void;
  /**
   * How many records still hold writes (a record created and deleted again holds none), with those of the world file
   * that this run has no record for.
   */
  pendingWrites(): number;
}
/**
 * Seeded fake values, drawn on the calling thread. With a seed (`setSeed`, or TARNWHISK_SEED, read at the first draw
 * or seed query) one sequence of calls gives the same values in every run. Texts are English; e-mail addresses are at
 * example.com, example.net, example.org or under example.com. `latitude`, `longitude`, `numericId` and `etag` are
 * strings; `domain` is a bare ending such as "org"; `streetAddress` is one street suffix word.
 */
export interface FakeNamespace {
  name(): string;
  firstName(): string;
  lastName(): string;
  username(): string;
  password(): string;
  title(): string;
  suffix(): string;
  email(): string;
  freeEmail(): string;
  phone(): string;
  cellPhone(): string;
  street(): string;
  streetAddress(): string;
  city(): string;
  state(): string;
  stateAbbr(): string;
  zip(): string;
  postalCode(): string;
  country(): string;
  countryCode(): string;
  latitude(): string;
  longitude(): string;
  buildingNumber(): string;
  secondaryAddress(): string;
  company(): string;
  companySuffix(): string;
  jobTitle(): string;
  industry(): string;
  jobField(): string;
  jobPosition(): string;
  jobSeniority(): string;
  url(): string;
  domain(): string;
  ipv4(): string;
  ipv6(): string;
  macAddress(): string;
  userAgent(): string;
  userAgentModern(): string;
  hexColor(): string;
  rgbColor(): string;
  color(): string;
  paginationUrl(): string;
  paginationUrlOffset(): string;
  searchUrl(): string;
  fileDownloadUrl(): string;
  apiUrl(): string;
  webhookUrl(): string;
  apiEndpoint(): string;
  resourcePath(): string;
  creditCard(): string;
  currencyCode(): string;
  currencyName(): string;
  currencySymbol(): string;
  amount(): string;
  uuid(): string;
  token(): string;
  etag(): string;
  numericId(): string;
  shortHash(): string;
  sha256(): string;
  md5(): string;
  base64Data(): string;
  jwt(): string;
  isbn(): string;
  isbn13(): string;
  date(): string;
  time(): string;
  isoDate(): string;
  relativeTime(): string;
  word(): string;
  slug(): string;
  filename(): string;
  downloadUrl(): string;
  mimeType(): string;
  fileExtension(): string;
  statusMessage(): string;
  apiVersion(): string;
  version(): string;
  locale(): string;
  timezone(): string;
  semver(): string;
  semverPrerelease(): string;
  /** `count` lorem words (default 5); 0 gives "". At most 1,000,000. */
  words(count?: number | null): string;
  /** At least one word (default 5), without capital or full stop. */
  sentence(wordCount?: number | null): string;
  /** At least one sentence (default 3), each of 4 to 9 words and a full stop. */
  paragraph(sentenceCount?: number | null): string;
  /** Letters and digits (default 10). */
  alphanumeric(length?: number | null): string;
  /** A coin whose lean towards true or false is fixed by the seed. */
  boolean(): boolean;
  /** 0 to 9. */
  digit(): number;
  /** An integer in [min, max] (default 1 to 1000); throws "cannot sample empty range" when max < min. */
  number(min?: number | null, max?: number | null): number;
  /** A real in [min, max) (default 0 to 1). */
  float(min?: number | null, max?: number | null): number;
  /** A real in [min, max) (default 1 to 9999.99), unrounded. */
  price(min?: number | null, max?: number | null): number;
  /** An integer in [min, max] (default 1024 to 1048576). */
  fileSize(min?: number | null, max?: number | null): number;
  /** Seconds since the Unix epoch of a moment within the last five years. */
  unixTimestamp(): number;
  /** Installs the seed and starts its streams over; without one, draws become unseeded. */
  setSeed(seed?: number | null): void;
  /** The installed seed, or null. */
  getSeed(): number | null;
  /** Starts the seeded streams and the count of renders over. */
  resetSeedStreams(): void;
}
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

/** Input of `services.renderTemplate`. */
export interface TemplateInput {
  template: string;
  /** `captures`, `headers` and `query` (their string entries) and `body` (any JSON) of the request. */
  context?: JsonValue;
  /** Renders (default 1), each with its own fake values. */
  count?: number;
}

/** Input of `services.fakeData`. */
export interface FakeDataInput {
  /** A generator name such as "email", "first_name" or "uuid"; `listGenerators` shows the main ones. */
  generator: string;
  /** Values (default 1). */
  count?: number;
  /** Bounds of number, float, price and file_size. */
  min?: number;
  max?: number;
  /** Words of words and sentence, sentences of paragraph. */
  words?: number;
  /** Characters of alphanumeric. */
  length?: number;
}

export interface GeneratorInfo {
  name: string;
  category: string;
  description: string;
  example: string;
}

/** Input of `services.fakeImage`; every key is optional. */
export interface FakeImageInput {
  /**
   * "placeholder" (the default), "text", "avatar", "solid" or "color", "gradient", "stripes", "noise" or
   * "checkerboard", compared exactly.
   */
  imageType?: string;
  /**
   * Pixels, default 200; for "avatar" the side of the square. Width × height is at most 2^26 for "solid" and "color",
   * 2^24 for "gradient", 2^22 for "noise" and 2^25 for the others.
   */
  width?: number;
  /** Pixels, default 200; not used by "avatar". */
  height?: number;
  /** Background; the first colour of stripes and checkerboard; the colour of "solid". Hexadecimal, as "#4ECDC4". */
  bgColor?: string;
  /** Text colour; the second colour of stripes and checkerboard. */
  textColor?: string;
  /** The text of "text" and "placeholder" (the placeholder's default is its size, as "200x200"). */
  text?: string;
  /** The initials of "avatar", default "AB". */
  initials?: string;
  /** The colours of "gradient", default "#FF0000" to "#0000FF". */
  startColor?: string;
  endColor?: string;
  /** "horizontal" (the default), "vertical", or for gradients also "diagonal". */
  direction?: string;
  /** "jpg" or "jpeg" for JPEG; anything else PNG. */
  imageFormat?: string;
  /** JPEG quality from 1 to 100, a whole number (less than 1 acts as 1, more than 100 as 100); default 85. */
  quality?: number;
  /** Coloured rather than grey noise. */
  colored?: boolean;
}

/** Input of `services.fakePdf`. */
export interface FakePdfInput {
  /** The least number of pages, 1 to 10,000 (0 acts as 1). */
  pages?: number;
  /** One text line for each line that is not blank, at most 10,000 lines; without it, a generated article. */
  text?: string;
}

/** One mock of `services.list`. */
export interface MockSummary {
  id: string;
  priority: number;
  enabled: boolean;
  /** Empty when the mock takes every method. */
  methods: string[];
  /**
   * Debug forms such as `Exact("/users")` or `Regex(Regex("^/a"))`; a character that does not show (a control, format
   * or separator character such as U+200B) is written `\u{200b}`.
   */
  urlPatterns: string[];
  status: number;
  hasHeaderMatchers: boolean;
  hasDelay: boolean;
  /** Present only for a scoped mock. */
  scope?: string;
}

/** One mock of `services.show`: the same facts in snake case, `scope` null when unscoped. */
export interface ShownMock {
  id: string;
  priority: number;
  enabled: boolean;
  methods: string[];
  url_patterns: string[];
  status: number;
  has_header_matchers: boolean;
  has_delay: boolean;
  scope: string | null;
}

/** One finding of a validation; absent facts are left out. */
export interface ValidationFinding {
  message: string;
  /** `ParseError`, `InvalidMethod`, … for errors; `DuplicateId`, `DisabledMock`, … for warnings. */
  errorType: string;
  mockId?: string;
  lineNumber?: number;
  suggestion?: string;
}

export interface ValidationReport {
  /** No errors; warnings never make a report invalid. */
  isValid: boolean;
  totalErrors: number;
  totalWarnings: number;
  errors: ValidationFinding[];
  warnings: ValidationFinding[];
}

export interface TestMatchInput {
  method: string;
  /** Matched as given; the query comes from `query` alone. */
  path: string;
  query?: string;
  headers?: Record<string, string>;
  body?: string;
  /** Also generate the answer, waiting its delay. */
  render?: boolean;
  mocksDir?: string;
  /** One collection or HAR file, loaded instead of the directory. */
  mockFile?: string;
}

export interface TestMatchResult {
  matched: boolean;
  mock_id: string | null;
  priority: number | null;
  captures: Record<string, string>;
  /** Only with `render` and a match. */
  response?: {
    status: number;
    headers: Record<string, string>;
    /** "<binary>" when the bytes are not UTF-8; whenever it reads "<binary>", `body_base64` holds the bytes. */
    body: string;
    body_base64?: string;
  };
}

/** The settings of a project configuration file; null where the file sets nothing. */
export interface TarnwhiskConfig {
  port: number | null;
  host: string | null;
  mocksDir: string | null;
  mockFiles: string[] | null;
  cors: boolean | null;
  watch: boolean | null;
  verbose: boolean | null;
  logMatches: boolean | null;
}

export interface ServicesNamespace {
  /** Serves a mocks directory until the process ends. */
  serve(options: ServeOptions): Promise<{ port: number; url: string }>;
  /** The template rendered `count` times against the request of `context`. */
  renderTemplate(input: TemplateInput): string[];
  /** `count` values of one generator, each as text. */
  fakeData(input: FakeDataInput): string[];
  /** The catalogue of generators, narrowed by category (any letter case) and by a text in the name or description. */
  listGenerators(category?: string | null, search?: string | null): GeneratorInfo[];
  /** One sample image as base64 text; the text is empty when the image has a side of 0. */
  fakeImage(input: FakeImageInput): { base64: string; mimeType: 'image/png' | 'image/jpeg' };
  /** A sample PDF document as base64 text. */
  fakePdf(input: FakePdfInput): { base64: string };
  /** Every mock of the directory (else `MOCKS_DIR`, else "mocks/collections") whose id holds `filter`. */
  list(input: { mocksDir?: string; filter?: string }): Promise<{ mocks: MockSummary[]; total: number }>;
  /** The mock of exactly this id, or null. */
  show(id: string, mocksDir?: string | null): Promise<ShownMock | null>;
  /** A collection file, or every collection and script file directly inside a directory. */
  validate(input: { path: string }): Promise<ValidationReport>;
  /** Collection text in the format "json", "yaml" or "yml". */
  validateContent(input: { content: string; fileFormat: string }): Promise<ValidationReport>;
  /** Which mock would answer a request, from a registry of the call's own. */
  testMatch(input: TestMatchInput): Promise<TestMatchResult>;
  /** The mocks as a HAR 1.2 document: a static snapshot of what they answer. */
  exportHar(input: { mocksDir?: string; filter?: string }): Promise<{ content: string; mocksExported: number }>;
  /** A collection or HAR file merged into fewer, generalised mocks, as text; the file is only read. */
  consolidate(input: ConsolidateInput): Promise<ConsolidateResult>;
  /** A HAR recording as the text of a collection file; the file is only read. */
  convert(input: ConvertInput): Promise<{ entriesProcessed: number; mocksCount: number; content: string }>;
  /** A new mock for a URL, with sample content, as the text of a collection that holds only it. */
  create(input: CreateInput): { mockId: string; content: string };
  /**
   * Rewrites a collection file, or the .json, .yaml and .yml files directly inside a directory, in canonical form;
   * with `check`, only reports which would change. A file that fails is reported in `error` and left as it was.
   */
  format(input: { path: string; check?: boolean }): FormatOutput;
  /** The canonical text of a collection given as "json", "yaml" or "yml" text. */
  formatContent(content: string, format: string): string;
}

/** Input of `services.create`. */
export interface CreateInput {
  url: string;
  /** "http" (the default), "ws" or "websocket", or "sse", in any case. */
  kind?: string;
  /** Of an HTTP mock: "GET" by default. */
  method?: string;
  /** Of an HTTP mock: 200 by default; 100 to 999. */
  status?: number;
  /** The response body; a sample when absent. */
  body?: string;
  /** The body is a response template; without `body`, a sample template that suits the URL and method. */
  template?: boolean;
  /** Derived from the method and URL when absent, as in "get-api-users". */
  id?: string;
  priority?: number;
  /** The collection's name; the mock id when absent. */
  collection?: string;
  /** Exactly "json" writes pretty JSON; any other text, and the default "yaml", writes YAML. */
  format?: string;
}

/** What `services.format` did; every file is counted once. */
export interface FormatOutput {
  files: { path: string; changed: boolean; error?: string }[];
  formattedCount: number;
  errorCount: number;
  unchangedCount: number;
}

/** Input of `services.convert`; every switch is on by default. */
export interface ConvertInput {
  /** The HAR file. */
  input: string;
  /** Exactly "json" writes pretty JSON; any other text, and the default "yaml", writes YAML. */
  format?: string;
  excludePreflight?: boolean;
  excludeRedirects?: boolean;
  /** Drops the response headers that describe the browser's transfer rather than the answer. */
  stripBrowserHeaders?: boolean;
  /** Matches on the recorded URL's path and query rather than its text. */
  normalizeUrls?: boolean;
  /** Keeps only requests and sockets to these hosts and the hosts below them; empty keeps every host. */
  allowedDomains?: string[];
  excludeStaticAssets?: boolean;
  stripSensitiveHeaders?: boolean;
  stripInfrastructureHeaders?: boolean;
}

/** Input of `services.consolidate`. */
export interface ConsolidateInput {
  /** A .json, .yaml, .yml or .har file. */
  input: string;
  /** Exactly "json" (the default) writes pretty JSON; any other text writes YAML. */
  format?: string;
  /** The fewest mocks of one shape that are merged into one; 3 by default. */
  minPattern?: number;
  /**
   * Mocks whose recorded JSON bodies differ in their values merge into one that renders a template; true by default.
   * Bodies that differ with nothing to generate (texts, numbers) stay as recorded either way.
   */
  enableTemplates?: boolean;
}

/** What `services.consolidate` made; the sizes are in bytes. */
export interface ConsolidateResult {
  content: string;
  mocksBefore: number;
  mocksAfter: number;
  inputSize: number;
  outputSize: number;
}

/** Reads a YAML or JSON configuration file; a script form is refused. */
export declare function parseConfigFile(path: string): TarnwhiskConfig;
/** Reads configuration text in the format "json", "yaml" or "yml". */
export declare function parseConfigString(content: string, format: string): TarnwhiskConfig;
/** The first of tarnwhisk.config.{ts,js,mjs,mts,yaml,yml,json} inside `dir` (default "."), or null. */
export declare function discoverConfigFile(dir?: string | null): string | null;

export declare const http: HttpNamespace;
export declare const graphql: GraphqlNamespace;
export declare const HttpResponse: HttpResponseNamespace;
export declare const ws: WsNamespace;

/** One event as `SseClientHandle.send` takes it; `Data` is the type of its `data`. */
export interface SseMessagePayload<Data = JsonValue> {
  /** Must not contain a line break. */
  id?: string;
  /** Must not contain a line break. */
  event?: string;
  /** A string is sent as it is; any other JSON value as compact JSON; null or none as empty data. */
  data?: Data;
  /** The reconnection time in milliseconds: a whole number from 0 to 4294967295. */
  retry?: number;
}

/**
 * A Server-Sent Events mock answering GET on `path`. For each request the resolver gets the request and a client
 * handle; the stream stays open, whatever the resolver returns, until the handle closes or fails it, the client
 * leaves or the mock is removed. The resolver may answer at once or through a promise; an answer that is no record,
 * nor undefined or null, fails the stream.
 */
export declare function sse(
  path: HandlerPath,
  resolver: SseResolver,
  options?: RequestHandlerOptions | null,
): RequestHandler;

/** The resolver of an `sse` mock: it sends through `client`, and answers nothing, null or a record, which is unused. */
export type SseResolver = (info: RequestInfo, client: SseClientHandle) => ResolverAnswer | PromiseLike<ResolverAnswer>;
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
  /** False for a once mock that has answered, or that a request holds while its resolver runs. */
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
  /** Loads the collection files and HAR recordings directly inside a directory; a missing directory loads nothing. */
  loadMocks(directory: string): Promise<number>;
  /** Loads one collection file, or a `.har` recording with its WebSocket connections. */
  loadMockFile(path: string): Promise<number>;
  removeMock(id: string): boolean;
  matchCount(id: string): number;
  /** Counts since the last reset, highest first, then by id. */
  matchCounts(): MockMatchCount[];
  resetMatchCounts(): void;

  /**
   * Serves the mocks over HTTP on 127.0.0.1, on the port given or a free one; gives the server's URL. A server that
   * only listens does not keep Node's event loop alive, and stays until `close` even when nothing refers to it.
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
  /** Enables again every once mock that has answered, or that a request holds while its resolver runs. */
  restoreHandlers(): void;

  /**
   * The WebSocket mocks, scripted or handler-driven, that a connection to `url` (ws:// or wss:// URL, path or
   * authority) would reach, in matching order. Opens nothing and counts nothing.
   */
  matchWsConnections(url: string): WsConnectionMatch[];
  /**
   * Answers a request in process: null when no mock answers. `query` is the text after "?"; an empty body is no
   * body, as over HTTP.
   */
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
export declare class GraphQlRequestInfo<Variables = JsonData> {
  private constructor();
  readonly cookies: Record<string, string>;
  readonly operationName: string | null;
  readonly query: string | null;
  readonly request: Request;
  readonly requestId: string;
  /** The body's `variables`, whatever JSON they hold; an empty object when the body has none. */
  readonly variables: Variables;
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
  /** Closes the connection; the code must lie in 1000 to 4999 and not be 1004, 1005, 1006 or 1015 (default 1000). */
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
  /**
   * Queues one event; throws when the payload is not an object, or its `id` or `event` holds a line break. Data typed
   * `unknown` or `any` is checked when it is written.
   */
  send(payload: SseMessagePayload<JsonValue>): void;
  send<T>(payload: SseMessagePayload<T & Json<T>>): void;
  /** Ends the stream after what was queued. */
  close(): void;
  /** Cuts the stream off after what was queued. */
  error(): void;
}
