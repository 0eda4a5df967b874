// @vitest-environment happy-dom
import { onlineManager, QueryClient } from '@tanstack/react-query';
import axios from 'axios';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createOutbox, type Outbox } from '../../core/state/outbox/outbox';
import { indexedDbStorage } from '../../core/state/outbox/outboxStorage';
import { mutationKeys, queryKeys } from '../../core/state/queryKeys';
import { useAppStore } from '../../core/state/store/appStore';
import { fakeAdapter, settle, type Answer, type SeenRequest } from '../../test/fakeAdapter';
import { testOutbox } from '../../test/testOutbox';
import { PasswordService } from './api/passwordService';
import { registerPasswordOperations } from './api/registerPasswordOperations';
import { createPassword, saveEditedPassword } from './passwordActions';
import { passwordHubHandlers } from './passwordHubEvents';
import type { PasswordEntry } from './passwordRecords';

vi.mock('../../notifications/usageEvents/recordUsageEvent', () => ({ recordUsageEvent: () => Promise.resolve() }));
vi.mock('../vaultToasts', () => ({ showVaultToast: vi.fn() }));

const form = { name: 'Mail', website_url: 'mail.example', user_name: 'ada', password: '', password_notes: '' };

let stops: (() => void)[] = [];
beforeEach(() => localStorage.clear());
afterEach(() => {
  for (const stop of stops) stop();
  stops = [];
  onlineManager.setOnline(true);
  useAppStore.setState({ selectedPasswordId: '' });
});

async function setUp(answer: (request: SeenRequest) => Answer | Promise<Answer>, serviceList: PasswordEntry[] = [], box?: Outbox) {
  const { adapter, seen } = fakeAdapter((request) =>
    request.method === 'GET' && request.url === 'http://pw/passwords' ? { status: 200, data: serviceList } : answer(request),
  );
  const service = new PasswordService('http://pw', axios.create({ adapter }));
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  client.setQueryData(queryKeys.getMyUserProfile(), { user_id: 'u1' });
  client.setQueryDefaults(['getLinkPreviewInfo'], { queryFn: () => Promise.reject(new Error('no previews here')) });
  const outbox = box ?? (await testOutbox());
  stops.push(registerPasswordOperations(client, service, outbox));
  const list = () => client.getQueryData<PasswordEntry[]>(queryKeys.getPasswords()) ?? [];
  const sent = () => seen.filter((r) => r.method !== 'GET').map((r) => ({ call: `${r.method} ${r.url}`, body: r.body }));
  return { client, service, list, sent, outbox };
}

const fields = (name: string) => ({ name, website_url: '', user_name: '', password: null, password_notes: null });

describe('passwords through the outbox', () => {
  it('creates under the client-made id, selected entry following the service id, then sends an edit made meanwhile', async () => {
    const { client, list, sent, outbox } = await setUp((request) =>
      request.method === 'POST'
        ? { status: 200, data: [{ ...(request.body as PasswordEntry[])[0], password_id: 's9', date_last_updated: 't1' }] }
        : { status: 200, data: { password_id: 's9', ...fields('Renamed') } },
    );
    client.setQueryData<PasswordEntry[]>(queryKeys.getPasswords(), []);
    onlineManager.setOnline(false);
    const id = createPassword(client, form, outbox);
    useAppStore.setState({ selectedPasswordId: id });
    expect(list()).toMatchObject([{ password_id: id, name: 'Mail', status: 'Pending', password_notes: null }]);
    saveEditedPassword(client, list()[0], '', { ...form, name: 'Renamed' }, outbox);
    expect(sent()).toEqual([]);
    onlineManager.setOnline(true);
    outbox.kick();
    await outbox.idle();
    // The edit was merged into the waiting create: one request.
    expect(sent()).toEqual([{ call: 'POST http://pw/passwords', body: [{ ...fields('Renamed'), website_url: 'mail.example', user_name: 'ada', password_id: id }] }]);
    expect(list().map((e) => [e.password_id, e.name, e.status])).toEqual([['s9', 'Renamed', undefined]]);
    expect(useAppStore.getState().selectedPasswordId).toBe('s9');
  });

  it('keeps an offline create and edit across a restart, shown in the fetched list until sent', async () => {
    const first = await setUp(() => ({ status: 500 }), [{ password_id: '5', ...fields('Old'), date_last_updated: 't1' }]);
    await first.client.fetchQuery({ queryKey: queryKeys.getPasswords() });
    onlineManager.setOnline(false);
    const id = createPassword(first.client, form, first.outbox);
    const old = first.list().find((e) => e.password_id === '5') as PasswordEntry;
    saveEditedPassword(first.client, old, '', { ...form, name: 'New' }, first.outbox);
    await new Promise((resolve) => setTimeout(resolve, 50));
    for (const stop of stops) stop();
    stops = [];

    // A new start with the same storage, the network back but the journal not yet sent: the list shows both.
    onlineManager.setOnline(true);
    let sending = false;
    const box = createOutbox({ storage: indexedDbStorage(), online: () => sending, onStorageFailure: () => undefined });
    const again = await setUp(
      (request) =>
        request.method === 'POST'
          ? { status: 200, data: [{ ...(request.body as PasswordEntry[])[0], password_id: 's1' }] }
          : { status: 200, data: { password_id: '5', ...fields('New'), date_last_updated: 't2' } },
      [{ password_id: '5', ...fields('Old'), date_last_updated: 't1' }],
      box,
    );
    await box.setUser('u1');
    await again.client.fetchQuery({ queryKey: queryKeys.getPasswords() });
    expect(again.list().map((e) => [e.password_id, e.name, e.status])).toEqual([[id, 'Mail', 'Pending'], ['5', 'New', 'Pending']]);
    sending = true;
    box.kick();
    await box.idle();
    expect(again.sent().map((r) => r.call)).toEqual(['POST http://pw/passwords', 'PUT http://pw/passwords/5']);
    expect(again.list().map((e) => [e.password_id, e.name, e.status])).toEqual([['s1', 'Mail', undefined], ['5', 'New', undefined]]);
  });

  it('keeps an offline edit of an entry changed on another device as a new entry, leaving theirs alone', async () => {
    const theirs = { password_id: '5', ...fields('Theirs'), date_last_updated: 't2' };
    const { client, list, sent, outbox } = await setUp(
      (request) => ({ status: 200, data: [{ ...(request.body as PasswordEntry[])[0], password_id: 's2' }] }),
      [theirs],
    );
    client.setQueryData<PasswordEntry[]>(queryKeys.getPasswords(), [{ password_id: '5', ...fields('Old'), date_last_updated: 't1' }]);
    onlineManager.setOnline(false);
    saveEditedPassword(client, list()[0], '', { ...form, name: 'Mine' }, outbox);
    onlineManager.setOnline(true);
    outbox.kick();
    await outbox.idle();
    expect(sent().map((r) => r.call)).toEqual(['POST http://pw/passwords']);
    expect(list().map((e) => [e.password_id, e.name])).toEqual([['s2', 'Mine'], ['5', 'Theirs']]);
  });

  it('keeps an offline edit of an entry deleted elsewhere as a new entry', async () => {
    const { client, list, sent, outbox } = await setUp((request) =>
      request.method === 'PUT' ? { status: 404, data: { code: 'password-not-found' } } : { status: 200, data: [{ ...(request.body as PasswordEntry[])[0], password_id: 's3' }] },
    );
    client.setQueryData<PasswordEntry[]>(queryKeys.getPasswords(), [{ password_id: '5', ...fields('Old') }]);
    saveEditedPassword(client, list()[0], '', { ...form, name: 'Mine' }, outbox);
    await outbox.idle();
    expect(sent().map((r) => r.call)).toEqual(['PUT http://pw/passwords/5', 'POST http://pw/passwords']);
    expect(list().map((e) => [e.password_id, e.name])).toEqual([['s3', 'Mine']]);
  });
});

describe('what an earlier version kept in local storage', () => {
  it('moves into the outbox once: shown in the list, then created and updated', async () => {
    const clientId = '3f2b8c1e-8d4a-4c2b-9e1f-0a1b2c3d4e5f';
    localStorage.setItem(
      'pending-passwords:u1',
      JSON.stringify([
        { password_id: clientId, ...fields('Made Offline'), status: 'Pending' },
        { password_id: '5', ...fields('Edited Offline'), status: 'Pending', date_last_updated: 't1' },
      ]),
    );
    let sending = false;
    const box = createOutbox({ storage: indexedDbStorage(), online: () => sending, onStorageFailure: () => undefined, legacyStorage: localStorage });
    const { client, list, sent } = await setUp(
      (request) =>
        request.method === 'POST'
          ? { status: 200, data: [{ ...(request.body as PasswordEntry[])[0], password_id: 's1' }] }
          : { status: 200, data: { password_id: '5', ...fields('Edited Offline'), date_last_updated: 't2' } },
      [{ password_id: '5', ...fields('Old'), date_last_updated: 't1' }],
      box,
    );
    await box.setUser('u1');
    expect(localStorage.getItem('pending-passwords:u1')).toBeNull();
    await client.fetchQuery({ queryKey: queryKeys.getPasswords() });
    expect(list().map((e) => [e.password_id, e.name, e.status])).toEqual([[clientId, 'Made Offline', 'Pending'], ['5', 'Edited Offline', 'Pending']]);
    sending = true;
    box.kick();
    await box.idle();
    expect(sent()).toMatchObject([
      { call: 'POST http://pw/passwords', body: [{ name: 'Made Offline', password_id: clientId }] },
      { call: 'PUT http://pw/passwords/5', body: { data: fields('Edited Offline') } },
    ]);
  });
});

describe('password cache operations', () => {
  it('removes a deleted entry first and shows it again when the service refuses the delete', async () => {
    const { client, list, outbox } = await setUp(() => ({ status: 403, data: { code: 'forbidden' } }), [{ password_id: '1', ...fields('A') }, { password_id: '2', ...fields('B') }]);
    await client.fetchQuery({ queryKey: queryKeys.getPasswords() });
    await client.getMutationCache().build(client, { mutationKey: mutationKeys.deletePassword }).execute({ passwordId: '1' });
    expect(list().map((e) => e.password_id)).toEqual(['2']);
    await outbox.idle();
    await vi.waitFor(() => expect(list().map((e) => e.password_id)).toEqual(['1', '2']));
  });

  it('applies the hub events', async () => {
    const { client, list } = await setUp(() => ({ status: 200 }));
    client.setQueryData<PasswordEntry[]>(queryKeys.getPasswords(), [{ password_id: '1', ...fields('A') }, { password_id: '2', ...fields('B') }]);
    const hub = passwordHubHandlers(client);
    hub['password-created']?.([{ password_id: '3', ...fields('C') }, { password_id: 2, ...fields('B2') }]);
    hub['password-updated']?.({ password_id: '1', ...fields('A2') });
    hub['password-deleted']?.({ password_id: '3' });
    hub['password-deleted']?.('garbage');
    expect(list().map((e) => e.name)).toEqual(['B2', 'A2']);
  });

  it('fetches each website preview once, failures included', async () => {
    const { client } = await setUp(() => ({ status: 404 }), [
      { password_id: '1', ...fields('A'), website_url: 'a.example' },
      { password_id: '2', ...fields('B'), website_url: 'a.example' },
    ]);
    const previews = vi.fn(() => Promise.reject(new Error('404')));
    client.setQueryDefaults(['getLinkPreviewInfo'], { queryFn: previews });
    await client.fetchQuery({ queryKey: queryKeys.getPasswords() });
    await client.refetchQueries({ queryKey: queryKeys.getPasswords() });
    await settle();
    expect(previews).toHaveBeenCalledTimes(1);
  });
});
