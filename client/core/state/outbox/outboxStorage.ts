// The journal's durable copy in IndexedDB: one store keyed by [user id, order], so that a user's
// entries load with one range read at start-up. Local storage holds only small persisted state.
import { openDB, type DBSchema, type IDBPDatabase } from 'idb';
import type { OutboxEntry } from './journal';

const DB_NAME = 'talvo-outbox';
const STORE = 'entries';

interface OutboxDb extends DBSchema {
  [STORE]: { key: [string, number]; value: OutboxEntry };
}

export interface OutboxStorage {
  /** The user's entries in journal order. */
  load(userId: string): Promise<OutboxEntry[]>;
  put(entries: readonly OutboxEntry[]): Promise<void>;
  remove(entries: readonly OutboxEntry[]): Promise<void>;
}

export function indexedDbStorage(): OutboxStorage {
  let db: Promise<IDBPDatabase<OutboxDb>> | undefined;
  const open = () => {
    db ??= openDB<OutboxDb>(DB_NAME, 1, {
      upgrade(database) {
        database.createObjectStore(STORE, { keyPath: ['userId', 'seq'] });
      },
      // Another page of a newer version wants the database: let it, and open again when next needed.
      blocking(_current, _next, event) {
        (event.target as IDBDatabase).close();
        db = undefined;
      },
    });
    // A failed open is tried again by the next call instead of failing every later one.
    db.catch(() => {
      db = undefined;
    });
    return db;
  };
  return {
    async load(userId) {
      return (await open()).getAll(STORE, IDBKeyRange.bound([userId, -Infinity], [userId, Infinity]));
    },
    async put(entries) {
      if (!entries.length) return;
      const tx = (await open()).transaction(STORE, 'readwrite');
      await Promise.all([...entries.map((entry) => tx.store.put(entry)), tx.done]);
    },
    async remove(entries) {
      if (!entries.length) return;
      const tx = (await open()).transaction(STORE, 'readwrite');
      await Promise.all([...entries.map((entry) => tx.store.delete([entry.userId, entry.seq])), tx.done]);
    },
  };
}
