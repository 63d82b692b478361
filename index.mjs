// The ES module face of the package: the same objects as `require('tarnwhisk')`, as named exports.

import { createRequire } from 'node:module';

const native = createRequire(import.meta.url)('./index.js');

export const {
  http,
  graphql,
  HttpResponse,
  ws,
  world,
  fake,
  services,
  sse,
  TarnwhiskServer,
  RequestHandler,
  RequestInfo,
  GraphQlRequestInfo,
  WebSocketClientHandle,
  WebSocketServerHandle,
  SseClientHandle,
  parseConfigFile,
  parseConfigString,
  discoverConfigFile,
} = native;
