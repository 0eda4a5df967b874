// What the page's outbox of unconfirmed changes holds in IndexedDB.
import type { Page } from '@playwright/test';

export interface JournalEntry {
  kind: string;
  action: string;
  recordId: string;
  fields: Record<string, unknown>;
}

/** The entries in journal order; none before the page opened the database (opening it here would create it empty). */
export function journal(page: Page): Promise<JournalEntry[]> {
  return page.evaluate(async () => {
    if (!(await indexedDB.databases()).some((db) => db.name === 'talvo-outbox')) return [];
    return new Promise<JournalEntry[]>((resolve, reject) => {
      const open = indexedDB.open('talvo-outbox');
      open.onerror = () => reject(open.error ?? new Error('open failed'));
      open.onsuccess = () => {
        const db = open.result;
        const all = db.transaction('entries').objectStore('entries').getAll();
        all.onsuccess = () => {
          db.close();
          resolve(all.result as JournalEntry[]);
        };
        all.onerror = () => reject(all.error ?? new Error('read failed'));
      };
    });
  });
}
