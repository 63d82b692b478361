// The types of the ES module entry, `index.mjs`: the package's exports by name. It has no default export.
export * from './index.js';
