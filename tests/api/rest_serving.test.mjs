// A REST API served from an OpenAPI document over real HTTP: lists with paging, sorting and filters, item reads,
// creates, writes and deletes, conditional and idempotent requests, problem bodies, and hot reload of the document.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { test } from 'node:test';

import { askBesideLong, makeFolder, packageMain, runScript } from './support.mjs';

const { services } = createRequire(import.meta.url)(packageMain);

const SHOP = `
openapi: 3.0.3
info: { title: Shop, version: '1' }
paths:
  /users:
    get:
      operationId: listUsers
      parameters:
        - { name: limit, in: query, schema: { type: integer } }
        - { name: offset, in: query, schema: { type: integer } }
        - { name: page, in: query, schema: { type: integer } }
        - { name: sort, in: query, schema: { type: string } }
        - { name: age, in: query, schema: { type: integer } }
        - { name: name, in: query, schema: { type: string } }
      responses:
        '200':
          description: users
          content:
            application/json:
              schema: { type: array, items: { $ref: '#/components/schemas/User' } }
    post:
      operationId: createUser
      requestBody:
        content: { application/json: { schema: { $ref: '#/components/schemas/User' } } }
      responses:
        '201':
          description: created
          content: { application/json: { schema: { $ref: '#/components/schemas/User' } } }
  /users/{user-id}:
    get:
      operationId: getUser
      parameters: [{ name: user-id, in: path, required: true, schema: { type: string } }]
      responses:
        '200':
          description: one user
          content:
            application/json:
              schema:
                type: object
                properties:
                  data: { $ref: '#/components/schemas/User' }
                  meta: { type: object, required: [version], properties: { version: { type: integer } } }
    put:
      operationId: replaceUser
      parameters: [{ name: user-id, in: path, required: true, schema: { type: string } }]
      requestBody:
        content: { application/json: { schema: { $ref: '#/components/schemas/User' } } }
      responses:
        '200':
          description: replaced
          content: { application/json: { schema: { $ref: '#/components/schemas/User' } } }
    patch:
      operationId: updateUser
      parameters: [{ name: user-id, in: path, required: true, schema: { type: string } }]
      requestBody:
        content: { application/json: { schema: { $ref: '#/components/schemas/User' } } }
      responses:
        '200':
          description: updated
          content: { application/json: { schema: { $ref: '#/components/schemas/User' } } }
    delete:
      operationId: deleteUser
      parameters: [{ name: user-id, in: path, required: true, schema: { type: string } }]
      responses:
        '204': { description: gone }
    post:
      operationId: pokeUser
      parameters: [{ name: user-id, in: path, required: true, schema: { type: string } }]
      responses:
        '201':
          description: poked
          content: { application/json: { schema: { $ref: '#/components/schemas/User' } } }
    options:
      operationId: describeUser
      parameters: [{ name: user-id, in: path, required: true, schema: { type: string } }]
      responses:
        '200':
          description: who else
          content:
            application/json:
              schema: { type: array, items: { $ref: '#/components/schemas/User' } }
  /users/{user-id}/orders:
    get:
      operationId: listUserOrders
      parameters: [{ name: user-id, in: path, required: true, schema: { type: string } }]
      responses:
        '200':
          description: orders
          content:
            application/json:
              schema: { type: array, items: { $ref: '#/components/schemas/Order' } }
    post:
      operationId: createUserOrder
      parameters: [{ name: user-id, in: path, required: true, schema: { type: string } }]
      requestBody:
        content: { application/json: { schema: { $ref: '#/components/schemas/Order' } } }
      responses:
        '201':
          description: created
          content: { application/json: { schema: { $ref: '#/components/schemas/Order' } } }
  /orders:
    get:
      operationId: listOrders
      responses:
        '200': { description: orders, content: { application/json: { schema: { $ref: '#/components/schemas/Orders' } } } }
  /orders/{orderId}:
    get:
      operationId: getOrder
      parameters: [{ name: orderId, in: path, required: true, schema: { type: string } }]
      responses:
        '200':
          description: one order
          content: { application/json: { schema: { $ref: '#/components/schemas/Order' } } }
    patch:
      operationId: updateOrder
      parameters: [{ name: orderId, in: path, required: true, schema: { type: string } }]
      requestBody:
        content: { application/json: { schema: { $ref: '#/components/schemas/Order' } } }
      responses:
        '200':
          description: updated
          content: { application/json: { schema: { $ref: '#/components/schemas/Order' } } }
  /coupons/{couponId}:
    get:
      operationId: getCoupon
      parameters: [{ name: couponId, in: path, required: true, schema: { type: integer } }]
      responses:
        '200':
          description: one coupon
          content: { application/json: { schema: { $ref: '#/components/schemas/Coupon' } } }
  /badges/{badgeId}:
    get:
      operationId: getBadge
      parameters: [{ name: badgeId, in: path, required: true, schema: { type: string } }]
      responses:
        '200':
          description: one badge
          content: { application/json: { schema: { $ref: '#/components/schemas/Badge' } } }
    options:
      operationId: describeBadge
      parameters: [{ name: badgeId, in: path, required: true, schema: { type: string } }]
      responses:
        '200':
          description: what a badge holds
          content: { application/json: { schema: { $ref: '#/components/schemas/Badge' } } }
  /users/me:
    get:
      operationId: usersMe
      responses:
        '200':
          description: the caller
          content: { application/json: { schema: { $ref: '#/components/schemas/User' } } }
  /me:
    get:
      operationId: me
      responses:
        '200':
          description: the caller
          content: { application/json: { schema: { $ref: '#/components/schemas/User' } } }
  /products:
    get:
      operationId: listProducts
      responses:
        '200':
          description: products
          content:
            application/json:
              schema:
                type: object
                properties:
                  items: { type: array, items: { $ref: '#/components/schemas/Product' } }
                  total: { type: integer }
                  limit: { type: integer }
                  offset: { type: integer }
  /products/{productId}:
    get:
      operationId: getProduct
      parameters: [{ name: productId, in: path, required: true, schema: { type: string } }]
      responses:
        '200':
          description: one product
          content: { application/json: { schema: { $ref: '#/components/schemas/Product' } } }
  /products/{productId}:archive:
    post:
      operationId: archiveProduct
      parameters: [{ name: productId, in: path, required: true, schema: { type: string } }]
      responses:
        '200':
          description: archived
          content:
            application/json:
              schema: { type: object, properties: { archived: { type: boolean } } }
  /users/{user-id}/summary:
    get:
      operationId: summarizeUser
      parameters: [{ name: user-id, in: path, required: true, schema: { type: string } }]
      responses:
        '200': { description: a summary, content: { application/json: { schema: { $ref: '#/components/schemas/Summary' } } } }
  /profiles/{user-id}:
    get:
      operationId: getProfile
      parameters: [{ name: user-id, in: path, required: true, schema: { type: string } }]
      responses:
        '200': { description: a profile, content: { application/json: { schema: { $ref: '#/components/schemas/Profile' } } } }
  /spotlight:
    get:
      operationId: spotlight
      responses:
        '200':
          description: the product of the day
          content:
            application/json:
              schema:
                type: object
                required: [product, note]
                properties: { product: { $ref: '#/components/schemas/Product' }, note: { type: string } }
  /status:
    get:
      operationId: status
      responses:
        '200':
          description: up
          content:
            application/json:
              schema: { type: object, properties: { healthy: { type: boolean }, version: { type: string } } }
    head:
      operationId: status
      responses:
        '200': { description: up }
components:
  schemas:
    User:
      type: object
      required: [id, name]
      properties:
        id: { type: string }
        name: { type: string }
        email: { type: string, format: email }
        age: { type: integer, minimum: 18, maximum: 90 }
    Order:
      type: object
      required: [userId]
      properties:
        id: { type: string }
        userId: { type: string }
        couponId: { type: string }
        total: { type: number, minimum: 1, maximum: 500 }
        status: { type: string }
    Coupon:
      type: object
      properties:
        id: { type: integer }
        percent: { type: integer, minimum: 5, maximum: 50 }
        badge: { $ref: '#/components/schemas/Badge' }
        ribbon: { nullable: true, allOf: [{ $ref: '#/components/schemas/Badge' }] }
    Badge:
      type: object
      properties:
        id: { type: string }
        label: { type: string }
        level: { type: integer, minimum: 1, maximum: 3 }
    Orders: { type: array, items: { $ref: '#/components/schemas/Order' } }
    Profile:
      type: object
      required: [name, email, bio, favourite]
      properties:
        name: { type: string }
        email: { type: string, format: email }
        bio: { type: string, minLength: 3 }
        favourite: { $ref: '#/components/schemas/Product' }
        latest: { $ref: '#/components/schemas/Order' }
    Summary:
      type: object
      required: [owner, orders, best]
      properties:
        owner: { $ref: '#/components/schemas/User' }
        orders: { type: array, items: { $ref: '#/components/schemas/Order' } }
        best:
          type: object
          required: [product]
          properties: { product: { $ref: '#/components/schemas/Product' }, score: { type: integer } }
    Product:
      type: object
      properties:
        id: { type: string }
        title: { type: string }
        price: { type: number, minimum: 1, maximum: 100 }
`;

const COLLECTION = (behaviour) => `
world:
  seed: 7
  count: 20
  counts: { Badge: 0 }
  viewer: User
  schemas: [shop.openapi.yaml]
  cascade_delete: false
  states: { Order.status: [{ name: new }, { name: paid }] }
mocks:
  - id: shop
    match: { url: /api }
    serve: { protocol: rest, behaviour: ${behaviour} }
  - id: replica
    match: { url: /replica }
    serve: { protocol: rest, behaviour: { replica_lag: 2 } }
`;

const dir = makeFolder({
  'shop.openapi.yaml': SHOP,
  'shop.yaml': COLLECTION('{ conditional: true, idempotency: true, problem_json: true, soft_delete: true }'),
});
const served = await services.serve({ port: 0, mocksDir: dir, watch: true });
const api = (route, init) => fetch(`${served.url}/api${route}`, init);
const json = async (route, init, base = '/api') => {
  const response = await fetch(`${served.url}${base}${route}`, init);
  return { status: response.status, headers: response.headers, body: await response.json() };
};
const send = (method, body, headers = {}) => ({
  method,
  headers: { 'content-type': 'application/json', ...headers },
  body: typeof body === 'string' ? body : JSON.stringify(body),
});

test('lists page, sort and filter the world', async () => {
  const all = await json('/users?limit=100');
  assert.equal(all.status, 200);
  assert.equal(all.headers.get('content-type'), 'application/json');
  assert.ok(Array.isArray(all.body) && all.body.length === 20, `${all.body.length} users`);

  assert.equal((await json('/users')).body.length, 20, 'the default limit of 25 covers all');
  assert.deepEqual((await json('/users?limit=5&offset=3')).body, all.body.slice(3, 8));
  assert.deepEqual((await json('/users?limit=5&page=2')).body, all.body.slice(5, 10));
  assert.deepEqual((await json('/users?limit=abc&per_page=2')).body.length, 20, 'the first present name decides');
  assert.equal((await json('/users?limit=0')).body.length, 0);

  const byAge = (await json('/users?limit=100&sort=age:desc,name')).body;
  assert.equal(byAge.length, 20);
  const ages = byAge.map((user) => user.age).filter((age) => age !== undefined);
  assert.ok(ages.length > 5);
  assert.deepEqual(ages, [...ages].sort((a, b) => b - a));

  const someAge = all.body.find((user) => user.age !== undefined).age;
  const exact = (await json(`/users?limit=100&age=${someAge}`)).body;
  assert.ok(exact.length > 0 && exact.every((user) => user.age === someAge));
  const between = (await json('/users?limit=100&age[gte]=30&age%5Blte%5D=50')).body;
  assert.deepEqual(
    between.map((user) => user.id),
    all.body.filter((user) => user.age >= 30 && user.age <= 50).map((user) => user.id),
  );
});

test('a list filters by a field that holds the key of a related record', async () => {
  const orders = (await json('/orders?limit=100')).body;
  const owners = [...new Set(orders.map((order) => order.userId))];
  assert.ok(owners.length > 1 && owners.every((owner) => typeof owner === 'string'), `owners ${owners}`);
  for (const [query, kept] of [
    [`userId=${encodeURIComponent(owners[0])}`, (order) => order.userId === owners[0]],
    [`userId[ne]=${encodeURIComponent(owners[0])}`, (order) => order.userId !== owners[0]],
    ['userId=nobody', () => false],
  ]) {
    const listed = (await json(`/orders?limit=100&${query}`)).body;
    assert.deepEqual(
      listed.map((order) => order.id),
      orders.filter(kept).map((order) => order.id),
      query,
    );
  }
});

// Runs before any other write of this process: the replica's clock counts every creation and every write.
test('a lagging replica leaves the newest creations out of lists but reads them', async () => {
  const before = (await json('/users?limit=100', {}, '/replica')).body.length;
  const created = await json('/users', send('POST', { name: 'Fresh' }));
  const listed = (await json('/users?limit=100', {}, '/replica')).body;
  assert.equal(listed.length, before);
  assert.ok(!listed.some((user) => user.id === created.body.id));
  assert.equal((await json(`/users/${encodeURIComponent(created.body.id)}`, {}, '/replica')).status, 200);
  const later = await json('/users', send('POST', { name: 'Later' }));
  assert.ok((await json('/users?limit=100', {}, '/replica')).body.some((user) => user.id === created.body.id));
  // The clock never goes back: deleting the older creation leaves the newer one listed.
  assert.ok((await json('/users?limit=100', {}, '/replica')).body.some((user) => user.id === later.body.id));
  const gone = await fetch(`${served.url}/replica/users/${encodeURIComponent(created.body.id)}`, { method: 'DELETE' });
  assert.equal(gone.status, 204);
  const left = (await json('/users?limit=100', {}, '/replica')).body.map((user) => user.id);
  assert.ok(!left.includes(created.body.id));
  assert.ok(left.includes(later.body.id));
});

test('an enveloped list carries its total, limit and offset', async () => {
  const page = await json('/products?limit=3&offset=2');
  assert.equal(page.status, 200);
  assert.deepEqual(Object.keys(page.body), ['items', 'total', 'limit', 'offset']);
  assert.equal(page.body.items.length, 3);
  assert.equal(page.body.total, 20);
  assert.equal(page.body.limit, 3);
  assert.equal(page.body.offset, 2);
});

test('an operation that reads no record by its path answers records of its declared entity type', async () => {
  const ids = new Set((await json('/users?limit=100')).body.map((user) => user.id));
  const poked = await json('/users/anybody', send('POST', {}));
  assert.equal(poked.status, 201);
  assert.ok(ids.has(poked.body.id), JSON.stringify(poked.body));
  assert.equal(typeof poked.body.name, 'string');
  assert.deepEqual((await json('/users/anybody', send('POST', {}))).body, poked.body);
  const described = await json('/users/anybody', { method: 'OPTIONS' });
  assert.equal(described.status, 200);
  assert.ok(described.body.length > 1 && described.body.every((user) => ids.has(user.id)), JSON.stringify(described.body));
  // A type without records answers its declared shape, made up, the same for the same path.
  const badge = await json('/badges/any', { method: 'OPTIONS' });
  assert.equal(badge.status, 200);
  assert.deepEqual([typeof badge.body.label, typeof badge.body.level], ['string', 'number'], JSON.stringify(badge.body));
  assert.deepEqual((await json('/badges/any', { method: 'OPTIONS' })).body, badge.body);
  assert.equal((await json('/badges/any')).status, 404);
});

test('item reads keep the declared wrapper and its other members, and address dashed parameters', async () => {
  const [first] = (await json('/users?limit=1')).body;
  const one = await json(`/users/${encodeURIComponent(first.id)}`);
  assert.equal(one.status, 200);
  // The members declared beside the record are made up, the same at every read.
  assert.deepEqual(Object.keys(one.body), ['data', 'meta']);
  assert.deepEqual(one.body.data, first);
  assert.equal(typeof one.body.meta.version, 'number');
  assert.deepEqual((await json(`/users/${encodeURIComponent(first.id)}`)).body, one.body);

  const missing = await json('/users/nobody-here');
  assert.equal(missing.status, 404);
  assert.equal(missing.headers.get('content-type'), 'application/problem+json');
  assert.deepEqual(missing.body, {
    type: 'about:blank', title: 'Not Found', status: 404, detail: 'no User with key `nobody-here`',
  });
});

test('declared answers hold the records their schema requires, and keep the wrapper of a viewer read', async () => {
  const users = new Set((await json('/users?limit=100')).body.map((user) => user.id));
  const products = new Set((await json('/products?limit=100')).body.items.map((product) => product.id));
  const summary = await json('/users/anybody/summary');
  assert.equal(summary.status, 200);
  assert.ok(users.has(summary.body.owner?.id), JSON.stringify(summary.body));
  assert.deepEqual(summary.body.orders, []);
  assert.ok(products.has(summary.body.best?.product?.id), JSON.stringify(summary.body));
  assert.deepEqual((await json('/users/anybody/summary')).body, summary.body);

  // The world's viewer is a user, so a read of the viewer's product answers one of the products, where the schema
  // places it.
  const spotlight = await json('/spotlight');
  assert.equal(spotlight.status, 200);
  assert.deepEqual(Object.keys(spotlight.body), ['product', 'note'], JSON.stringify(spotlight.body));
  assert.ok(products.has(spotlight.body.product.id));
  assert.equal(typeof spotlight.body.note, 'string');
});

test('an item read draws the members its declared record requires and the entity lacks, once for each record', async () => {
  const users = (await json('/users?limit=100')).body;
  const products = new Set((await json('/products?limit=100')).body.items.map((product) => product.id));
  const bios = new Set();
  for (const user of [users.find((one) => one.email === undefined), ...users.slice(0, 3)]) {
    const profile = await json(`/profiles/${encodeURIComponent(user.id)}`);
    assert.equal(profile.status, 200);
    assert.deepEqual(Object.keys(profile.body).sort(), ['bio', 'email', 'favourite', 'name'], JSON.stringify(profile.body));
    assert.equal(profile.body.name, user.name);
    if (user.email !== undefined) assert.equal(profile.body.email, user.email);
    assert.match(profile.body.email, /@/);
    assert.ok(profile.body.bio.length >= 3);
    assert.ok(products.has(profile.body.favourite.id), JSON.stringify(profile.body));
    assert.deepEqual((await json(`/profiles/${encodeURIComponent(user.id)}`)).body, profile.body);
    bios.add(profile.body.bio);
  }
  assert.ok(bios.size > 1, 'each record draws its own');
});

test('a literal suffix after a parameter matches literally, and a shared operation id mounts twice', async () => {
  const [product] = (await json('/products?limit=1')).body.items;
  const archived = await json(`/products/${product.id}:archive`, { method: 'POST' });
  assert.equal(archived.status, 200);
  assert.ok(Object.keys(archived.body).every((key) => key === 'archived'));
  const again = await json(`/products/${product.id}:archive`, { method: 'POST' });
  assert.deepEqual(again.body, archived.body, 'a declared answer repeats for its path');
  assert.equal((await api(`/products/${product.id}:other`, { method: 'POST' })).status, 404);

  const status = await json('/status');
  assert.equal(status.status, 200);
  assert.ok(Object.keys(status.body).every((key) => ['healthy', 'version'].includes(key)));
  assert.deepEqual((await json('/status')).body, status.body, 'a declared answer repeats');
  assert.equal((await api('/status', { method: 'HEAD' })).status, 200);
});

test('creates answer with a location that reads the record back, and writes follow the protocol', async () => {
  const created = await json('/users', send('POST', { id: 'a b', name: 'Ada', age: 40 }));
  assert.equal(created.status, 201);
  assert.equal(created.headers.get('location'), '/api/users/a%20b');
  assert.equal(created.body.name, 'Ada');
  const read = await json(created.headers.get('location').slice('/api'.length));
  assert.equal(read.status, 200);
  assert.equal(read.body.data.name, 'Ada');
  assert.match(read.headers.get('etag'), /^"[0-9a-f]{16}"$/);

  const unchanged = await api('/users/a%20b', { headers: { 'if-none-match': `"x", W/${read.headers.get('etag')}` } });
  assert.equal(unchanged.status, 304);
  assert.equal(unchanged.headers.get('etag'), read.headers.get('etag'));
  assert.equal(await unchanged.text(), '');

  // A write compares the tag of its own representation, which its answer carries.
  const touched = await json('/users/a%20b', send('PATCH', { age: 41 }));
  const tag = touched.headers.get('etag');

  const stale = await json('/users/a%20b', send('PATCH', { name: 'Bea' }, { 'if-match': '"0000000000000000"' }));
  assert.equal(stale.status, 412);
  assert.equal(stale.body.title, 'Precondition Failed');
  assert.equal(stale.headers.get('etag'), null);

  const patched = await json('/users/a%20b', send('PATCH', { name: 'Bea' }, { 'if-match': tag }));
  assert.equal(patched.status, 200);
  assert.equal(patched.body.name, 'Bea');
  assert.equal(patched.body.age, 41);

  const malformed = await json('/users/a%20b', send('PUT', '{"name": '));
  assert.equal(malformed.status, 400);
  assert.equal(malformed.body.detail, '`User` can only be updated from an object');
  assert.equal((await json('/users/a%20b', send('PUT', '[1]'))).status, 400);
  assert.equal((await json('/users/a%20b')).body.data.name, 'Bea', 'a refused write changes nothing');
  await json('/users/a%20b', send('PATCH', { email: 'bea@example.com' }));
  const profile = await json('/profiles/a%20b');
  assert.equal(profile.body.email, 'bea@example.com', 'a member the record holds keeps its value');
  assert.equal(typeof profile.body.bio, 'string');

  const removed = await api('/users/a%20b', { method: 'DELETE' });
  assert.equal(removed.status, 204);
  assert.equal(await removed.text(), '');
  const gone = await json('/users/a%20b');
  assert.equal(gone.status, 410);
  assert.equal(gone.body.detail, 'User `a b` was removed');
});

test('a record created under its parent belongs to it, and lists under the parent find it', async () => {
  const [user] = (await json('/users?limit=1')).body;
  const owner = encodeURIComponent(user.id);
  const created = await json(`/users/${owner}/orders`, send('POST', { total: 12.5 }));
  assert.equal(created.status, 201);
  assert.equal(created.body.userId, user.id);
  const orders = (await json(`/users/${owner}/orders?limit=100`)).body;
  assert.ok(orders.some((order) => order.id === created.body.id));
  assert.deepEqual((await json('/users/nobody-here/orders')).body, [], 'an unknown parent lists nothing');
});

test('a link declared as text holds the numeric key of the record it names as text', async () => {
  const users = (await json('/users?limit=100')).body;
  const orders = (await Promise.all(users.map((user) => json(`/users/${encodeURIComponent(user.id)}/orders`))))
    .flatMap((page) => page.body)
    .filter((order) => order.couponId != null);
  assert.ok(orders.length > 0);
  for (const order of orders.slice(0, 5)) {
    assert.equal(typeof order.couponId, 'string', JSON.stringify(order));
    assert.equal((await json(`/coupons/${order.couponId}`)).body.id, Number(order.couponId));
  }
});

test('a relation to no record is null where the schema lets it be null, and left out where not', async () => {
  const coupon = await json('/coupons/1');
  assert.equal(coupon.status, 200);
  assert.equal(coupon.body.ribbon, null, JSON.stringify(coupon.body));
  assert.ok(!('badge' in coupon.body), JSON.stringify(coupon.body));
});

test('a refused move or delete answers 409, and only the delete says "conflict: "', async () => {
  const [user] = (await json('/users?limit=1')).body;
  const owner = encodeURIComponent(user.id);
  const order = (await json(`/users/${owner}/orders`, send('POST', { total: 3 }))).body;
  const lost = await json(`/orders/${encodeURIComponent(order.id)}`, send('PATCH', { status: 'lost' }));
  assert.equal(lost.status, 409);
  assert.deepEqual(lost.body, {
    type: 'about:blank', title: 'Conflict', status: 409, detail: '`status` has no state `lost`',
  });
  const held = await json(`/users/${owner}`, { method: 'DELETE' });
  assert.equal(held.status, 409);
  assert.match(held.body.detail, /^conflict: `User` `.+` still has \d+ dependent record\(s\)$/);
  assert.equal((await json(`/users/${owner}`)).status, 200);
});

test('the viewer is the record a credential names', async () => {
  const anonymous = await json('/me');
  assert.equal(anonymous.status, 401);
  assert.equal(anonymous.headers.get('www-authenticate'), 'Bearer realm="tarnwhisk"');
  assert.equal(anonymous.body.detail, 'no credential was presented');
  const first = await json('/me', { headers: { authorization: 'Bearer token-1' } });
  const again = await json('/me', { headers: { authorization: 'Bearer token-1' } });
  assert.equal(first.status, 200);
  assert.deepEqual(again.body, first.body);
  assert.equal(typeof first.body.id, 'string');
  // Operations mount in path order, so a literal path comes before the parameter beside it.
  const nested = await api('/users/me', { headers: { authorization: 'Bearer token-1' } });
  assert.equal(nested.headers.get('x-mock-id'), 'shop#usersMe');
  assert.deepEqual(await nested.json(), first.body);
});

test('an idempotency key replays the first answer and creates once', async () => {
  const before = (await json('/users?limit=100')).body.length;
  const headers = { 'idempotency-key': ' order-1 ' };
  const first = await api('/users', send('POST', { name: 'Once' }, headers));
  const second = await api('/users', send('POST', { name: 'Once' }, headers));
  assert.equal(first.status, 201);
  assert.equal(second.status, 201);
  assert.equal(second.headers.get('idempotent-replay'), 'true');
  assert.equal(await second.text(), await first.text());
  assert.equal((await json('/users?limit=100')).body.length, before + 1);

  const blank = { 'idempotency-key': '   ' };
  await api('/users', send('POST', { name: 'Twice' }, blank));
  const again = await api('/users', send('POST', { name: 'Twice' }, blank));
  assert.equal(again.headers.get('idempotent-replay'), null);
  assert.equal((await json('/users?limit=100')).body.length, before + 3);
});

test('overlapping requests with one key create one record', async () => {
  const before = (await json('/users?limit=100')).body.length;
  const headers = { 'idempotency-key': 'burst' };
  const answers = await Promise.all(
    Array.from({ length: 8 }, () => api('/users', send('POST', { name: 'Burst' }, headers)).then((r) => r.text())),
  );
  assert.equal(new Set(answers).size, 1);
  assert.equal((await json('/users?limit=100')).body.length, before + 1);
});

test('an edit of the document is followed, and a broken edit keeps the old mocks', async () => {
  const until = async (check) => {
    for (let attempt = 0; attempt < 300; ++attempt) {
      if (await check()) return true;
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    return false;
  };
  const edited = SHOP.replace("  /status:\n", "  /health:\n    get:\n      operationId: health\n      responses:\n        '200': { description: ok }\n  /status:\n");
  fs.writeFileSync(path.join(dir, 'shop.openapi.yaml'), edited);
  assert.ok(await until(async () => (await api('/health')).status === 200), 'the new operation is served');

  fs.writeFileSync(path.join(dir, 'shop.openapi.yaml'), 'openapi: [unclosed');
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal((await api('/health')).status, 200);
  assert.equal((await api('/users')).status, 200);
});

test('a serve mock with a method or a pattern URL is refused', async () => {
  const refused = async (match, message) => {
    const bad = makeFolder({
      'shop.openapi.yaml': SHOP,
    });
    const serve = `{ protocol: rest, schema: ${path.join(bad, 'shop.openapi.yaml')} }`;
    fs.writeFileSync(path.join(bad, 'bad.yaml'),
      `world: { schemas: [shop.openapi.yaml] }\nmocks:\n  - id: bad\n    match: ${match}\n    serve: ${serve}\n`);
    await assert.rejects(services.serve({ port: 0, mockFile: path.join(bad, 'bad.yaml') }), { message });
  };
  await refused('{ method: GET, url: /api }', /`serve: rest` mounts every operation at its own method.*`GET:`/);
  await refused('{ url: "regex:^/api" }', /needs a plain base URL/);
  await refused('{ urls: [/a, /b] }', /mounts one base URL, and this one names 2/);
});

test('a serve mock left at priority 100 mounts its operations at 50, and another priority stays', async () => {
  const tickets = `
openapi: 3.0.3
info: { title: Desk, version: '1' }
paths:
  /tickets/{ticketId}:
    get:
      operationId: getTicket
      responses:
        '200':
          description: one ticket
          content: { application/json: { schema: { $ref: '#/components/schemas/Ticket' } } }
components:
  schemas:
    Ticket: { type: object, properties: { id: { type: string } } }
`;
  const other = makeFolder({ 'desk.openapi.yaml': tickets });
  // Other tests of this process have loaded documents of their own into the world.
  const serve = `{ protocol: rest, schema: ${path.join(other, 'desk.openapi.yaml')} }`;
  fs.writeFileSync(
    path.join(other, 'desk.yaml'),
    'world: { schemas: [desk.openapi.yaml] }\nmocks:\n' +
      `  - { id: plain, match: { url: /a }, serve: ${serve} }\n` +
      `  - { id: written, priority: 100, match: { url: /b }, serve: ${serve} }\n` +
      `  - { id: high, priority: 120, match: { url: /c }, serve: ${serve} }\n`,
  );
  const { mocks } = await services.list({ mocksDir: other });
  const priorities = Object.fromEntries(mocks.map((mock) => [mock.id, mock.priority]));
  assert.deepEqual(priorities, { 'plain#getTicket': 50, 'written#getTicket': 50, 'high#getTicket': 120 });
});

// With one worker thread every connection shares it: a list sorted over a million records is made beside it, served
// or read by a template, and a request on another connection is answered meanwhile.
test('a list sorted over many records leaves its worker to the requests of other connections', async () => {
  const page = '{{ entity_list(type="User", sort=query.sort, limit=3).records | json_encode }}';
  const dir = makeFolder({
    'shop.openapi.yaml': SHOP,
    'crowd.yaml':
      'world: { seed: 7, counts: { User: 1000000 }, schemas: [shop.openapi.yaml] }\n' +
      'mocks:\n  - { id: crowd, match: { url: /api }, serve: rest }\n  - { id: ping, match: { url: /ping }, response: { body: pong } }\n' +
      `  - { id: page, match: { url: /page }, response: { template: '${page}' } }\n`,
  });
  const result = await runScript(`
    const http = require('node:http');
    const { TarnwhiskServer } = require(${JSON.stringify(packageMain)});
    const get = (agent, url) => new Promise((resolve, reject) => {
      http.get(url, { agent }, (answer) => {
        let text = '';
        answer.setEncoding('utf8').on('data', (chunk) => (text += chunk)).on('end', () => resolve(text));
      }).on('error', reject);
    });
    (async () => {
      const server = new TarnwhiskServer();
      await server.loadMockFile(${JSON.stringify(path.join(dir, 'crowd.yaml'))});
      const url = await server.listen();
      const [far, near] = [new http.Agent({ keepAlive: true }), new http.Agent({ keepAlive: true })];
      await get(near, url + '/ping');
      const answers = {};
      for (const [name, target] of [['served', '/api/users?limit=3&sort=age:desc'], ['template', '/page?sort=-age']]) {
        let done = false;
        const long = get(far, url + target).then((text) => ((done = true), text));
        await new Promise((resolve) => setTimeout(resolve, 50));
        const small = await get(near, url + '/ping');
        answers[name] = { small, answeredFirst: !done, long: JSON.parse(await long) };
      }
      await server.close();
      process.stdout.write(JSON.stringify(answers), () => process.exit(0));
    })();
  `, { timeoutMs: 120_000, env: { TARNWHISK_WORKER_THREADS: '1' } });
  fs.rmSync(dir, { recursive: true, force: true });
  assert.equal(result.code, 0, result.stderr);
  const answers = JSON.parse(result.stdout);
  for (const [name, { small, answeredFirst, long }] of Object.entries(answers)) {
    assert.equal(small, 'pong', name);
    assert.ok(answeredFirst, `${name}: the request on the other connection waited for the list`);
    const ages = long.map((user) => user.age);
    assert.equal(ages.length, 3, name);
    assert.deepEqual(ages, [...ages].sort((a, b) => b - a), name);
  }
});

// The composed type takes its key from the schema listed first; a delete finds its record either way.
test('a delete deletes beside a GraphQL schema of its type, whichever of the two the world lists first', async () => {
  const { TarnwhiskServer, world } = createRequire(import.meta.url)(packageMain);
  for (const [type, graphqlFirst] of [['Crate', true], ['Carton', false]]) {
    const plural = `${type.toLowerCase()}s`;
    const document = `
openapi: 3.0.3
info: { title: ${type}s, version: '1' }
paths:
  /${plural}:
    get:
      responses:
        '200': { description: all, content: { application/json: { schema: { type: array, items: { $ref: '#/components/schemas/${type}' } } } } }
  /${plural}/{id}:
    parameters: [{ name: id, in: path, required: true, schema: { type: string } }]
    delete:
      responses: { '204': { description: gone } }
components:
  schemas:
    ${type}: { type: object, required: [id, label], properties: { id: { type: string }, label: { type: string } } }
`;
    const schemas = [`${plural}.graphql`, `${plural}.openapi.yaml`];
    const dir = makeFolder({
      [schemas[0]]: `type ${type} { id: ID! label: String! }\ntype Query { ${plural}: [${type}!]! }\n`,
      [schemas[1]]: document,
      'c.yaml': `world: { counts: { ${type}: 3 }, schemas: [${(graphqlFirst ? schemas : [...schemas].reverse()).join(', ')}] }
mocks:
  - { id: ${plural}, match: { url: /${plural}-api }, serve: { protocol: rest, schema: ${plural}.openapi.yaml } }
`,
    });
    const server = new TarnwhiskServer();
    await server.loadMockFile(path.join(dir, 'c.yaml'));
    const url = await server.listen();
    try {
      const key = String(world.list(type).records[0].id);
      const remove = (id) => fetch(`${url}/${plural}-api/${plural}/${encodeURIComponent(id)}`, { method: 'DELETE' });
      const gone = await remove(key);
      assert.deepEqual([gone.status, await gone.text()], [204, ''], type);
      assert.equal(world.get(type, key), undefined, type);
      assert.equal(world.count(type), 2, type);
      for (const id of [key, 'nobody']) assert.equal((await remove(id)).status, 404, `${type} ${id}`);
    } finally {
      await server.close();
    }
  }
});

// A delete may cascade over every record that links to the deleted one, here its 100,000 posts: with one worker thread,
// a request on another connection is answered meanwhile.
test('a delete that may cascade leaves its worker to the requests of other connections', async () => {
  const dir = makeFolder({
    'blog.openapi.yaml': `
openapi: 3.0.3
info: { title: Blog, version: '1' }
paths:
  /users:
    get:
      operationId: listUsers
      responses:
        '200':
          description: users
          content: { application/json: { schema: { type: array, items: { $ref: '#/components/schemas/User' } } } }
  /users/{id}:
    get:
      operationId: getUser
      parameters: [{ name: id, in: path, required: true, schema: { type: string } }]
      responses:
        '200':
          description: user
          content: { application/json: { schema: { $ref: '#/components/schemas/User' } } }
    delete:
      operationId: deleteUser
      parameters: [{ name: id, in: path, required: true, schema: { type: string } }]
      responses: { '204': { description: gone } }
  /posts:
    get:
      operationId: listPosts
      responses:
        '200':
          description: posts
          content: { application/json: { schema: { type: array, items: { $ref: '#/components/schemas/Post' } } } }
components:
  schemas:
    User: { type: object, properties: { id: { type: string } } }
    Post: { type: object, required: [user], properties: { id: { type: string }, user: { $ref: '#/components/schemas/User' } } }
`,
    'blog.yaml':
      'world: { seed: 3, counts: { User: 1, Post: 100000 }, schemas: [blog.openapi.yaml] }\n' +
      'mocks:\n  - { id: blog, match: { url: /api }, serve: rest }\n  - { id: ping, match: { url: /ping }, response: { body: pong } }\n',
  });
  const answer = await askBesideLong(
    path.join(dir, 'blog.yaml'),
    "{ method: 'DELETE', target: '/api/users/' + world.list('User').records[0].id }",
    ['User', 'Post'],
  );
  fs.rmSync(dir, { recursive: true, force: true });
  assert.equal(answer.small, 'pong');
  assert.ok(answer.answeredFirst, 'the request on the other connection waited for the delete');
  assert.equal(answer.long.status, 204);
  assert.deepEqual(answer.counts, [0, 0]);
});
