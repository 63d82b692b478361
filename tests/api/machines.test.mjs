// Mocks that follow a collection's state machines, over HTTP: firing events, answering by state, timers, hot reload,
// and the machines a look at another project leaves alone.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { test } from 'node:test';

import { makeFolder, packageMain } from './support.mjs';

const { services, TarnwhiskServer } = createRequire(import.meta.url)(packageMain);

const ORDERS = `
machines:
  order:
    states:
      - name: pending
        on: { pay: paid }
      - name: paid
        after: { 1s: shipped }
      - name: shipped
      - name: cancelled
    on: { cancel: cancelled }
mocks:
  - id: show-order
    match: GET /orders/:id
    when: { machine: order, key: "{{ captures.id }}" }
    states:
      pending: { json: { id: "{{ captures.id }}", state: pending } }
      paid: { status: 202, headers: { x-state: paid }, body: { paid: true } }
      shipped: shipped
  - id: pay-order
    match: POST /orders/:id/pay
    fire: { machine: order, key: "{{ captures.id }}", event: pay }
    response: { status: 201, body: thanks }
  - id: cancel-order
    match: POST /orders/:id/cancel
    fire: { machine: order, key: "{{ captures.id }}", event: cancel }
    when: { machine: order, key: "{{ captures.id }}" }
    states:
      shipped: { status: 409, body: too late }
  - id: can-pay
    match: GET /orders/:id/can-pay
    response:
      template: '{{ machine_can(machine="order", key=captures.id, event="pay") }}'
  - id: reset
    match: POST /reset
    response: { template: 'reset{{ machine_reset() }}' }
`;

const served = await services.serve({ port: 0, mocksDir: makeFolder({ 'orders.yaml': ORDERS }) });

async function call(method, url) {
  const response = await fetch(`${served.url}${url}`, { method });
  return { status: response.status, headers: response.headers, text: await response.text() };
}

test('a mock answers by the state of its instance, and firing moves only that instance', async () => {
  const fresh = await call('GET', '/orders/1');
  assert.equal(fresh.status, 200);
  assert.deepEqual(JSON.parse(fresh.text), { id: '1', state: 'pending' });
  assert.equal((await call('GET', '/orders/1/can-pay')).text, 'true');

  const paid = await call('POST', '/orders/1/pay');
  assert.equal(paid.status, 201);
  assert.equal(paid.text, '"thanks"');
  const after = await call('GET', '/orders/1');
  assert.equal(after.status, 202);
  assert.equal(after.headers.get('x-state'), 'paid');
  assert.deepEqual(JSON.parse(after.text), { paid: true });
  assert.equal((await call('GET', '/orders/1/can-pay')).text, 'false');
  assert.deepEqual(JSON.parse((await call('GET', '/orders/2')).text), { id: '2', state: 'pending' });

  // No edge for the event: the render fails and the instance stays where it is.
  const again = await call('POST', '/orders/1/pay');
  assert.equal(again.status, 500);
  assert.match(again.text, /`order` has no `pay` out of `paid`/);
  assert.equal((await call('GET', '/orders/1')).status, 202);
});

test('timers move an instance on when it is next read, and states without a response answer 501', async () => {
  await call('POST', '/orders/3/pay');
  assert.equal((await call('GET', '/orders/3')).status, 202);
  await new Promise((resolve) => setTimeout(resolve, 1300));
  assert.equal((await call('GET', '/orders/3')).text, '"shipped"');
  const late = await call('POST', '/orders/3/cancel');
  assert.equal(late.status, 501);
  assert.deepEqual(JSON.parse(late.text), {
    error: 'mock `cancel-order` has no response for this state',
    state: 'cancelled',
  });
});

test('concurrent fires of one event take its edge once', async () => {
  const answers = await Promise.all(Array.from({ length: 20 }, () => call('POST', '/orders/many/pay')));
  assert.deepEqual(answers.map((answer) => answer.status).sort(), [201, ...Array(19).fill(500)]);
});

test('resetting puts every instance back at the start', async () => {
  await call('POST', '/orders/4/pay');
  assert.equal((await call('POST', '/reset')).text, 'reset');
  assert.deepEqual(JSON.parse((await call('GET', '/orders/4')).text), { id: '4', state: 'pending' });
});

test('a look at another project leaves the machines of a running server alone', async () => {
  const other = makeFolder({ 'other.yaml': 'mocks:\n  - { id: other, match: GET /other }\n' });
  assert.equal((await services.list({ mocksDir: other })).total, 1);
  assert.equal((await services.show('other', other)).id, 'other');
  assert.equal((await call('GET', '/orders/5')).status, 200);
});

const LAMP = `
machines:
  lamp:
    states:
      - { name: dark, on: { flip: lit } }
      - { name: lit, on: { flip: dark } }
mocks:
  - id: flip
    match: POST /flip
    fire: { machine: lamp, event: flip }
    when: { machine: lamp }
    states: { dark: dark, lit: lit, broken: broken }
`;

test('a server that loads a directory declares its machines afresh, and hot reload declares edited ones', async () => {
  const dir = makeFolder({ 'lamp.yaml': LAMP });
  const server = new TarnwhiskServer();
  assert.equal(await server.loadMocks(dir), 1);
  const flip = async () => Buffer.from((await server.matchRequest('POST', '/flip')).body).toString();
  assert.equal(await flip(), '"lit"');
  assert.equal(await flip(), '"dark"');
  // Machines are the process's: the directory load forgot those of the other collection.
  assert.match((await call('GET', '/orders/6')).text, /no machine `order` — this collection declares: lamp/);

  const watched = await services.serve({ port: 0, mocksDir: dir, watch: true });
  fs.writeFileSync(path.join(dir, 'lamp.yaml'), LAMP.replace('{ flip: dark } }', '{ flip: broken } }\n      - { name: broken }'));
  let text = '';
  for (let attempt = 0; attempt < 200 && text !== '"broken"'; ++attempt) {
    text = await (await fetch(`${watched.url}/flip`, { method: 'POST' })).text();
    if (text !== '"broken"') await new Promise((resolve) => setTimeout(resolve, 20));
  }
  assert.equal(text, '"broken"');
});
