// The outbox: every change the services have not confirmed, per user, kept in durable storage and
// sent one entry at a time in journal order. Each kind of record registers how it is sent and what
// an answer does to the cached lists; the outbox knows nothing of passwords, notes or messages.
import { coalesce, renameRecord, retryDelay, sameRecord, sendable, type FieldMerge, type NewChange, type OutboxEntry } from './journal';
import type { OutboxStorage } from './outboxStorage';

export interface Sent {
  /** A create's record id as the service answered it (when it differs from the client-made one). */
  recordId?: string;
  /** The record the service answered with. */
  record?: unknown;
}

export type Verdict = 'send' | 'done' | 'conflict';

export interface OutboxKind {
  kind: string;
  send(entry: OutboxEntry): Promise<Sent>;
  /** The answer arrived (or the service was found to hold the change already). */
  confirmed(entry: OutboxEntry, sent: Sent): void;
  /** An update or delete of a record the service no longer has (deleted elsewhere). */
  gone(entry: OutboxEntry): void;
  /** Refused for good (a 4xx other than 404 on an existing record): settled and reported. */
  refused(entry: OutboxEntry, failure: unknown): void;
  /** The service's records by id, fetched once per round, to check entries that were not sent at once. */
  current?(): Promise<ReadonlyMap<string, unknown>>;
  /** Instead of `current`, for kinds without one list of everything: the entry's record (a 404 when it is gone). */
  currentOf?(entry: OutboxEntry): Promise<unknown>;
  /** With `current`: whether the service still has the version the change was made on. */
  compare?(entry: OutboxEntry, record: unknown): Verdict;
  /** The service's version is newer than the one the change was made on. */
  conflict?(entry: OutboxEntry, record: unknown): void;
  merge?: FieldMerge;
  /** The service answers a resent create with the record as first stored: a change made after it went out is sent on its own. */
  resendKeepsFirst?: boolean;
  /** The user's waiting entries of this kind after they were loaded: shown in the lists. */
  restore?(entries: readonly OutboxEntry[]): void;
  /** Entries an earlier version kept in local storage under `pending-{key}:{user id}`. */
  legacy?: { key: string; changes(records: unknown[]): NewChange[] };
}

export interface OutboxOptions {
  storage: OutboxStorage;
  online(): boolean;
  /** Told once per page when the durable copy cannot be written. */
  onStorageFailure(): void;
  now?: () => number;
  /** Local storage holding the entries of earlier versions. */
  legacyStorage?: Storage;
}

export interface Outbox {
  register(kind: OutboxKind): () => void;
  /** Keeps the change and sends it when it can (a `held` one once released); never waits for storage. */
  enqueue(change: NewChange): void;
  /** Lets the record's held entries go. */
  release(kind: string, recordId: string): void;
  entries(kind?: string): readonly OutboxEntry[];
  /** The record has a change the service has not confirmed. */
  hasUnsent(kind: string, recordId: string): boolean;
  /** The record's id now: a client-made id answered by the service gives the service's. */
  idOf(kind: string, recordId: string): string;
  /** Resolves once the signed-in user's journal is loaded. */
  ready(): Promise<void>;
  setUser(userId: string | null): Promise<void>;
  /** Sends now what waits (the network returned, or the user asked for a resend). */
  kick(): void;
  /** Resolves when no round is running. */
  idle(): Promise<void>;
  /** Called after every change of the journal. */
  subscribe(listener: () => void): () => void;
}

/** The status of a service error, or undefined when nothing was received. */
function statusOf(failure: unknown): number | undefined {
  const status = (failure as { response?: { status?: unknown } } | null)?.response?.status;
  return typeof status === 'number' ? status : undefined;
}

/** Nothing was received: the network (or the service) is out of reach. */
function isNetworkFailure(failure: unknown): boolean {
  return !!failure && typeof failure === 'object' && 'isAxiosError' in failure && statusOf(failure) === undefined;
}

const worthRetrying = (status: number) => status >= 500 || status === 401 || status === 408 || status === 429;

const keyOf = (kind: string, id: string) => `${kind}\u0000${id}`;

export function createOutbox(options: OutboxOptions): Outbox {
  const now = options.now ?? Date.now;
  const kinds = new Map<string, OutboxKind>();
  const listeners = new Set<() => void>();
  const aliases = new Map<string, string>();
  let user: string | null = null;
  let journal: OutboxEntry[] = [];
  let lastSeq = 0;
  let loading: Promise<void> = Promise.resolve();
  let loaded = false;
  let inFlight: number | undefined;
  let round: Promise<void> | undefined;
  let again = false;
  let offlineAttempts = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let storageFailed = false;

  const changed = () => {
    for (const listener of listeners) listener();
  };

  const failedStorage = () => {
    if (storageFailed) return;
    storageFailed = true;
    options.onStorageFailure();
  };

  const write = (put: readonly OutboxEntry[], removed: readonly OutboxEntry[] = []) => {
    const owned = (entries: readonly OutboxEntry[]) => entries.filter((entry) => entry.userId !== '');
    void options.storage.remove(owned(removed)).catch(failedStorage);
    void options.storage.put(owned(put)).catch(failedStorage);
  };

  const settle = (entry: OutboxEntry) => {
    journal = journal.filter((each) => each.seq !== entry.seq);
    write([], [entry]);
    changed();
  };

  const keep = (entry: OutboxEntry) => {
    journal = journal.map((each) => (each.seq === entry.seq ? entry : each));
    write([entry]);
  };

  const schedule = (delay: number) => {
    clearTimeout(timer);
    timer = setTimeout(() => {
      timer = undefined;
      kick();
    }, delay);
  };

  const nextSeq = () => {
    lastSeq = Math.max(lastSeq + 1, now());
    return lastSeq;
  };

  const idOf = (kind: string, recordId: string) => aliases.get(keyOf(kind, recordId)) ?? recordId;

  /** One entry's attempt; 'offline' ends the round. */
  async function attempt(entry: OutboxEntry, kind: OutboxKind, versions: Map<string, Promise<ReadonlyMap<string, unknown>>>): Promise<'offline' | void> {
    const owner = entry.userId;
    inFlight = entry.seq;
    try {
      if (entry.verify && entry.action !== 'create' && (kind.current || kind.currentOf) && kind.compare) {
        let record: unknown;
        if (kind.current) {
          let current = versions.get(kind.kind);
          if (!current) versions.set(kind.kind, (current = kind.current()));
          record = (await current).get(entry.recordId);
        } else record = await kind.currentOf?.(entry);
        if (user !== owner) return;
        if (record === undefined) {
          settle(entry);
          kind.gone(entry);
          return;
        }
        const verdict = kind.compare(entry, record);
        if (verdict !== 'send') {
          settle(entry);
          if (verdict === 'done') kind.confirmed(entry, { record });
          else kind.conflict?.(entry, record);
          return;
        }
      }
      // Merged into meanwhile? Send what the journal holds now.
      const current = journal.find((each) => each.seq === entry.seq);
      let live = current ?? entry;
      if (current && live.action === 'create' && !live.sent) {
        // Kept before it goes: should the answer be lost, even to a restart, the service may hold it.
        live = { ...live, sent: true };
        keep(live);
      }
      const sent = await kind.send(live);
      if (user !== owner) return;
      const answered = journal.find((each) => each.seq === entry.seq) ?? live;
      settle(answered);
      if (answered.action === 'create' && sent.recordId !== undefined && sent.recordId !== answered.recordId) {
        aliases.set(keyOf(kind.kind, answered.recordId), sent.recordId);
        const { entries, renamed } = renameRecord(journal, kind.kind, answered.recordId, sent.recordId);
        journal = entries;
        write(renamed);
      }
      kind.confirmed(answered, sent);
    } catch (failure) {
      if (user !== owner) return;
      const live = journal.find((each) => each.seq === entry.seq) ?? entry;
      const status = statusOf(failure);
      if (status === undefined && isNetworkFailure(failure)) {
        keep({ ...live, attempts: live.attempts + 1, verify: true });
        return 'offline';
      }
      if (status === 404 && live.action !== 'create') {
        settle(live);
        kind.gone(live);
      } else if (status === undefined || worthRetrying(status)) {
        const attempts = live.attempts + 1;
        keep({ ...live, attempts, verify: true, notBefore: now() + retryDelay(attempts) });
      } else {
        settle(live);
        // Nothing of a refused create is stored: what followed it has no record to change.
        if (live.action === 'create') for (const later of journal.filter((each) => sameRecord(each, live))) settle(later);
        kind.refused(live, failure);
      }
    } finally {
      inFlight = undefined;
    }
  }

  async function runRound(): Promise<void> {
    const owner = user;
    for (;;) {
      if (owner === null || user !== owner || !options.online()) return;
      const ready = sendable(journal, now()).filter((entry) => kinds.has(entry.kind));
      if (!ready.length) break;
      const versions = new Map<string, Promise<ReadonlyMap<string, unknown>>>();
      for (const entry of ready) {
        const kind = kinds.get(entry.kind);
        if (!kind || !journal.some((each) => each.seq === entry.seq)) continue;
        if ((await attempt(entry, kind, versions)) === 'offline') {
          offlineAttempts += 1;
          schedule(retryDelay(offlineAttempts));
          return;
        }
        if (user !== owner) return;
      }
      offlineAttempts = 0;
    }
    const waiting = journal.filter((entry) => kinds.has(entry.kind) && entry.notBefore !== undefined);
    if (waiting.length) schedule(Math.max(0, Math.min(...waiting.map((entry) => entry.notBefore ?? 0)) - now()));
  }

  function kick(): void {
    if (round) {
      again = true;
      return;
    }
    round = (async () => {
      await loading;
      do {
        again = false;
        await runRound().catch(() => undefined);
      } while (again);
    })().finally(() => {
      round = undefined;
    });
  }

  const restore = (kind: OutboxKind) => {
    const mine = journal.filter((entry) => entry.kind === kind.kind);
    if (mine.length) kind.restore?.(mine);
  };

  function enqueueFor(userId: string, change: NewChange, verify: boolean): OutboxEntry | undefined {
    const kind = kinds.get(change.kind);
    const recordId = idOf(change.kind, change.recordId);
    const result = coalesce(journal, { ...change, recordId }, { seq: nextSeq(), userId, verify }, inFlight, kind?.merge, !kind?.resendKeepsFirst);
    journal = result.entries;
    write(result.written ? [result.written] : [], result.dropped);
    changed();
    return result.written;
  }

  /** Moves the entries an earlier version kept in local storage into the journal, once. */
  async function migrate(userId: string): Promise<void> {
    const storage = options.legacyStorage;
    if (!storage) return;
    for (const kind of kinds.values()) {
      if (!kind.legacy) continue;
      const key = `pending-${kind.legacy.key}:${userId}`;
      const text = storage.getItem(key);
      if (text === null) continue;
      let records: unknown = [];
      try {
        records = JSON.parse(text);
      } catch {
        // Unreadable: nothing in it can be sent.
      }
      const written = (Array.isArray(records) ? kind.legacy.changes(records) : []).flatMap((change) => enqueueFor(userId, change, true) ?? []);
      try {
        await options.storage.put(written);
        storage.removeItem(key);
      } catch {
        // Kept for the next start; this session sends them from memory.
        failedStorage();
      }
    }
  }

  return {
    register(kind) {
      kinds.set(kind.kind, kind);
      if (loaded) {
        restore(kind);
        kick();
      }
      return () => kinds.delete(kind.kind);
    },

    enqueue(change) {
      // Before the user is known the change waits in memory; it is theirs once they are.
      enqueueFor(user ?? '', change, !options.online());
      kick();
    },

    release(kind, recordId) {
      const id = idOf(kind, recordId);
      const released: OutboxEntry[] = [];
      journal = journal.map((entry) => {
        if (!entry.held || entry.kind !== kind || entry.recordId !== id) return entry;
        const free = { ...entry, held: undefined };
        released.push(free);
        return free;
      });
      if (!released.length) return;
      write(released);
      kick();
    },

    entries: (kind) => (kind === undefined ? journal : journal.filter((entry) => entry.kind === kind)),

    hasUnsent: (kind, recordId) => {
      const id = idOf(kind, recordId);
      return journal.some((entry) => entry.kind === kind && entry.recordId === id);
    },

    idOf,

    ready: () => loading,

    setUser(userId) {
      if (userId === user) return loading;
      // Changes made before the user was known are theirs.
      const unowned = user === null && userId !== null ? journal.map((entry) => ({ ...entry, userId })) : [];
      user = userId;
      journal = unowned;
      write(unowned);
      aliases.clear();
      loaded = false;
      clearTimeout(timer);
      changed();
      if (userId === null) {
        loading = Promise.resolve();
        return loading;
      }
      loading = (async () => {
        let stored: OutboxEntry[] = [];
        try {
          stored = await options.storage.load(userId);
        } catch {
          failedStorage();
        }
        if (user !== userId) return;
        // Found after a restart: whatever happened meanwhile is checked before it is sent.
        const made = new Set(journal.map((entry) => entry.seq));
        const found = stored.filter((entry) => !made.has(entry.seq));
        // Whatever held them ended with the page that held them.
        journal = [...found.map((entry) => ({ ...entry, verify: true, notBefore: undefined, held: undefined })), ...journal];
        lastSeq = Math.max(lastSeq, ...journal.map((entry) => entry.seq));
        await migrate(userId);
        loaded = true;
        for (const kind of kinds.values()) restore(kind);
        changed();
      })();
      void loading.then(kick);
      return loading;
    },

    kick() {
      offlineAttempts = 0;
      clearTimeout(timer);
      // A retry time is a wait for a failing service, which the user asking again ends too.
      journal = journal.map((entry) => (entry.notBefore === undefined ? entry : { ...entry, notBefore: undefined }));
      kick();
    },

    idle: async () => {
      await loading;
      while (round) await round;
    },

    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
