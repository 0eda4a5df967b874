// @vitest-environment happy-dom
import { AxiosError } from 'axios';
import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { coalesce, type NewChange, type OutboxEntry } from './journal';
import { createOutbox, type Outbox, type OutboxKind, type Sent } from './outbox';
import { indexedDbStorage, type OutboxStorage } from './outboxStorage';

const CLIENT_ID = '3f2b8c1e-8d4a-4c2b-9e1f-0a1b2c3d4e5f';

const networkFailure = () => new AxiosError('Network Error', AxiosError.ERR_NETWORK);
const refusal = (status: number) => Object.assign(new Error(`status ${status}`), { response: { status, data: { code: 'refused' } } });

const change = (recordId: string, action: NewChange['action'], fields: Record<string, unknown> = {}, base?: string): NewChange => ({
  kind: 'thing',
  recordId,
  action,
  fields,
  label: recordId,
  ...(base === undefined ? {} : { base }),
});

/** A service that stores things under the key a create carries, as the real ones pair client-made ids. */
function fakeService() {
  const stored = new Map<string, { id: string; fields: Record<string, unknown>; date: string }>();
  let next = 1;
  const sent: string[] = [];
  const answers: ((entry: OutboxEntry) => void)[] = [];
  const send = (entry: OutboxEntry): Sent => {
    sent.push(`${entry.action} ${entry.recordId} ${JSON.stringify(entry.fields)}`);
    answers.shift()?.(entry);
    if (entry.action === 'create') {
      const record = stored.get(entry.recordId) ?? { id: `s${next++}`, fields: entry.fields, date: 'd1' };
      stored.set(entry.recordId, record);
      return { recordId: record.id, record };
    }
    const record = [...stored.values()].find((each) => each.id === entry.recordId);
    if (!record) throw refusal(404);
    if (entry.action === 'delete') stored.delete([...stored].find(([, each]) => each === record)?.[0] ?? '');
    else Object.assign(record.fields, entry.fields);
    return { record };
  };
  return { stored, sent, answers, send };
}

function kindFor(service: ReturnType<typeof fakeService>, extra: Partial<OutboxKind> = {}) {
  const outcomes: string[] = [];
  const kind: OutboxKind = {
    kind: 'thing',
    send: (entry) => Promise.resolve().then(() => service.send(entry)),
    confirmed: (entry, sent) => outcomes.push(`confirmed ${entry.action} ${entry.recordId} → ${sent.recordId ?? ''}`),
    gone: (entry) => outcomes.push(`gone ${entry.action} ${entry.recordId}`),
    refused: (entry) => outcomes.push(`refused ${entry.action} ${entry.recordId}`),
    ...extra,
  };
  return { kind, outcomes };
}

/** For fake timers, which the fake IndexedDB's own scheduling does not survive. */
function memoryStorage(): OutboxStorage {
  return { load: () => Promise.resolve([]), put: () => Promise.resolve(), remove: () => Promise.resolve() };
}

let online = true;
let storageFailures = 0;
let boxes: Outbox[] = [];

function newOutbox(storage: OutboxStorage = indexedDbStorage()) {
  const box = createOutbox({ storage, online: () => online, onStorageFailure: () => (storageFailures += 1), legacyStorage: localStorage });
  boxes.push(box);
  return box;
}

beforeEach(() => {
  globalThis.indexedDB = new IDBFactory();
  online = true;
  storageFailures = 0;
});

afterEach(async () => {
  for (const box of boxes) await box.setUser(null);
  boxes = [];
  localStorage.clear();
  vi.useRealTimers();
});

describe('coalescing', () => {
  const next = { seq: 9, userId: 'u1', verify: false };
  const entry = (seq: number, action: OutboxEntry['action'], fields: Record<string, unknown> = {}): OutboxEntry => ({
    ...change('a', action, fields),
    seq,
    userId: 'u1',
    attempts: 0,
    verify: false,
  });

  it.each([
    ['an edit after a create stays one create', [entry(1, 'create', { name: 'x', note: 'n' })], change('a', 'update', { name: 'y' }), [['create', { name: 'y', note: 'n' }]]],
    ['a delete after a create sends nothing', [entry(1, 'create', { name: 'x' })], change('a', 'delete'), []],
    ['edits merge field by field', [entry(1, 'update', { name: 'x' })], change('a', 'update', { note: 'n' }), [['update', { name: 'x', note: 'n' }]]],
    ['a delete replaces a waiting edit', [entry(1, 'update', { name: 'x' })], change('a', 'delete'), [['delete', {}]]],
    ['a deleted record takes no more edits', [entry(1, 'delete')], change('a', 'update', { name: 'x' }), [['delete', {}]]],
  ])('%s', (_name, entries, added, expected) => {
    const result = coalesce(entries, added, next, undefined);
    expect(result.entries.map((each) => [each.action, each.fields])).toEqual(expected);
  });

  it.each([
    ['a delete after a create that went out follows it', change('a', 'delete'), true, [['create', { name: 'x' }], ['delete', {}]]],
    ['an edit after a create that went out merges where a resend amends the record', change('a', 'update', { name: 'y' }), true, [['create', { name: 'y' }]]],
    ['an edit after a create that went out follows it where a resend keeps the first', change('a', 'update', { name: 'y' }), false, [['create', { name: 'x' }], ['update', { name: 'y' }]]],
  ])('%s', (_name, added, amendsSent, expected) => {
    const sentCreate: OutboxEntry = { ...entry(1, 'create', { name: 'x' }), sent: true };
    const result = coalesce([sentCreate], added, next, undefined, undefined, amendsSent);
    expect(result.entries.map((each) => [each.action, each.fields])).toEqual(expected);
  });

  it('does not merge into an entry on its way: the change follows it', () => {
    const result = coalesce([entry(1, 'create', { name: 'x' })], change('a', 'update', { name: 'y' }), next, 1);
    expect(result.entries.map((each) => [each.seq, each.action, each.fields])).toEqual([
      [1, 'create', { name: 'x' }],
      [9, 'update', { name: 'y' }],
    ]);
  });
});

describe('the outbox', () => {
  it('sends in journal order, a record’s edit after its create under the service’s id, and nothing after a create and a delete', async () => {
    const service = fakeService();
    const { kind, outcomes } = kindFor(service);
    const box = newOutbox();
    box.register(kind);
    await box.setUser('u1');
    online = false;
    box.enqueue(change(CLIENT_ID, 'create', { name: 'first' }));
    box.enqueue(change('s7', 'update', { name: 'other' }));
    box.enqueue(change('gone-before-sent', 'create', { name: 'never' }));
    box.enqueue(change('gone-before-sent', 'delete'));
    service.stored.set('seed', { id: 's7', fields: {}, date: 'd0' });
    online = true;
    // An edit made while the create is on its way follows it instead of merging into it.
    service.answers.push(() => box.enqueue(change(CLIENT_ID, 'update', { name: 'second' })));
    box.kick();
    await box.idle();
    expect(service.sent).toEqual([`create ${CLIENT_ID} {"name":"first"}`, 'update s7 {"name":"other"}', 'update s1 {"name":"second"}']);
    expect(outcomes).toEqual([`confirmed create ${CLIENT_ID} → s1`, 'confirmed update s7 → ', 'confirmed update s1 → ']);
    expect(box.entries()).toEqual([]);
    expect(box.idOf('thing', CLIENT_ID)).toBe('s1');
  });

  it('applies each outcome on its own: a refused entry is settled and reported, the others are sent once', async () => {
    const service = fakeService();
    const { kind, outcomes } = kindFor(service, {
      send: (entry) => (entry.fields.bad ? Promise.reject(refusal(422)) : Promise.resolve(service.send(entry))),
    });
    const box = newOutbox();
    box.register(kind);
    await box.setUser('u1');
    online = false;
    box.enqueue(change('3f2b8c1e-8d4a-4c2b-9e1f-000000000001', 'create', { n: 1 }));
    box.enqueue(change('3f2b8c1e-8d4a-4c2b-9e1f-000000000002', 'create', { n: 2, bad: true }));
    box.enqueue(change('3f2b8c1e-8d4a-4c2b-9e1f-000000000003', 'create', { n: 3 }));
    online = true;
    box.kick();
    await box.idle();
    box.kick();
    await box.idle();
    expect(outcomes.map((outcome) => outcome.split(' ')[0])).toEqual(['confirmed', 'refused', 'confirmed']);
    expect(service.sent).toHaveLength(2);
    expect(service.stored.size).toBe(2);
    expect(box.entries()).toEqual([]);
  });

  it('retries a create whose answer was lost under the same key: one record', async () => {
    vi.useFakeTimers();
    const service = fakeService();
    let lose = true;
    const { kind, outcomes } = kindFor(service, {
      send: (entry) => {
        const sent = service.send(entry);
        if (lose) {
          lose = false;
          return Promise.reject(networkFailure());
        }
        return Promise.resolve(sent);
      },
    });
    const box = newOutbox(memoryStorage());
    box.register(kind);
    await box.setUser('u1');
    box.enqueue(change(CLIENT_ID, 'create', { name: 'once' }));
    await vi.advanceTimersByTimeAsync(0);
    expect(outcomes).toEqual([]);
    await vi.advanceTimersByTimeAsync(1000);
    await box.idle();
    expect(service.sent).toEqual([`create ${CLIENT_ID} {"name":"once"}`, `create ${CLIENT_ID} {"name":"once"}`]);
    expect(service.stored.size).toBe(1);
    expect(outcomes).toEqual([`confirmed create ${CLIENT_ID} → s1`]);
  });

  it.each([
    ['an offline edit after a create whose answer was lost is stored', 'lost', change(CLIENT_ID, 'update', { name: 'second' }), [{ name: 'second' }]],
    ['an offline delete after a create whose answer was lost leaves nothing stored', 'lost', change(CLIENT_ID, 'delete'), []],
    ['an edit after a restart that closed the page with the create on its way is stored', 'closed', change(CLIENT_ID, 'update', { name: 'second' }), [{ name: 'second' }]],
  ])('%s, across a restart', async (_name, how, after, stored) => {
    // The service keeps what a create first stored when it is sent again under the same key.
    const service = fakeService();
    let first = true;
    const { kind } = kindFor(service, {
      resendKeepsFirst: true,
      send: (entry) => {
        if (!first) return Promise.resolve(service.send(entry));
        first = false;
        service.send(entry);
        online = false;
        // Its answer is lost, or never comes before the page closes.
        return how === 'lost' ? Promise.reject(networkFailure()) : new Promise<never>(() => undefined);
      },
    });
    const before = newOutbox();
    before.register(kind);
    await before.setUser('u1');
    before.enqueue(change(CLIENT_ID, 'create', { name: 'first' }));
    await vi.waitFor(() => expect(service.stored.size).toBe(1));
    if (how === 'lost') await before.idle();
    // What the restart finds is what was written before the request went out.
    await vi.waitFor(async () => expect((await indexedDbStorage().load('u1')).map((each) => each.sent)).toEqual([true]));
    await before.setUser(null);

    const restarted = newOutbox();
    restarted.register(kindFor(service, { resendKeepsFirst: true, send: (entry) => Promise.resolve(service.send(entry)) }).kind);
    await restarted.setUser('u1');
    restarted.enqueue(after);
    online = true;
    restarted.kick();
    await restarted.idle();
    expect([...service.stored.values()].map((record) => record.fields)).toEqual(stored);
    expect(restarted.entries()).toEqual([]);
  });

  it('settles an update of a record deleted elsewhere without retrying it', async () => {
    const service = fakeService();
    const { kind, outcomes } = kindFor(service);
    const box = newOutbox();
    box.register(kind);
    await box.setUser('u1');
    box.enqueue(change('s404', 'update', { name: 'lost' }));
    await box.idle();
    box.kick();
    await box.idle();
    expect(outcomes).toEqual(['gone update s404']);
    expect(service.sent).toHaveLength(1);
  });

  it('checks an entry that was not sent at once against the service’s version first', async () => {
    const service = fakeService();
    service.stored.set('x', { id: 's1', fields: { name: 'theirs' }, date: 'd2' });
    service.stored.set('y', { id: 's2', fields: { name: 'old' }, date: 'd1' });
    const records = () => new Map([...service.stored.values()].map((record) => [record.id, record]));
    const { kind, outcomes } = kindFor(service, {
      current: () => Promise.resolve(records()),
      compare: (entry, record) => ((record as { date: string }).date === entry.base ? 'send' : 'conflict'),
      conflict: (entry) => outcomes.push(`conflict ${entry.recordId}`),
    });
    const box = newOutbox();
    box.register(kind);
    await box.setUser('u1');
    online = false;
    box.enqueue(change('s1', 'update', { name: 'mine' }, 'd1'));
    box.enqueue(change('s2', 'update', { name: 'mine' }, 'd1'));
    box.enqueue(change('s3', 'delete', {}, 'd1'));
    online = true;
    box.kick();
    await box.idle();
    expect(outcomes).toEqual(['conflict s1', 'confirmed update s2 → ', 'gone delete s3']);
    expect(service.sent).toEqual(['update s2 {"name":"mine"}']);
    expect(service.stored.get('x')?.fields).toEqual({ name: 'theirs' });
  });

  it('keeps the journal across a restart, shown before anything is sent', async () => {
    const service = fakeService();
    const first = newOutbox();
    first.register(kindFor(service).kind);
    await first.setUser('u1');
    online = false;
    first.enqueue(change(CLIENT_ID, 'create', { name: 'kept' }));
    first.enqueue(change('s5', 'delete', {}));
    await new Promise((resolve) => setTimeout(resolve, 50));

    const restored: string[] = [];
    const second = newOutbox();
    second.register({ ...kindFor(service).kind, restore: (entries) => restored.push(...entries.map((entry) => `${entry.action} ${entry.recordId}`)) });
    await second.setUser('u1');
    expect(restored).toEqual([`create ${CLIENT_ID}`, 'delete s5']);
    expect(second.entries().every((entry) => entry.verify)).toBe(true);
    expect(service.sent).toEqual([]);
  });

  it('keeps a held entry, edits included, unsent until it is released; after a restart it is no longer held', async () => {
    const service = fakeService();
    const first = newOutbox();
    first.register(kindFor(service).kind);
    await first.setUser('u1');
    first.enqueue({ ...change(CLIENT_ID, 'create', { name: 'held' }), held: true });
    first.enqueue(change('other', 'create', { name: 'free' }));
    first.enqueue(change(CLIENT_ID, 'update', { name: 'edited' }));
    await first.idle();
    expect(service.sent).toEqual(['create other {"name":"free"}']);
    await new Promise((resolve) => setTimeout(resolve, 50));

    const second = newOutbox();
    second.register(kindFor(service).kind);
    online = false;
    await second.setUser('u1');
    expect(second.entries().map((entry) => [entry.recordId, entry.held])).toEqual([[CLIENT_ID, undefined]]);
    await second.setUser(null);

    first.release('thing', CLIENT_ID);
    online = true;
    first.kick();
    await first.idle();
    expect(service.sent).toEqual(['create other {"name":"free"}', `create ${CLIENT_ID} {"name":"edited"}`]);
  });

  it('tells the user once when storage fails, and still sends every change', async () => {
    const failing: OutboxStorage = {
      load: () => Promise.reject(new Error('broken')),
      put: () => Promise.reject(new DOMException('full', 'QuotaExceededError')),
      remove: () => Promise.reject(new DOMException('full', 'QuotaExceededError')),
    };
    const service = fakeService();
    const box = newOutbox(failing);
    box.register(kindFor(service).kind);
    await box.setUser('u1');
    box.enqueue(change('3f2b8c1e-8d4a-4c2b-9e1f-000000000001', 'create', { n: 1 }));
    await box.idle();
    box.enqueue(change('3f2b8c1e-8d4a-4c2b-9e1f-000000000002', 'create', { n: 2 }));
    await box.idle();
    expect(service.stored.size).toBe(2);
    expect(storageFailures).toBe(1);
  });

  it('moves what an earlier version kept in local storage into the journal once', async () => {
    localStorage.setItem('pending-things:u1', JSON.stringify([{ id: CLIENT_ID }, { id: 's5' }]));
    localStorage.setItem('pending-things:u2', JSON.stringify([{ id: 'other user' }]));
    online = false;
    const legacy = {
      key: 'things',
      changes: (records: unknown[]) => records.map((record) => change((record as { id: string }).id, 'update', { migrated: true })),
    };
    const service = fakeService();
    const first = newOutbox();
    first.register({ ...kindFor(service).kind, legacy });
    await first.setUser('u1');
    expect(first.entries().map((entry) => entry.recordId)).toEqual([CLIENT_ID, 's5']);
    expect(localStorage.getItem('pending-things:u1')).toBeNull();
    expect(localStorage.getItem('pending-things:u2')).not.toBeNull();

    const second = newOutbox();
    second.register({ ...kindFor(service).kind, legacy });
    await second.setUser('u1');
    expect(second.entries().map((entry) => entry.recordId)).toEqual([CLIENT_ID, 's5']);
  });

  it('keeps changes made before the user is known, for that user', async () => {
    const service = fakeService();
    const box = newOutbox();
    box.register(kindFor(service).kind);
    online = false;
    box.enqueue(change(CLIENT_ID, 'create', { name: 'early' }));
    await box.setUser('u1');
    expect(box.entries().map((entry) => [entry.userId, entry.recordId])).toEqual([['u1', CLIENT_ID]]);
    online = true;
    box.kick();
    await box.idle();
    expect(service.stored.size).toBe(1);
  });
});
