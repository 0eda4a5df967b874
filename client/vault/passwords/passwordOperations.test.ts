import { onlineManager, QueryClient } from '@tanstack/react-query';
import axios from 'axios';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { pendingRecords } from '../../core/state/pendingRecords';
import { mutationKeys, queryKeys } from '../../core/state/queryKeys';
import { runReconnectSync } from '../../core/state/reconnectSync';
import { useAppStore } from '../../core/state/store/appStore';
import { deferred, fakeAdapter, settle, type Answer, type SeenRequest } from '../../test/fakeAdapter';
import { PasswordService } from './api/passwordService';
import { registerPasswordOperations } from './api/registerPasswordOperations';
import { createPassword, saveEditedPassword } from './passwordActions';
import { passwordHubHandlers } from './passwordHubEvents';
import type { PasswordEntry } from './passwordRecords';
import { syncPendingPasswords } from './passwordSync';

vi.mock('../../notifications/usageEvents/recordUsageEvent', () => ({ recordUsageEvent: () => Promise.resolve() }));

const CLIENT_ID = '3f2b8c1e-8d4a-4c2b-9e1f-0a1b2c3d4e5f';
const stored = pendingRecords<PasswordEntry>('passwords');
const form = { name: 'Mail', website_url: 'mail.example', user_name: 'ada', password: '', password_notes: '' };

let stops: (() => void)[] = [];
beforeEach(() => localStorage.clear());
afterEach(() => {
  for (const stop of stops) stop();
  stops = [];
  onlineManager.setOnline(true);
  useAppStore.setState({ selectedPasswordId: '' });
});

function setUp(answer: (request: SeenRequest) => Answer | Promise<Answer>, serviceList: PasswordEntry[] = []) {
  const { adapter, seen } = fakeAdapter((request) =>
    request.method === 'GET' && request.url === 'http://pw/passwords' ? { status: 200, data: serviceList } : answer(request),
  );
  const service = new PasswordService('http://pw', axios.create({ adapter }));
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  client.setQueryData(queryKeys.getMyUserProfile(), { user_id: 'u1' });
  client.setQueryDefaults(['getLinkPreviewInfo'], { queryFn: () => Promise.reject(new Error('no previews here')) });
  stops.push(registerPasswordOperations(client, service));
  const list = () => client.getQueryData<PasswordEntry[]>(queryKeys.getPasswords()) ?? [];
  const sent = () => seen.filter((r) => r.method !== 'GET').map((r) => ({ call: `${r.method} ${r.url}`, body: r.body }));
  return { client, service, list, sent };
}

const fields = (name: string) => ({ name, website_url: '', user_name: '', password: null, password_notes: null });

describe('offline password sync', () => {
  it('creates first (ids null), then updates, then leaves no entry marked', async () => {
    const { client, service, list, sent } = setUp((request) =>
      request.method === 'POST' ? { status: 200, data: [{ password_id: 's9', ...fields('New') }] } : { status: 200, data: { password_id: '5', ...fields('Edited') } },
    );
    client.setQueryData<PasswordEntry[]>(queryKeys.getPasswords(), [
      { password_id: '5', ...fields('Edited'), status: 'Pending' },
      { password_id: CLIENT_ID, ...fields('New'), status: 'Pending' },
      { password_id: '6', ...fields('Untouched') },
    ]);
    useAppStore.setState({ selectedPasswordId: CLIENT_ID });
    await syncPendingPasswords(client, service);
    expect(sent()).toEqual([
      { call: 'POST http://pw/passwords', body: [{ ...fields('New'), password_id: null }] },
      { call: 'PUT http://pw/passwords/5', body: { data: fields('Edited') } },
    ]);
    expect(list()).toEqual([{ password_id: 's9', ...fields('New') }, { password_id: '5', ...fields('Edited') }, { password_id: '6', ...fields('Untouched') }]);
    expect(useAppStore.getState().selectedPasswordId).toBe('s9');
  });

  it('does not create twice when the updates failed after the creates succeeded', async () => {
    const { client, service, sent } = setUp((request) =>
      request.method === 'POST' ? { status: 200, data: [{ password_id: 's9', ...fields('New') }] } : 'network-error',
    );
    client.setQueryData<PasswordEntry[]>(queryKeys.getPasswords(), [
      { password_id: CLIENT_ID, ...fields('New'), status: 'Pending' },
      { password_id: '5', ...fields('Edited'), status: 'Pending' },
    ]);
    await syncPendingPasswords(client, service);
    await syncPendingPasswords(client, service);
    expect(sent().map((r) => r.call)).toEqual(['POST http://pw/passwords', 'PUT http://pw/passwords/5', 'PUT http://pw/passwords/5']);
  });

  it('keeps an offline create across a restart and sends it when the network returns', async () => {
    const first = setUp(() => ({ status: 500 }));
    first.client.setQueryData<PasswordEntry[]>(queryKeys.getPasswords(), []);
    onlineManager.setOnline(false);
    const id = await createPassword(first.client, first.service, form);
    expect(first.list()).toMatchObject([{ password_id: id, name: 'Mail', status: 'Pending', password_notes: null }]);
    expect(first.sent()).toEqual([]);
    for (const stop of stops) stop();
    stops = [];

    // A new start: the fetched list shows the kept entry; the returning network sends it.
    onlineManager.setOnline(true);
    const again = setUp((request) => ({ status: 200, data: [{ ...(request.body as PasswordEntry[])[0], password_id: 's1' }] }), [
      { password_id: 's0', ...fields('Old') },
    ]);
    await again.client.fetchQuery({ queryKey: queryKeys.getPasswords() });
    expect(again.list().map((e) => [e.password_id, e.status])).toEqual([[id, 'Pending'], ['s0', undefined]]);
    runReconnectSync();
    await vi.waitFor(() => expect(again.list().map((e) => e.password_id)).toEqual(['s1', 's0']));
    expect(again.sent()).toMatchObject([{ call: 'POST http://pw/passwords', body: [{ name: 'Mail', password_id: null }] }]);
    expect(stored.load('u1')).toEqual([]);
  });

  it('keeps an offline edit pending and persisted; a refetch before the sync keeps it shown', async () => {
    const { client, service, list } = setUp(() => ({ status: 500 }), [{ password_id: '5', ...fields('Old'), password_notes: 'n' }]);
    await client.fetchQuery({ queryKey: queryKeys.getPasswords() });
    onlineManager.setOnline(false);
    const entry = list()[0];
    expect(await saveEditedPassword(client, service, entry, '', { ...form, name: 'New' })).toBe(true);
    await client.refetchQueries({ queryKey: queryKeys.getPasswords() });
    expect(list()).toMatchObject([{ password_id: '5', name: 'New', status: 'Pending' }]);
    expect(stored.load('u1')).toMatchObject([{ password_id: '5', name: 'New' }]);
  });
});

describe('password cache operations', () => {
  it('removes a deleted entry first and appends it again when the request fails', async () => {
    const gate = deferred<Answer>();
    const { client, list } = setUp(() => gate.promise);
    client.setQueryData<PasswordEntry[]>(queryKeys.getPasswords(), [{ password_id: '1', ...fields('A') }, { password_id: '2', ...fields('B') }]);
    const run = client.getMutationCache().build(client, { mutationKey: mutationKeys.deletePassword }).execute({ passwordId: '1' });
    await settle();
    expect(list().map((e) => e.password_id)).toEqual(['2']);
    gate.resolve({ status: 500 });
    await expect(run).rejects.toThrow();
    expect(list().map((e) => e.password_id)).toEqual(['2', '1']);
  });

  it('applies the hub events', () => {
    const { client, list } = setUp(() => ({ status: 200 }));
    client.setQueryData<PasswordEntry[]>(queryKeys.getPasswords(), [{ password_id: '1', ...fields('A') }, { password_id: '2', ...fields('B') }]);
    const hub = passwordHubHandlers(client);
    hub['password-created']?.([{ password_id: '3', ...fields('C') }, { password_id: 2, ...fields('B2') }]);
    hub['password-updated']?.({ password_id: '1', ...fields('A2') });
    hub['password-deleted']?.({ password_id: '3' });
    hub['password-deleted']?.('garbage');
    expect(list().map((e) => e.name)).toEqual(['B2', 'A2']);
  });

  it('fetches each website preview once, failures included', async () => {
    const { client } = setUp(() => ({ status: 404 }), [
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
