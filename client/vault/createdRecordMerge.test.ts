// @vitest-environment happy-dom
// A record made here meets the service's copy of it by several roads at once: the hub's event, the
// create's answer (which may be slow, or lost and resent), a list fetched after a restart. Whatever
// their order, the list shows it once, nothing the user did meanwhile is undone, and the service
// stores it once. Real outbox, real service clients and hub handlers over a fake network that pairs
// client-made ids as the services do.
import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { onlineManager, QueryClient } from '@tanstack/react-query';
import axios from 'axios';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createOutbox, type Outbox } from '../core/state/outbox/outbox';
import { indexedDbStorage } from '../core/state/outbox/outboxStorage';
import { queryKeys } from '../core/state/queryKeys';
import { useAppStore } from '../core/state/store/appStore';
import { fakeAdapter, settle, type Answer, type SeenRequest } from '../test/fakeAdapter';
import { newClientId } from './fileIds';
import { NoteService } from './notes/api/noteService';
import { registerNoteOperations } from './notes/api/registerNoteOperations';
import { noteHubHandlers } from './notes/noteHubEvents';
import type { Note } from './notes/noteRecords';
import { deleteNoteLater, keepNewNote } from './notes/noteSync';
import { PasswordService } from './passwords/api/passwordService';
import { deletePasswordMutation, registerPasswordOperations } from './passwords/api/registerPasswordOperations';
import { passwordHubHandlers } from './passwords/passwordHubEvents';
import type { PasswordEntry } from './passwords/passwordRecords';
import { keepNewPassword } from './passwords/passwordSync';

vi.mock('../notifications/usageEvents/recordUsageEvent', () => ({ recordUsageEvent: () => Promise.resolve() }));
vi.mock('./vaultToasts', () => ({ showVaultToast: vi.fn() }));

type Stored = { id: string; title: string; client_id?: string };
type Announced = { created: Stored } | { deleted: string };

/** The service: stores a create once per client-made id, and holds each answer until the test lets it go. */
class FakeService {
  records: Stored[] = [];
  /** What the hub announces, oldest first. */
  announced: Announced[] = [];
  private held: { answer: (value: Answer) => void; data: unknown }[] = [];
  private next = 1;

  create(fields: { title: string; clientId?: string }): Stored {
    const paired = this.records.find((record) => fields.clientId !== undefined && record.client_id === fields.clientId);
    if (paired) return paired;
    const record: Stored = { id: `s${this.next++}`, title: fields.title, ...(fields.clientId ? { client_id: fields.clientId } : {}) };
    this.records.push(record);
    this.announced.push({ created: record });
    return record;
  }

  remove(id: string): void {
    this.records = this.records.filter((record) => record.id !== id);
    this.announced.push({ deleted: id });
  }

  hold(data: unknown): Promise<Answer> {
    return new Promise((answer) => this.held.push({ answer, data }));
  }

  get waiting(): number {
    return this.held.length;
  }

  release(lost = false): void {
    const held = this.held.shift();
    if (!held) throw new Error('no answer is held');
    held.answer(lost ? 'network-error' : { status: 200, data: held.data });
  }
}

interface Harness {
  service: FakeService;
  box: Outbox;
  /** The user makes a record while offline. */
  createOffline(title: string): string;
  /** The user makes a record while online: sent at once. */
  createOnline(title: string): string;
  deleteShown(title: string): Promise<void>;
  /** The hub delivers what the service announced since last time. */
  deliverEvents(): void;
  /** A record made on another device, announced by the hub. */
  foreignEvent(title: string): void;
  /** The selected record's id. */
  selected(): string | null;
  /** The list as shown: [title, "Pending" or not, id is the service's]. */
  rows(): [string, boolean, boolean][];
  /** Closes and starts again over the same storage and service; online, the list is fetched afresh. */
  restart(online: boolean): Promise<void>;
}

interface KindHarness {
  kind: string;
  setUp(): Promise<Harness>;
}

let stops: (() => void)[] = [];
const stopAll = () => {
  for (const stop of stops) stop();
  stops = [];
};

async function freshOutbox(): Promise<Outbox> {
  const box = createOutbox({ storage: indexedDbStorage(), online: () => onlineManager.isOnline(), onStorageFailure: () => undefined });
  await box.setUser('u1');
  return box;
}

function newClient(): QueryClient {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  client.setQueryData(queryKeys.getMyUserProfile(), { user_id: 'u1' });
  client.setQueryDefaults(['getLinkPreviewInfo'], { queryFn: () => Promise.reject(new Error('no previews here')) });
  return client;
}

const isServiceId = (id: unknown) => typeof id === 'string' && /^s\d+$/.test(id);

const passwords: KindHarness = {
  kind: 'passwords',
  async setUp() {
    const service = new FakeService();
    const asEntry = (record: Stored): PasswordEntry => ({ password_id: record.id, name: record.title, ...(record.client_id ? { client_id: record.client_id } : {}) });
    const { adapter } = fakeAdapter((request: SeenRequest) => {
      if (request.method === 'GET') return { status: 200, data: service.records.map(asEntry) };
      if (request.method === 'POST') {
        const created = (request.body as PasswordEntry[]).map((entry) => service.create({ title: entry.name ?? '', clientId: entry.password_id as string }));
        return service.hold(created.map(asEntry));
      }
      if (request.method === 'DELETE') {
        const id = request.url.split('/').pop() ?? '';
        service.remove(id);
        return { status: 200, data: { password_id: id } };
      }
      return { status: 500 };
    });
    const api = new PasswordService('http://pw', axios.create({ adapter }));
    let client = newClient();
    let box = await freshOutbox();
    const start = () => stops.push(registerPasswordOperations(client, api, box));
    start();
    client.setQueryData<PasswordEntry[]>(queryKeys.getPasswords(), []);
    const list = () => client.getQueryData<PasswordEntry[]>(queryKeys.getPasswords()) ?? [];
    const fields = (name: string) => ({ name, website_url: '', user_name: '', password: null, password_notes: null });
    let delivered = 0;
    return {
      service,
      get box() {
        return box;
      },
      createOffline(title) {
        onlineManager.setOnline(false);
        return keepNewPassword(client, box, fields(title));
      },
      createOnline(title) {
        onlineManager.setOnline(true);
        return keepNewPassword(client, box, fields(title));
      },
      selected: () => useAppStore.getState().selectedPasswordId,
      async deleteShown(title) {
        const shown = list().find((entry) => entry.name === title);
        await client.getMutationCache().build(client, deletePasswordMutation(client, box)).execute({ passwordId: String(shown?.password_id) });
      },
      deliverEvents() {
        const hub = passwordHubHandlers(client, box);
        for (const event of service.announced.slice(delivered)) {
          if ('created' in event) hub['password-created']?.([asEntry(event.created)]);
          else hub['password-deleted']?.({ password_id: event.deleted });
        }
        delivered = service.announced.length;
      },
      foreignEvent(title) {
        passwordHubHandlers(client, box)['password-created']?.([{ password_id: `elsewhere-${title}`, name: title, client_id: newClientId() }]);
      },
      rows: () => list().map((entry) => [entry.name ?? '', entry.status === 'Pending', isServiceId(entry.password_id)]),
      async restart(online) {
        stopAll();
        onlineManager.setOnline(online);
        client = newClient();
        box = await freshOutbox();
        start();
        if (online) await client.fetchQuery({ queryKey: queryKeys.getPasswords() });
      },
    };
  },
};

const notes: KindHarness = {
  kind: 'notes',
  async setUp() {
    const service = new FakeService();
    const asNote = (record: Stored): Note => ({ note_id: record.id, name: record.title, content: null, ...(record.client_id ? { client_id: record.client_id } : {}) });
    const { adapter } = fakeAdapter((request: SeenRequest) => {
      if (request.method === 'GET') return { status: 200, data: service.records.map(asNote) };
      if (request.method === 'POST') {
        const sent = request.body as Note;
        const clientId = typeof sent.note_id === 'string' && !isServiceId(sent.note_id) ? sent.note_id : undefined;
        return service.hold(asNote(service.create({ title: sent.name ?? '', clientId })));
      }
      if (request.method === 'DELETE') {
        const id = request.url.split('/').pop() ?? '';
        service.remove(id);
        return { status: 200, data: { note_id: id } };
      }
      return { status: 500 };
    });
    const api = new NoteService('http://notes', axios.create({ adapter }));
    let client = newClient();
    let box = await freshOutbox();
    const start = () => stops.push(registerNoteOperations(client, api, box));
    start();
    client.setQueryData<Note[]>(queryKeys.getNotes(), []);
    const list = () => client.getQueryData<Note[]>(queryKeys.getNotes()) ?? [];
    const make = (title: string) => String(keepNewNote(client, { note_id: newClientId(), name: title, content: null, date_created: 'now', description: 'Available' }, box).note_id);
    let delivered = 0;
    return {
      service,
      get box() {
        return box;
      },
      createOffline(title) {
        onlineManager.setOnline(false);
        return make(title);
      },
      createOnline(title) {
        onlineManager.setOnline(true);
        return make(title);
      },
      selected: () => useAppStore.getState().selectedNoteId,
      async deleteShown(title) {
        deleteNoteLater(client, String(list().find((note) => note.name === title)?.note_id), box);
        await settle();
      },
      deliverEvents() {
        const hub = noteHubHandlers(client, box);
        for (const event of service.announced.slice(delivered)) {
          if ('created' in event) hub['note-created']?.(asNote(event.created));
          else hub['note-deleted']?.({ note_id: event.deleted });
        }
        delivered = service.announced.length;
      },
      foreignEvent(title) {
        noteHubHandlers(client, box)['note-created']?.({ note_id: `elsewhere-${title}`, name: title, client_id: newClientId() });
      },
      rows: () => list().map((note) => [note.name ?? '', note.status === 'Pending', isServiceId(note.note_id)]),
      async restart(online) {
        stopAll();
        onlineManager.setOnline(online);
        client = newClient();
        box = await freshOutbox();
        start();
        if (online) await client.fetchQuery({ queryKey: queryKeys.getNotes() });
      },
    };
  },
};

type Step = 'send' | 'event' | 'answer' | 'lose answer' | 'delete' | 'foreign event' | 'restart offline' | 'restart online';

interface Case {
  name: string;
  online?: boolean;
  steps: Step[];
  /** The list at the end: [title, pending, has the service's id]. */
  shown: [string, boolean, boolean][];
  stored: string[];
}

const cases: Case[] = [
  { name: 'event first, then the answer', steps: ['send', 'event', 'answer'], shown: [['Mail', false, true]], stored: ['Mail'] },
  { name: 'answer first, then the event', steps: ['send', 'answer', 'event'], shown: [['Mail', false, true]], stored: ['Mail'] },
  { name: 'answer lost and the event only, then the resend answered', steps: ['send', 'event', 'lose answer', 'send', 'answer'], shown: [['Mail', false, true]], stored: ['Mail'] },
  { name: 'answer lost, restarted offline, then resent', steps: ['send', 'lose answer', 'restart offline', 'send', 'event', 'answer'], shown: [['Mail', false, true]], stored: ['Mail'] },
  {
    name: 'answer lost, restarted online: the fetched list holds it while the resend is on its way',
    steps: ['send', 'event', 'lose answer', 'restart online', 'answer'],
    shown: [['Mail', false, true]],
    stored: ['Mail'],
  },
  {
    name: 'an event for a record made elsewhere takes no place of ours',
    steps: ['send', 'foreign event', 'event', 'answer'],
    shown: [['Mail', false, true], ['Other', false, false]],
    stored: ['Mail'],
  },
  { name: 'a delete queued behind the create in flight, event first', steps: ['send', 'delete', 'event', 'answer', 'event'], shown: [], stored: [] },
  { name: 'a delete queued behind the create in flight, answer first', steps: ['send', 'delete', 'answer', 'event'], shown: [], stored: [] },
  { name: 'made online, a slow answer after a fast hub', online: true, steps: ['event', 'answer'], shown: [['Mail', false, true]], stored: ['Mail'] },
];

beforeEach(() => {
  globalThis.indexedDB = new IDBFactory();
  localStorage.clear();
  useAppStore.setState({ selectedPasswordId: '', selectedNoteId: null });
});
afterEach(() => {
  stopAll();
  onlineManager.setOnline(true);
});

/** The resend (or first send) reached the service, which holds its answer. */
const sentAndHeld = (h: Harness) => vi.waitFor(() => expect(h.service.waiting).toBe(1));

async function run(h: Harness, step: Step): Promise<void> {
  switch (step) {
    case 'send':
      onlineManager.setOnline(true);
      h.box.kick();
      return sentAndHeld(h);
    case 'answer':
      h.service.release();
      return h.box.idle();
    case 'lose answer':
      // Offline now, so that the outbox waits for the next step to send again.
      onlineManager.setOnline(false);
      h.service.release(true);
      return h.box.idle();
    case 'event':
      return h.deliverEvents();
    case 'foreign event':
      return h.foreignEvent('Other');
    case 'delete':
      return h.deleteShown('Mail');
    case 'restart offline':
      return h.restart(false);
    case 'restart online':
      await h.restart(true);
      return sentAndHeld(h);
  }
}

describe.each([passwords, notes])('a record made here and the service’s copy of it ($kind)', (kind) => {
  it.each(cases)('$name', async ({ online, steps, shown, stored }) => {
    const h = await kind.setUp();
    const id = online ? h.createOnline('Mail') : h.createOffline('Mail');
    useAppStore.setState({ selectedPasswordId: id, selectedNoteId: id });
    if (online) await vi.waitFor(() => expect(h.service.waiting).toBe(1));
    for (const step of steps) {
      await run(h, step);
      const titles = h.rows().map(([title]) => title);
      expect(titles.filter((title) => title === 'Mail').length, `after "${step}": ${JSON.stringify(h.rows())}`).toBeLessThanOrEqual(1);
    }
    await h.box.idle();
    expect(h.rows()).toEqual(shown);
    // Still selected, under the service's id (a restart starts with nothing selected).
    if (shown.length && !steps.some((step) => step.startsWith('restart'))) expect(isServiceId(h.selected())).toBe(true);
    expect(h.service.records.map((record) => record.title)).toEqual(stored);
    expect(h.box.entries()).toEqual([]);
  });
});
