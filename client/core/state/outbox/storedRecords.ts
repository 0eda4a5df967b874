// A record made here is shown under its client-made id until the service has it; the service's
// record then names that id as its `client_id`. Whatever brings the stored record first (the hub's
// event, the create's answer, a fetched list, before or after a restart), it takes the copy's place
// and the journal's entries made under either id still show over it: one entry, never two.
// Pure functions over arrays, for every kind whose creates the outbox replays.
import type { OutboxEntry } from './journal';

export interface RecordNames<T> {
  /** The id the list keys the record by. */
  id(record: T): string | undefined;
  /** The client-made id the record's create was sent under, when the service names one. */
  clientId(record: T): string | undefined;
}

/** Client-made id → service id, for the list's records that were stored from a create made here. */
export function storedUnder<T>(list: readonly T[], names: RecordNames<T>): Map<string, string> {
  const ids = new Map<string, string>();
  for (const record of list) {
    const id = names.id(record);
    const clientId = names.clientId(record);
    if (id !== undefined && clientId !== undefined && clientId !== id) ids.set(clientId, id);
  }
  return ids;
}

/**
 * The journal's entries as they bear on the list: those made under a client-made id that one of the
 * list's records was stored under name that record instead, and a create the list already holds
 * shows nothing more (its answer may still be on its way, or lost: the resend is paired with it).
 */
export function entriesOver<T>(list: readonly T[], entries: readonly OutboxEntry[], names: RecordNames<T>): OutboxEntry[] {
  const ids = storedUnder(list, names);
  if (!ids.size) return [...entries];
  return entries.flatMap((entry) => {
    const id = ids.get(entry.recordId);
    if (id === undefined) return [entry];
    return entry.action === 'create' ? [] : [{ ...entry, recordId: id }];
  });
}

/** The ids a stored record may be listed under: its own, and the client-made one it was created under. */
export function idsOf<T>(records: readonly T[], names: RecordNames<T>): Set<string> {
  return new Set(records.flatMap((record) => [names.id(record), names.clientId(record)].filter((id): id is string => id !== undefined)));
}

/**
 * The service's records into the list. Each replaces every entry listed under its id or its
 * client-made id: at the front (`front`, as announced records join), or where the first of those
 * was (`inPlace`, as answers do: a record no longer listed, deleted meanwhile, stays out).
 */
export function placeStored<T>(list: readonly T[], records: readonly T[], names: RecordNames<T>, where: 'front' | 'inPlace'): T[] {
  let result = [...list];
  const front: T[] = [];
  for (const record of records) {
    if (names.id(record) === undefined) continue;
    const ids = idsOf([record], names);
    const listed = (entry: T) => {
      const id = names.id(entry);
      return id !== undefined && ids.has(id);
    };
    const at = result.findIndex(listed);
    const rest = result.filter((entry) => !listed(entry));
    // A record given twice counts once: the later one.
    const earlier = front.findIndex(listed);
    if (earlier >= 0) front.splice(earlier, 1);
    if (where === 'inPlace') {
      if (at >= 0) result = [...rest.slice(0, at), record, ...rest.slice(at)];
    } else {
      result = rest;
      front.push(record);
    }
  }
  return [...front, ...result];
}
