// The journal of changes waiting for the services: what a new change does to the entries already
// waiting (coalescing), which entry goes next, and how a create's answer renames its record.
// Pure functions over arrays, so that the rules are tested without storage or network.

export type OutboxAction = 'create' | 'update' | 'delete';

export type OutboxFields = Record<string, unknown>;

export interface OutboxEntry {
  /** Order of the journal; unique per user. */
  seq: number;
  userId: string;
  /** Which registered kind sends it ("password", "note", "message"). */
  kind: string;
  /** The record's id: client-made until its create is answered, then the service's. */
  recordId: string;
  /** Where the record lives when its id alone does not say (a message's workspace). */
  scope?: string;
  action: OutboxAction;
  /** A create: every field; an update: only the changed ones; a delete: none. */
  fields: OutboxFields;
  /** The service's `date_last_updated` the change was made on, when known. */
  base?: string | null;
  /** How the user knows the record, for the toasts. */
  label: string;
  attempts: number;
  /** Not sent at once (offline, failed, or found after a restart): the service's version is checked first. */
  verify: boolean;
  /** No attempt before this time (ms since the epoch). */
  notBefore?: number;
  /** Kept but not sent until released: the caller still waits to send it (a debounce). */
  held?: boolean;
  /** A create that went out at least once: the service may hold it whatever became of the answer. */
  sent?: boolean;
}

export type NewChange = Omit<OutboxEntry, 'seq' | 'userId' | 'attempts' | 'verify' | 'notBefore'>;

export type FieldMerge = (older: OutboxEntry, newer: NewChange) => OutboxFields;

export const mergeShallow: FieldMerge = (older, newer) => ({ ...older.fields, ...newer.fields });

export const sameRecord = (a: Pick<OutboxEntry, 'kind' | 'recordId'>, b: Pick<OutboxEntry, 'kind' | 'recordId'>): boolean =>
  a.kind === b.kind && a.recordId === b.recordId;

export interface Coalesced {
  entries: OutboxEntry[];
  /** The entry written or changed, to be stored; absent when nothing is left to send for the record. */
  written?: OutboxEntry;
  /** Entries of the record that no longer need sending, to be removed from storage. */
  dropped: OutboxEntry[];
}

/**
 * Adds a change behind the record's waiting ones. It merges into the record's last entry unless that
 * one is on its way (`inFlight`): an edit after a create stays one create; a delete after a create
 * sends nothing; edits merge field by field; a delete after an edit replaces it; a deleted record
 * takes no more changes. A create that went out before may be stored already: a delete follows it,
 * and so does an edit where a resent create is answered with the record as first stored
 * (`amendsSent` false).
 */
export function coalesce(
  entries: readonly OutboxEntry[],
  change: NewChange,
  next: { seq: number; userId: string; verify: boolean },
  inFlight: number | undefined,
  merge: FieldMerge = mergeShallow,
  amendsSent = true,
): Coalesced {
  const mine = entries.filter((entry) => sameRecord(entry, change));
  const last = mine[mine.length - 1];
  const fresh: OutboxEntry = { ...change, seq: next.seq, userId: next.userId, attempts: 0, verify: next.verify };
  if (last?.action === 'delete') return { entries: [...entries], dropped: [] };
  const follows = last?.action === 'create' && last.sent === true && (change.action === 'delete' || !amendsSent);
  if (!last || last.seq === inFlight || follows) return { entries: [...entries, fresh], written: fresh, dropped: [] };
  // A create never sent is its record's only entry.
  if (change.action === 'delete' && last.action === 'create') return { entries: entries.filter((entry) => entry !== last), dropped: [last] };
  let written: OutboxEntry;
  if (change.action === 'delete') written = { ...last, action: 'delete', fields: {}, label: change.label };
  else written = { ...last, fields: merge(last, change), label: change.label, verify: last.verify || next.verify };
  return { entries: entries.map((entry) => (entry === last ? written : entry)), written, dropped: [] };
}

/** The entries that may go now, in journal order: each record's first, unless it is held or waits for its retry time. */
export function sendable(entries: readonly OutboxEntry[], now: number): OutboxEntry[] {
  const seen = new Set<string>();
  const ready: OutboxEntry[] = [];
  for (const entry of entries) {
    const key = `${entry.kind}\u0000${entry.recordId}`;
    if (seen.has(key)) continue;
    seen.add(key);
    if (!entry.held && (entry.notBefore ?? 0) <= now) ready.push(entry);
  }
  return ready;
}

/** After a create was answered under a service id: the record's later entries carry that id. */
export function renameRecord(entries: readonly OutboxEntry[], kind: string, from: string, to: string): { entries: OutboxEntry[]; renamed: OutboxEntry[] } {
  const renamed: OutboxEntry[] = [];
  const next = entries.map((entry) => {
    if (entry.kind !== kind || entry.recordId !== from) return entry;
    const moved = { ...entry, recordId: to };
    renamed.push(moved);
    return moved;
  });
  return { entries: next, renamed };
}

/** Doubling from one second, capped at a minute. */
export function retryDelay(attempts: number): number {
  return Math.min(1000 * 2 ** Math.max(0, attempts - 1), 60000);
}
