// An outbox for the subsystems' tests: the real one over a fresh fake IndexedDB, signed in as `u1`.
import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { onlineManager } from '@tanstack/react-query';
import { createOutbox, type Outbox } from '../core/state/outbox/outbox';
import { indexedDbStorage } from '../core/state/outbox/outboxStorage';

export async function testOutbox(userId = 'u1'): Promise<Outbox> {
  globalThis.indexedDB = new IDBFactory();
  const box = createOutbox({ storage: indexedDbStorage(), online: () => onlineManager.isOnline(), onStorageFailure: () => undefined, legacyStorage: localStorage });
  await box.setUser(userId);
  return box;
}
