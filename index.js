'use strict';

// TARNWHISK_BUILD names another CMake preset, such as `asan`, to test with.
module.exports = require(`./build/${process.env.TARNWHISK_BUILD ?? 'release'}/tarnwhisk.node`);
